#pragma once
// Popups on the 1024 × 768 offscreen screen, with the browser and the "seen" handler replaced by
// a log; every popup left open is removed and destroyed after each test.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <string>
#include <vector>

#include "desktop/desktop_calls.h"
#include "hints/Hint_manager_unit.h"
#include "hints/Hint_unit.h"

class HintTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1024, 768));
    SetUrlOpener(
        [this](const QByteArray& address) { log.push_back("open " + address.toStdString()); });
    QObject::connect(&HintStack, &CHintManager::Viewed, [this](uint64_t postSerial) {
      log.push_back("viewed " + std::to_string(postSerial));
    });
  }

  void TearDown() override {
    while (!HintStack.Hints().empty()) HintStack.Remove(HintStack.Hints().front());
    DestroyRemoved();
    SetUrlOpener(nullptr);
  }

  // Removed popups are destroyed once control is back in the event loop; tests get there here.
  static void DestroyRemoved() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  THintWnd* Newest() { return HintStack.Hints().back(); }

  bool IsOpen(const THintWnd* wnd) {
    for (const THintWnd* open : HintStack.Hints()) {
      if (open == wnd) return true;
    }
    return false;
  }

  CHintManager HintStack;
  std::vector<std::string> log;
};
