// The listener against a real checker on 127.0.0.1, its answers applied by the list's model on
// the main thread, with posts.dat in a temporary folder.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/post_list_model.h"
#include "app/post_row_text.h"
#include "checker/demo/checker_server.h"
#include "listener/Listener_thread_unit.h"
#include "listener/local_servers.h"
#include "records/posts_file.h"
#include "records/setup_file.h"
#include "support/temp_dir.h"
#include "text/cp1251.h"
#include "text/fixed_text.h"

namespace {

struct Hint {
  std::string url, text;
  std::optional<PostSerial> post;
  bool clickable;
  int picture;
};

using Clock = CListenerThread::Clock;

// When the next pass is due, and when that was told.
struct Told {
  Clock::time_point due, at;
};

// The main window's side: the model the listener reports to, and what follows it, recorded;
// posts.dat is saved for real.
class RecordingHost final {
 public:
  RecordingHost() {
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [this](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                       const uint32_t postId = model.At(from.row())->info.postId;
                       if (roles.contains(Qt::DecorationRole)) markedUnviewed.push_back(postId);
                       if (from.column() == kColumnReplies) refreshed.push_back(postId);
                     });
    QObject::connect(&model, &PostListModel::NewsChanged, [this] { ++trayUpdates; });
    QObject::connect(&model, &PostListModel::SaveWanted, [this] {
      ++saves;
      ::SavePosts(model.Posts());
    });
    QObject::connect(&model, &PostListModel::HintWanted,
                     [this](const std::string& url, const std::string& text,
                            std::optional<PostSerial> post, bool clickable, int picture) {
                       hints.push_back({url, Cp1251ToUtf8(text), post, clickable, picture});
                     });
  }

  void Connect(CListenerThread& listener) {
    listener.SetSettings(setup);
    ConnectListener(model, listener);
    QObject::connect(&listener, &CListenerThread::PassDue, [this](Clock::time_point due) {
      dues.push_back({due, Clock::now()});
    });
  }
  const PostList& Posts() const { return model.Posts(); }

  SSetupData setup{};
  PostListModel model{setup};
  std::vector<uint32_t> refreshed, markedUnviewed;
  int trayUpdates = 0, saves = 0;
  std::vector<Hint> hints;
  std::vector<Told> dues;
};

class ListenerTest : public testing::Test {
 protected:
  void SetUp() override {
    WriteTopics("123\t12\tТема & таймеры\n");
    CheckerOptions options;
    options.topicsFile = dir.File("topics.txt");
    checker = std::make_unique<CheckerServer>(options);
    checker->Start();
    ApplySetupDefaults(host.setup);
    StoreField(host.setup.checkerUrl, checker->BaseUrl() + "/forums/post_test.php");
    StoreField(host.setup.forumUrl, "http://forum.test/forums/index.php");
    host.setup.interval = 1;
  }

  void TearDown() override { Stop(); }

  void WriteTopics(const std::string& text) {
    // A new name and a rename, so the checker sees a changed file even within one clock tick.
    std::ofstream(dir.File("topics.new")) << text;
    std::filesystem::rename(dir.File("topics.new"), dir.File("topics.txt"));
  }

  // A post as posts.dat would hold it, watched from the start.
  SPostInfo& AddPost(uint32_t postId, int32_t replies, int32_t lastViewed = -100) {
    auto post = std::make_unique<WatchedPost>();
    post->info.postId = postId;
    post->info.forumId = 3;
    post->info.replies = replies;
    post->info.lastViewed = lastViewed == -100 ? replies : lastViewed;
    post->info.lastRequest = 1.0;
    StoreField(post->info.name, Utf8ToCp1251("Тема & таймеры"));
    loaded.push_back(std::move(post));
    return loaded.back()->info;
  }

  void Start() {
    host.model.Fill(std::move(loaded));
    listener = std::make_unique<CListenerThread>();
    host.Connect(*listener);
    listener->start();
  }

