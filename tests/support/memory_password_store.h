#pragma once
// A credential store in memory, for tests of everything that keeps the proxy password. It can
// be locked (reads reach nothing, changes fail), failing (changes fail, reads work) and slow
// (calls wait until the test answers them).
#include <deque>
#include <functional>
#include <string>

#include "records/password_store.h"

class MemoryPasswordStore final : public PasswordStore {
 public:
  void Read(ReadDone done) override {
    Call([this, done] {
      if (locked) return done(StoredPassword::kUnreachable, {});
      done(stored.empty() ? StoredPassword::kAbsent : StoredPassword::kFound, stored);
    });
  }
  void Write(const std::string& password, ChangeDone done) override {
    Call([this, password, done] {
      if (locked || failing) return done("the store is locked");
      stored = password;
      done({});
    });
  }
  void Remove(ChangeDone done) override { Write({}, std::move(done)); }

  // Answers the calls held back while slow, oldest first, as the store stands now.
  void AnswerWaiting() {
    while (!waiting.empty()) {
      const auto call = std::move(waiting.front());
      waiting.pop_front();
      call();
    }
  }

  std::string stored;
  bool locked = false;
  bool failing = false;
  bool slow = false;
  std::deque<std::function<void()>> waiting;

 private:
  void Call(std::function<void()> call) {
    if (slow) {
      waiting.push_back(std::move(call));
    } else {
      call();
    }
  }
};
