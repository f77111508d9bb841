// The popups of a pass slide up one by one, in their order, and an exit drops those still
// waiting.
#include "hints/hint_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <string>
#include <vector>

#include "desktop/desktop_calls.h"
#include "hints/Hint_unit.h"

namespace {

class HintQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    SetUrlOpener([](const QByteArray&) {});
    QObject::connect(&queue.Stack(), &CHintManager::Viewed,
                     [this](uint64_t postSerial) { viewed.push_back(postSerial); });
  }
  void TearDown() override {
    while (!queue.Stack().Hints().empty()) queue.Stack().Remove(queue.Stack().Hints().front());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetUrlOpener(nullptr);
  }

  void ShowThree() {
    for (uint64_t serial = 1; serial <= 3; ++serial) {
      queue.Show("http://forum.example/t", "text", serial, true, 0);
    }
  }
  size_t Shown() { return queue.Stack().Hints().size(); }

  HintQueue queue;
  std::vector<uint64_t> viewed;
};

TEST_F(HintQueueTest, ReleasesOnePopupAtATimeInTheOrderGiven) {
  ShowThree();
  EXPECT_EQ(Shown(), 1u) << "the first at once, the others wait their turn";
  ASSERT_TRUE(QTest::qWaitFor([this] { return Shown() == 2; }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([this] { return Shown() == 3; }, 2000));
  // Clicked oldest first, each tells its post: the order they were released in.
  while (Shown() > 0) QTest::mouseClick(queue.Stack().Hints().front(), Qt::LeftButton);
  EXPECT_EQ(viewed, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(HintQueueTest, StopDropsThePopupsWaitingAndShowsNoMore) {
  ShowThree();
  queue.Stop();
  queue.Show("http://forum.example/t", "text", 4u, true, 0);
  QTest::qWait(600);  // two spacings: a popup still queued would have come by now
  EXPECT_EQ(Shown(), 1u) << "only the one shown before the stop";
}

}  // namespace