  void Stop() {
    if (listener) listener->StopAndWait();
    listener.reset();
  }

  // Runs the main thread's events until the listener has finished `passes` passes (told the due
  // time that many times: once a pass when nothing wakes it between passes).
  bool WaitForPasses(size_t passes, int seconds = 10) {
    return QTest::qWaitFor([&] { return host.dues.size() >= passes; }, seconds * 1000);
  }

  SPostInfo Saved(size_t index) {
    PostList posts;
    EXPECT_EQ(LoadPosts(posts), kPostsDone);
    return index < posts.size() ? posts[index]->info : SPostInfo{};
  }

  TempDir dir;
  std::unique_ptr<CheckerServer> checker;
  RecordingHost host;
  PostList loaded;
  std::unique_ptr<CListenerThread> listener;
};

}  // namespace

TEST_F(ListenerTest, NewRepliesAreRecordedSavedAndAnnounced) {
  AddPost(123, 10);
  StoreField(loaded[0]->info.session, "77");
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  Stop();

  ASSERT_EQ(host.hints.size(), 1u);
  const Hint& hint = host.hints[0];
  EXPECT_EQ(hint.text,
            "В сообщении \"Тема & таймеры\" появился новый (12-й) ответ. Чтобы просмотреть "
            "сообщение, начиная с последнего просмотренного Вами (10), - левый клик на этом "
            "окне. Правый клик закроет это окно.");
  EXPECT_EQ(hint.url, "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=10&s=77");
  EXPECT_EQ(hint.post, host.Posts()[0]->serial);
  EXPECT_TRUE(hint.clickable);
  EXPECT_EQ(hint.picture, 0);
  EXPECT_EQ(host.refreshed, std::vector<uint32_t>{123});
  EXPECT_EQ(host.markedUnviewed, std::vector<uint32_t>{123});
  EXPECT_EQ(host.trayUpdates, 1);

  const SPostInfo saved = Saved(0);
  EXPECT_EQ(+saved.replies, 12);
  EXPECT_EQ(+saved.lastViewed, 10);
  EXPECT_EQ(+saved.unviewed, 1);
  EXPECT_GT(+saved.lastRequest, 40000.0);
  EXPECT_LE(host.dues.front().due - host.dues.front().at, std::chrono::seconds(1))
      << "interval 1: the next pass a second after this one";
}

TEST_F(ListenerTest, FewerRepliesOpenThePageOfTheLastOne) {
  WriteTopics("123\t45\tТема\n");
  AddPost(123, 47);
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  ASSERT_EQ(host.hints.size(), 1u);
  EXPECT_EQ(host.hints[0].picture, 1);
  EXPECT_TRUE(host.hints[0].clickable);
  EXPECT_NE(host.hints[0].text.find("удален(ы) 2 ответ(ов) (было 47, стало 45)"),
            std::string::npos);
  EXPECT_EQ(host.hints[0].url, "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=30");
  EXPECT_EQ(+Saved(0).replies, 45);
}

