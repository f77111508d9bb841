#pragma once
// The user's credential store, holding the proxy password. Kept behind three calls so that the
// settings code can be tested with a store in memory.
#include <string>

class PasswordStore {
 public:
  virtual ~PasswordStore() = default;
  // The stored password; empty when none is stored or the store cannot be reached.
  virtual std::string Read() = 0;
  virtual bool Write(const std::string& password) = 0;
  virtual bool Remove() = 0;
};
