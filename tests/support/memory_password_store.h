#pragma once
// A credential store in memory, for tests of everything that keeps the proxy password.
#include <string>

#include "settings/password_store.h"

class MemoryPasswordStore final : public PasswordStore {
 public:
  std::string Read() override { return stored; }
  bool Write(const std::string& password) override {
    stored = password;
    return true;
  }
  bool Remove() override {
    stored.clear();
    return true;
  }
  std::string stored;
};