// A topic gone (a soft delete, say) keeps its reading position: back with the count it had it is
// only shown again, back with more it is announced from that position.
TEST_F(ListenerTest, AGoneTopicIsReportedOnceAndCountedFromItsPositionWhenBack) {
  WriteTopics("# nothing\n");
  AddPost(123, 5);
  Start();
  ASSERT_TRUE(WaitForPasses(2));
  ASSERT_EQ(host.hints.size(), 1u) << "reported gone once";
  EXPECT_EQ(host.hints[0].picture, 2);
  EXPECT_FALSE(host.hints[0].clickable);
  EXPECT_EQ(host.hints[0].url, "");
  EXPECT_TRUE(host.markedUnviewed.empty());
  EXPECT_EQ(+Saved(0).replies, -1);
  EXPECT_EQ(+Saved(0).lastViewed, 5);
  EXPECT_EQ(+Saved(0).unviewed, 0);

  WriteTopics("123\t5\tТема\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Saved(0).replies == 5; }, 10000));
  ASSERT_TRUE(WaitForPasses(host.dues.size() + 1)) << "the pass of the return has ended";
  EXPECT_EQ(host.hints.size(), 1u) << "back with the count it had: nothing to tell";

  WriteTopics("123\t7\tТема\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.hints.size() == 2; }, 10000));
  Stop();
  EXPECT_EQ(host.hints[1].picture, 0);
  EXPECT_NE(host.hints[1].text.find("новый (7-й)"), std::string::npos);
  EXPECT_NE(host.hints[1].text.find("Вами (5)"), std::string::npos);
  EXPECT_EQ(host.hints[1].url, "http://forum.test/forums/index.php?act=ST&t=123&f=3&st=5");
}

TEST_F(ListenerTest, OwnRepliesAbsorbARiseWithoutANotice) {
  AddPost(123, 11).ownExpected = 2;
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  EXPECT_TRUE(host.hints.empty());
  EXPECT_EQ(host.trayUpdates, 0);
  EXPECT_EQ(host.refreshed.size(), 1u);
  const SPostInfo saved = Saved(0);
  EXPECT_EQ(+saved.replies, 12);
  EXPECT_EQ(+saved.ownExpected, 1);
  EXPECT_EQ(+saved.unviewed, 0);
}

TEST_F(ListenerTest, AnEqualCountChangesNothingNotEvenTheFile) {
  AddPost(123, 12);
  Start();
  ASSERT_TRUE(WaitForPasses(2));
  Stop();
  EXPECT_TRUE(host.hints.empty());
  EXPECT_TRUE(host.refreshed.empty());
  EXPECT_EQ(host.saves, 0);
  EXPECT_FALSE(Exists(dir.File("posts.dat")));
  EXPECT_EQ(+host.Posts()[0]->info.lastRequest, 1.0);
}

// A pass whose answers are the counts the records hold hands the main thread nothing but its end:
// a program in the tray does not wake once a topic.
TEST_F(ListenerTest, UnchangedCountsAreNotReported) {
  WriteTopics("123\t12\tТема\n124\t7\tТема\n");
  AddPost(123, 12);
  AddPost(124, 5);
  Start();
  int answers = 0;
  QObject::connect(listener.get(), &CListenerThread::Answered, [&] { ++answers; });
  ASSERT_TRUE(WaitForPasses(3));
  Stop();
  EXPECT_GE(checker->RequestCount(), 6u) << "every topic asked in every pass";
  EXPECT_EQ(answers, 1) << "only 124's rise, and only once: the next passes know its new count";
  EXPECT_EQ(+host.Posts()[1]->info.replies, 7);
}

TEST_F(ListenerTest, AFailedRequestChangesNothing) {
  StoreField(host.setup.checkerUrl, checker->BaseUrl() + "/no/such/script.php");
  AddPost(123, 1);
  Start();
  ASSERT_TRUE(WaitForPasses(2));
  Stop();
  EXPECT_GE(checker->RequestCount(), 2u) << "asked again in every pass";
  EXPECT_TRUE(host.hints.empty());
  EXPECT_EQ(host.saves, 0);
  EXPECT_EQ(+host.Posts()[0]->info.replies, 1);
}

TEST_F(ListenerTest, ChangesOfOnePassShowInListOrder) {
  WriteTopics("1\t5\tA\n2\t6\tB\n3\t7\tC\n");
  AddPost(1, 1);
  AddPost(2, 9);
  AddPost(3, 1);
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  ASSERT_EQ(host.hints.size(), 3u);
  EXPECT_EQ(host.hints[0].post, host.Posts()[0]->serial);
  EXPECT_EQ(host.hints[1].post, host.Posts()[1]->serial);
  EXPECT_EQ(host.hints[1].picture, 1);
  EXPECT_EQ(host.hints[2].post, host.Posts()[2]->serial);
  EXPECT_EQ(host.saves, 3) << "saved after every recorded change";
}

TEST_F(ListenerTest, AnEmptyListStillCountsDown) {
  host.setup.interval = 3;
  Start();
  ASSERT_TRUE(WaitForPasses(3));
  Stop();
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_GE(host.dues[i].due - host.dues[i - 1].due, std::chrono::seconds(3)) << "pass " << i;
  }
  EXPECT_EQ(checker->RequestCount(), 0u);
}

TEST_F(ListenerTest, CheckNowEndsTheCountdown) {
  host.setup.interval = 300;
  AddPost(123, 12);
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  EXPECT_EQ(checker->RequestCount(), 1u);
  listener->CheckNow();
  // The due time is told before the request, but reaches this thread as a queued call.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return checker->RequestCount() == 2 && host.dues.size() >= 2; }, 5000));
  EXPECT_FALSE(listener->CheckNowPending()) << "the listener clears the flag";
  EXPECT_LE(host.dues[1].due, host.dues[1].at) << "the field shows the check at once";
}

TEST_F(ListenerTest, ALoweredIntervalEndsTheRunningCountdown) {
  host.setup.interval = 300;
  AddPost(123, 12);
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  host.setup.interval = 1;
  listener->SetSettings(host.setup);
  ASSERT_TRUE(QTest::qWaitFor([&] { return checker->RequestCount() == 2; }, 5000));
}

TEST_F(ListenerTest, StopAbortsARequestThatNeverEnds) {
  std::atomic<bool> requested{false};
  RawServer silent([&](int socket) {
    ReadRequestHead(socket);
    requested = true;
    WaitForClose(socket);
  });
  StoreField(host.setup.checkerUrl, silent.Url("/forums/post_test.php"));
  AddPost(123, 1);
  Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return requested.load(); }, 5000));
  Stop();  // returns: a hang here would end the test by its time limit
  EXPECT_EQ(host.saves, 0);
  EXPECT_TRUE(host.dues.empty()) << "the rest of the pass, and no wait after it";
}

// A checker that answers 99 only once released, so that a test can act while a request is in
// flight.
struct HeldAnswer {
  std::atomic<bool> requested{false}, release{false};
  RawServer server{[this](int socket) {
    ReadRequestHead(socket);
    requested = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n99");
  }};
};

// A record removed while its request is in flight is never written; and a topic removed and added
// again meanwhile is another record, which the old request's answer must not reach either.
class RemovedDuringRequestTest : public ListenerTest, public testing::WithParamInterface<bool> {};

TEST_P(RemovedDuringRequestTest, TheAnswerReachesNoRecord) {
  const bool addedAgain = GetParam();
  HeldAnswer slow;
  StoreField(host.setup.checkerUrl, slow.server.Url("/forums/post_test.php"));
  host.setup.interval = 300;  // no second pass, which would rightly ask about the new record
  AddPost(123, 1);
  Start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow.requested.load(); }, 5000));
  host.model.Remove(host.Posts()[0]->serial);  // the record is freed here
  if (addedAgain) {
    AddPost(123, 1);
    host.model.Add(loaded.back()->info);
    host.saves = 0;  // the add's own save: what follows is the old answer's
  }
  slow.release = true;
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  EXPECT_TRUE(host.refreshed.empty());
  EXPECT_TRUE(host.hints.empty()) << "no false popup";
  EXPECT_EQ(host.saves, 0);
  if (addedAgain) {
    EXPECT_EQ(+host.Posts()[0]->info.replies, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Listener, RemovedDuringRequestTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "AddedAgain" : "Removed";
                         });

// A file may hold one topic twice: each record is checked and kept on its own.
TEST_F(ListenerTest, RepeatedIdsAreEachCheckedOnTheirOwn) {
  AddPost(123, 12);
  AddPost(123, 10);
  Start();
  ASSERT_TRUE(WaitForPasses(3));
  Stop();
  ASSERT_EQ(host.hints.size(), 1u) << "one change, one popup, not one every pass";
  EXPECT_EQ(host.hints[0].post, host.Posts()[1]->serial);
  EXPECT_EQ(+host.Posts()[0]->info.replies, 12);
  EXPECT_EQ(+host.Posts()[0]->info.unviewed, 0);
  EXPECT_EQ(+host.Posts()[1]->info.replies, 12);
  EXPECT_EQ(+host.Posts()[1]->info.unviewed, 1);
}

// A window busy for a while (a long save, a slow paint) holds up no check: the listener goes on
// with its passes, and what it found reaches the window in order once it answers again.
TEST_F(ListenerTest, ABusyMainThreadHoldsUpNoPass) {
  WriteTopics("1\t5\tA\n");
  AddPost(1, 1);
  Start();
  const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (checker->RequestCount() < 3 && std::chrono::steady_clock::now() < busyUntil) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // no event is handled here
  }
  EXPECT_GE(checker->RequestCount(), 3u) << "passes went on while the main thread was busy";
  EXPECT_TRUE(host.hints.empty()) << "nothing is carried out off the main thread";
  ASSERT_TRUE(WaitForPasses(3));
  Stop();
  ASSERT_EQ(host.hints.size(), 1u);
  EXPECT_EQ(host.refreshed, std::vector<uint32_t>{1});
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(+Saved(0).replies, 5);
}

// A program in the tray all day: between two passes its listener sleeps once, until the next.
TEST_F(ListenerTest, AQuietListenerSleepsOnceBetweenPasses) {
  host.setup.interval = 300;
  AddPost(123, 12);
  Start();
  ASSERT_TRUE(WaitForPasses(1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return listener->WaitCount() == 1; }, 5000));
  QTest::qWait(2500);  // long enough for any once-a-second step to show
  EXPECT_EQ(listener->WaitCount(), 1);
  EXPECT_EQ(host.dues.size(), 1u);

  // A window shown again: the due time is told afresh, and no pass comes before it.
  listener->Wake();
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.dues.size() == 2; }, 2000));
  EXPECT_EQ(host.dues[1].due, host.dues[0].due);
  // The listener tells the due time, then goes back to sleep.
  ASSERT_TRUE(QTest::qWaitFor([&] { return listener->WaitCount() >= 2; }, 2000));
  EXPECT_EQ(listener->WaitCount(), 2);
  EXPECT_EQ(checker->RequestCount(), 1u);
}

// A checker whose topics answer one more reply than watched, and that holds the answer for one
// topic until released; it records which topics it was asked about, in order.
class HeldTopicChecker final {
 public:
  explicit HeldTopicChecker(std::string held) : held(std::move(held)) {
    server.server().Get("/forums/post_test.php",
                        [this](const httplib::Request& request, httplib::Response& response) {
                          const std::string id = request.get_param_value("post_id");
                          {
                            std::lock_guard lock(mutex);
                            asked.push_back(id);
                          }
                          if (id == this->held) {
                            heldNow = true;
                            while (!release)
                              std::this_thread::sleep_for(std::chrono::milliseconds(5));
                          }
                          response.set_content(std::to_string(std::stoi(id) + 1), "text/plain");
                        });
    server.Start();
  }
  ~HeldTopicChecker() { release = true; }
  std::vector<std::string> Asked() {
    std::lock_guard lock(mutex);
    return asked;
  }

  const std::string held;
  std::atomic<bool> heldNow{false}, release{false};
  LocalHttpServer server;

 private:
  std::mutex mutex;
  std::vector<std::string> asked;
};

// Topics 10, 20 and 30 watched, one pass, which `fake` holds at its topic.
class HeldPassTest : public ListenerTest {
 protected:
  void StartHeldPass(HeldTopicChecker& fake) {
    StoreField(host.setup.checkerUrl, fake.server.Url("/forums/post_test.php"));
    host.setup.interval = 300;
    AddPost(10, 10);
    AddPost(20, 20);
    AddPost(30, 30);
    Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fake.heldNow.load(); }, 5000));
  }
};

// Removing a topic the pass has already asked about leaves none of the others unasked: the pass
// asks the topics it began with.
TEST_F(HeldPassTest, ARemovalDuringAPassSkipsNoOtherTopic) {
  HeldTopicChecker fake("20");
  ASSERT_NO_FATAL_FAILURE(StartHeldPass(fake));
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.refreshed.size() == 1; }, 5000));
  host.model.Remove(host.Posts()[0]->serial);  // topic 10, asked already
  fake.release = true;
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  EXPECT_EQ(fake.Asked(), (std::vector<std::string>{"10", "20", "30"}));
  EXPECT_EQ(host.refreshed, (std::vector<uint32_t>{10, 20, 30}));
  ASSERT_EQ(host.Posts().size(), 2u);
  EXPECT_EQ(+host.Posts()[1]->info.replies, 31) << "the topic after the removed one was asked";
}

// A topic removed while the pass has yet to reach it is asked once more; its answer is dropped.
TEST_F(HeldPassTest, ATopicRemovedAheadOfThePassHasItsAnswerDropped) {
  HeldTopicChecker fake("10");
  ASSERT_NO_FATAL_FAILURE(StartHeldPass(fake));
  host.model.Remove(host.Posts()[1]->serial);  // topic 20
  fake.release = true;
  ASSERT_TRUE(WaitForPasses(1));
  Stop();
  EXPECT_EQ(fake.Asked(), (std::vector<std::string>{"10", "20", "30"}));
  EXPECT_EQ(host.refreshed, (std::vector<uint32_t>{10, 30}));
  EXPECT_EQ(host.hints.size(), 2u);
}

// The listener writes no record: every change of the model, and every signal it sends, comes on
// the main thread, while the listener's passes run on their own.
TEST_F(ListenerTest, TheModelChangesOnTheMainThreadOnly) {
  HeldTopicChecker fake("none");
  StoreField(host.setup.checkerUrl, fake.server.Url("/forums/post_test.php"));
  AddPost(10, 10);
  AddPost(20, 25);
  AddPost(30, 30, 28);
  std::mutex mutex;
  std::vector<QThread*> threads;
  const auto record = [&] {
    std::lock_guard lock(mutex);
    threads.push_back(QThread::currentThread());
  };
  PostListModel& model = host.model;
  QObject::connect(&model, &QAbstractItemModel::dataChanged, record);
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, record);
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, record);
  QObject::connect(&model, &QAbstractItemModel::modelReset, record);
  QObject::connect(&model, &QAbstractItemModel::layoutChanged, record);
  QObject::connect(&model, &PostListModel::SaveWanted, record);
  QObject::connect(&model, &PostListModel::NewsChanged, record);
  QObject::connect(&model, &PostListModel::HintWanted, record);
  Start();
  ASSERT_TRUE(WaitForPasses(2));
  Stop();
  EXPECT_EQ(host.refreshed, (std::vector<uint32_t>{10, 20, 30})) << "each topic changed once";
  std::lock_guard lock(mutex);
  EXPECT_GE(threads.size(), 12u);
  for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

// At the exit the answers still on their way to the main thread reach the records before the
// last save: StopAndWait carries them out.
TEST_F(ListenerTest, StopAndWaitAppliesTheLastAnswersFirst) {
  host.setup.interval = 300;
  AddPost(123, 10);
  Start();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (listener->WaitCount() < 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // no event is handled here
  }
  ASSERT_EQ(listener->WaitCount(), 1) << "the pass has ended";
  EXPECT_TRUE(host.refreshed.empty()) << "its answer waits for the main thread";
  listener->StopAndWait();
  EXPECT_EQ(host.refreshed, std::vector<uint32_t>{123});
  EXPECT_EQ(host.saves, 1);
  EXPECT_EQ(+host.Posts()[0]->info.replies, 12);
  EXPECT_EQ(+Saved(0).replies, 12);
}
