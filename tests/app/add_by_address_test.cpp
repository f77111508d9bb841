// "Новый пост..." with a topic's address pasted into the real dialog, against a checker on
// 127.0.0.1 that resolves addresses, one that takes numbers only, and one that is not there.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <condition_variable>
#include <map>
#include <mutex>

#include "dialogs/Postid_unit.h"
#include "dialogs/user_input.h"
#include "listener/local_servers.h"
#include "tests/app/main_window_fixture.h"
#include "text/cp1251.h"
#include "text/fixed_text.h"

namespace {

constexpr char kScript[] = "/forums/post_test.php";
constexpr char kNotAnAddress[] = "Это не номер темы и не адрес http:// или https://";
constexpr char kNumbersOnly[] = "Этот скрипт проверки принимает только номера тем, не адреса.";

// How the stub answers a resolve request.
struct Resolve {
  int status = 200;
  std::multimap<std::string, std::string> headers;
  std::string body;
};

Resolve Topic(const std::string& number) {
  return {200, {{"X-Temoscope-Address", "topic"}}, number};
}

Resolve Refusal(int status, const std::string& code, const std::string& reason) {
  return {status, {{"X-Temoscope-Refusal", code}}, reason};
}

// A checker that resolves addresses as the bridge does, and answers titles and counts of its
// topics; it keeps every request's target as it arrived, bytes unchanged.
class ResolvingChecker {
 public:
  ResolvingChecker() {
    local.server().Get(kScript, [this](const httplib::Request& request, httplib::Response& reply) {
      Hold();
      std::lock_guard lock(mutex);
      targets.push_back(request.target);
      agents.push_back(request.get_header_value("User-Agent"));
      if (request.has_param("address")) {
        reply.status = resolve.status;
        for (const auto& [name, value] : resolve.headers) reply.set_header(name, value);
        reply.set_content(resolve.body, "text/plain");
        return;
      }
      const auto topic = topics.find(request.get_param_value("post_id"));
      if (request.has_param("name")) {
        reply.set_content(topic == topics.end() ? "" : topic->second.first, "text/plain");
      } else {
        reply.set_content(topic == topics.end() ? "-1" : topic->second.second, "text/plain");
      }
    });
    local.Start();
  }

  std::string Url() const { return local.Url(kScript); }
  void Answer(Resolve answer) {
    std::lock_guard lock(mutex);
    resolve = std::move(answer);
  }
  void AddTopic(const std::string& id, const std::string& title, const std::string& count) {
    std::lock_guard lock(mutex);
    topics[id] = {title, count};
  }
  std::vector<std::string> Targets() {
    std::lock_guard lock(mutex);
    return targets;
  }
  std::vector<std::string> Agents() {
    std::lock_guard lock(mutex);
    return agents;
  }

  // From now on each request waits until the test lets it through.
  void HoldRequests() {
    std::lock_guard lock(mutex);
    holding = true;
  }
  bool Arrived(int count) {
    std::lock_guard lock(mutex);
    return arrived >= count;
  }
  void LetThrough() {
    std::lock_guard lock(mutex);
    ++letThrough;
    passed.notify_all();
  }

 private:
  void Hold() {
    std::unique_lock lock(mutex);
    if (!holding) return;
    const int number = ++arrived;
    passed.wait(lock, [&] { return letThrough >= number; });
  }

  std::mutex mutex;
  std::condition_variable passed;
  bool holding = false;
  int arrived = 0, letThrough = 0;
  Resolve resolve;
  std::map<std::string, std::pair<std::string, std::string>> topics;
  std::vector<std::string> targets, agents;
  LocalHttpServer local;  // last: it stops before what its handler uses goes
};

class AddByAddressTest : public MainWindowTest {
 protected:
  TPostIdWnd* Dialog() { return Find<TPostIdWnd>("PostIdWnd"); }

  // A window whose checker is `url`, with `records` watched.
  void OpenWith(const std::string& url, const std::vector<SPostInfo>& records = {}) {
    WriteSetup(300, [&](SSetupData& setup) { StoreField(setup.checkerUrl, url); });
    if (!records.empty()) WritePosts(records);
    Open();
  }

  // Presses "Новый пост...", puts `text` into the id field by `put`, leaves the section alone and
  // presses Ok. Gives the line the dialog shows under its fields; the dialog is closed by then,
  // and the add command has ended.
  QString Add(const QString& text, const std::function<void(QLineEdit*, const QString&)>& put) {
    QString line;
    RunModal([this] { return Dialog(); },
             [&] {
               put(Dialog()->findChild<QLineEdit*>("Edit1"), text);
               QTest::mouseClick(Dialog()->findChild<QPushButton*>("Button1"), Qt::LeftButton);
               if (const QLabel* label = Dialog()->findChild<QLabel*>("Label4")) {
                 line = label->text();
               }
             },
             [&] { Click("BitBtn1"); });
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return Find<QPushButton>("BitBtn1")->isEnabled(); }, 10000));
    return line;
  }

  static void PasteInto(QLineEdit* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  }
  QString Paste(const QString& text) { return Add(text, &AddByAddressTest::PasteInto); }

  void ExpectOnlyError(const QString& text) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, text);
    EXPECT_EQ(messages[0].caption, "Ошибка");
    EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
  }

  void ExpectNothingAdded() {
    EXPECT_EQ(PostCount(), 0u);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(Exists(dir.File("posts.dat")));
  }

  ResolvingChecker stub;
};

std::string Request(const std::string& encodedAddress) {
  return std::string(kScript) + "?address=" + encodedAddress;
}

struct PastedCase {
  const char* name;
  std::string pasted;  // UTF-8
  std::string sent;    // the resolve request's target; empty: nothing reaches the checker
  QString line;        // what the dialog says; empty: it took the address
};

void PrintTo(const PastedCase& c, std::ostream* out) {
  *out << c.name;
}

class PastedTextTest : public AddByAddressTest, public testing::WithParamInterface<PastedCase> {};

// The checker turns every address down here: what matters is what it was sent, and that an
// address needs no section.
TEST_P(PastedTextTest, SendsTheAddressEncodedOrSaysWhyNot) {
  const PastedCase& c = GetParam();
  stub.Answer(Refusal(422, "not-a-topic", "no engine reads a topic from this address"));
  OpenWith(stub.Url());
  const QString line = Paste(QString::fromStdString(c.pasted));
  EXPECT_EQ(line, c.line);
  if (c.sent.empty()) {
    EXPECT_TRUE(stub.Targets().empty());
    EXPECT_TRUE(messages.empty());
  } else {
    EXPECT_EQ(stub.Targets(), std::vector<std::string>{c.sent});
    ExpectOnlyError("Этот адрес не ведёт к теме форума.");
  }
  ExpectNothingAdded();
}

const char kSlug[] =
    "%D0%BA%D0%B0%D0%BA-%D0%BF%D0%BE%D0%B4%D0%BA%D0%BB%D1%8E%D1%87%D0%B8%D1%82%D1%8C";

INSTANTIATE_TEST_SUITE_P(
    Pasted, PastedTextTest,
    testing::Values(
        PastedCase{"TopicAndPost", "https://forum.example.org/t/slug/123/45",
                   Request("https%3A%2F%2Fforum.example.org%2Ft%2Fslug%2F123%2F45"), ""},
        PastedCase{"QueryAndFragment", "  HTTP://forum.example.org/viewtopic.php?t=5&p=7#post-12 ",
                   Request("HTTP%3A%2F%2Fforum.example.org%2Fviewtopic.php%3Ft%3D5%26p%3D7%23post-"
                           "12"),
                   ""},
        PastedCase{"PlusPercentTilde", "https://f.example:8080/a+b%20c/~x?q=1;2",
                   Request("https%3A%2F%2Ff.example%3A8080%2Fa%2Bb%2520c%2F~x%3Fq%3D1%3B2"), ""},
        PastedCase{"CyrillicPath", "https://forum.example.org/topic/2/как-подключить",
                   Request(std::string("https%3A%2F%2Fforum.example.org%2Ftopic%2F2%2F") + kSlug),
                   ""},
        PastedCase{"FilePath", "/home/user/topic.html", "", kNotAnAddress},
        PastedCase{"JavaScript", "javascript:alert(1)", "", kNotAnAddress},
        PastedCase{"Ftp", "ftp://forum.example.org/t/1", "", kNotAnAddress},
        PastedCase{"SchemeWithoutSlashes", "https:forum.example.org/t/1", "", kNotAnAddress},
        PastedCase{"CyrillicWords", "Как подключить сокет", "", kNotAnAddress},
        PastedCase{"FiveThousandDigits", std::string(5000, '7'), "", kNotAnAddress},
        PastedCase{"FiveThousandCharacters",
                   "https://forum.example.org/t/" + std::string(5000, 'a'), "",
                   "Адрес слишком длинный: больше 2000 знаков."},
        PastedCase{"BlankInside", "https://forum.example.org/t/my topic/5", "",
                   "В адресе не должно быть пробелов."},
        PastedCase{"UserAndPassword", "https://user:secret@forum.example.org/t/5", "",
                   "Адрес с именем пользователя или паролем не принимается."},
        PastedCase{"UserName", "http://user@forum.example.org/t/5", "",
                   "Адрес с именем пользователя или паролем не принимается."},
        PastedCase{"NoHost", "https:///t/5", "", "В адресе нет имени сайта."}),
    [](const testing::TestParamInfo<PastedCase>& info) { return std::string(info.param.name); });

// The address typed key by key, Cyrillic as an input method gives it, reaches the checker as
// the UTF-8 bytes of each letter.
TEST_F(AddByAddressTest, ATypedCyrillicAddressIsSentAsUtf8) {
  stub.Answer(Refusal(422, "not-a-topic", ""));
  OpenWith(stub.Url());
  EXPECT_EQ(Add("https://forum.example.org/topic/2/как-подключить", TypeText), "");
  EXPECT_EQ(stub.Targets(),
            std::vector<std::string>{
                Request(std::string("https%3A%2F%2Fforum.example.org%2Ftopic%2F2%2F") + kSlug)});
}

TEST_F(AddByAddressTest, TheResolvedTopicIsAddedWithItsTitle) {
  stub.Answer(Topic("4711"));
  stub.AddTopic("4711", Utf8ToCp1251("  Как подключить сокет  "), "12");  // as checkers answer
  OpenWith(stub.Url());
  EXPECT_EQ(Add("https://forum.example.org/t/kak-podklyuchit/4711/3",
                [](QLineEdit* field, const QString& text) {
                  PasteInto(field, text);
                  TypeText(field->window()->findChild<QLineEdit*>("Edit2"), " 9 ");
                }),
            "");
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(PostCount(), 1u);
  const SPostInfo added = Posted(0);
  EXPECT_EQ(+added.postId, 4711u);
  EXPECT_EQ(+added.forumId, 0u);
  EXPECT_EQ(FieldText(added.name), Utf8ToCp1251("Как подключить сокет"));
  EXPECT_EQ(+added.replies, 12);
  EXPECT_EQ(FieldText(added.session), "9");
  ASSERT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 0), "4711");
  EXPECT_EQ(Cell(0, 1), "Как подключить сокет");
  EXPECT_EQ(Cell(0, 3), "12");
  ASSERT_EQ(LoadRecords().size(), 1u);
  EXPECT_EQ(+LoadRecords()[0].postId, 4711u);

  const std::vector<std::string> targets = stub.Targets();
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_TRUE(targets[0].starts_with(Request("https%3A%2F%2F")));
  EXPECT_EQ(targets[1], std::string(kScript) + "?post_id=4711&name");
  EXPECT_EQ(targets[2], std::string(kScript) + "?post_id=4711&how_many");
  EXPECT_EQ(stub.Agents(), std::vector<std::string>(3, "Velmora Post"));
}

TEST_F(AddByAddressTest, AResolvedTopicAlreadyWatchedIsToldAsATypedOne) {
  stub.Answer(Topic("555"));
  stub.AddTopic("555", "T", "17");
  OpenWith(stub.Url(), {Record(555, "T", 17, 17)});
  WaitForFirstPass();
  const size_t before = stub.Targets().size();
  Paste("https://forum.example.org/t/t/555");
  ExpectOnlyError("Этот пост уже занесён в список слежения!");
  const std::vector<std::string> targets = stub.Targets();
  ASSERT_EQ(targets.size(), before + 1) << "the title is not asked";
  EXPECT_TRUE(targets.back().starts_with(Request("")));
  EXPECT_EQ(PostCount(), 1u);
  EXPECT_EQ(RowCount(), 1);
}

TEST_F(AddByAddressTest, AResolvedTopicTheCheckerThenDoesNotKnowIsMissing) {
  stub.Answer(Topic("4712"));
  OpenWith(stub.Url());
  Paste("https://forum.example.org/t/4712");
  ExpectOnlyError("Пост с ID=4712 не существует!");
  ExpectNothingAdded();
}

struct Refused {
  const char* name;
  Resolve answer;
  QString line;
};

void PrintTo(const Refused& c, std::ostream* out) {
  *out << c.name;
}

class RefusedAddressTest : public AddByAddressTest, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedAddressTest, IsToldInOneLineAndNothingIsAdded) {
  stub.Answer(GetParam().answer);
  stub.AddTopic("12", "T", "1");  // a number the checker would know, were one resolved
  OpenWith(stub.Url());
  EXPECT_EQ(Paste("https://forum.example.org/t/12"), "");
  ExpectOnlyError(GetParam().line);
  EXPECT_EQ(stub.Targets().size(), 1u) << "neither title nor count asked";
  ExpectNothingAdded();
}

const std::string kLongReason =
    "the forum answered 503 Service Unavailable with a page of its own that goes on and on about "
    "maintenance windows and apologies\nsecond line";

INSTANTIATE_TEST_SUITE_P(
    Codes, RefusedAddressTest,
    testing::Values(
        Refused{"NotATopic", Refusal(422, "not-a-topic", "no engine reads a topic here"),
                "Этот адрес не ведёт к теме форума."},
        Refused{"UnknownEngine",
                Refusal(422, "unknown-engine", "no engine recognises forum.example.org"),
                "Скрипт проверки не узнал движок этого форума: no engine recognises "
                "forum.example.org"},
        Refused{"Unreachable", Refusal(502, "unreachable", "forum.example.org: connection refused"),
                "Форум недоступен: forum.example.org: connection refused"},
        Refused{"UnreachableLongReason",
                {503, {{"X-Temoscope-Refusal", "unreachable"}, {"Retry-After", "60"}}, kLongReason},
                QString("Форум недоступен: ") + QString::fromStdString(kLongReason.substr(0, 120))},
        Refused{"Anonymous", Refusal(422, "anonymous", "an address with a user name"),
                "Адрес с именем пользователя или паролем не принимается."},
        Refused{"NotHttp", Refusal(422, "not-http", "not an http or https address"),
                "Это не адрес http или https."},
        Refused{"TooManyForums", Refusal(503, "too-many-forums", "the list is full"),
                "Список форумов скрипта проверки заполнен, новый форум в него не входит."},
        Refused{"UnknownCode", Refusal(429, "slow-down", "try again later"),
                "Скрипт проверки не принял адрес (slow-down): try again later"},
        // Without the headers of the protocol the checker does not resolve addresses.
        Refused{"Status400", {400, {}, "ask for name or how_many"}, kNumbersOnly},
        Refused{"Status404", {404, {}, "not found"}, kNumbersOnly},
        Refused{"TitleForAnAddress", {200, {}, "Some forum's page"}, kNumbersOnly},
        Refused{"NumberWithoutHeader", {200, {}, "12"}, kNumbersOnly},
        Refused{"RefusalWithSuccess",
                {200, {{"X-Temoscope-Refusal", "not-a-topic"}}, "12"},
                kNumbersOnly},
        Refused{"NumberWithLineBreak", Topic("12\n"), kNumbersOnly},
        Refused{"SignedNumber", Topic("+12"), kNumbersOnly},
        Refused{"Zero", Topic("0"), kNumbersOnly},
        Refused{"BeyondThe32BitRange", Topic("2147483648"), kNumbersOnly},
        Refused{"OtherAddressKind", {200, {{"X-Temoscope-Address", "forum"}}, "12"}, kNumbersOnly}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

// The demo checker answers an address with 400: it takes topic numbers only.
TEST_F(AddByAddressTest, TheDemoCheckerTakesNumbersOnly) {
  WriteTopics("12\t1\tT\n");
  WriteSetup(300);
  Open();
  EXPECT_EQ(Paste("https://forum.example.org/t/12"), "");
  ExpectOnlyError(kNumbersOnly);
  EXPECT_EQ(checker->RequestCount(), 1u);
  ExpectNothingAdded();
}

TEST_F(AddByAddressTest, ACheckerThatIsNotThereIsTold) {
  OpenWith("http://127.0.0.1:" + std::to_string(UnusedPort()) + kScript);
  EXPECT_EQ(Paste("https://forum.example.org/t/12"), "");
  ExpectOnlyError("Невозможно подключиться к скрипту проверки: нет соединения");
  ExpectNothingAdded();
}

// Typed numbers keep their silent refusals: the dialog stays open and says nothing.
TEST_F(AddByAddressTest, ZeroAndAMissingSectionStaySilent) {
  OpenWith(stub.Url());
  for (const char* typed : {"0", "$0", "42"}) {  // no section chosen for any
    EXPECT_EQ(Add(typed, TypeText), "") << typed;
  }
  EXPECT_TRUE(stub.Targets().empty());
  EXPECT_TRUE(messages.empty());
}

// The window's commands wait through the resolve, the title and the count alike.
TEST_F(AddByAddressTest, TheWidgetsWaitThroughAllThreeRequests) {
  stub.Answer(Topic("4711"));
  stub.AddTopic("4711", "T", "3");
  OpenWith(stub.Url());
  stub.HoldRequests();
  RunModal([this] { return Dialog(); },
           [&] {
             PasteInto(Dialog()->findChild<QLineEdit*>("Edit1"),
                       "https://forum.example.org/t/4711");
             QTest::mouseClick(Dialog()->findChild<QPushButton*>("Button1"), Qt::LeftButton);
           },
           [&] { Click("BitBtn1"); });
  for (int request = 1; request <= 3; ++request) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return stub.Arrived(request); }, 10000)) << request;
    QTest::qWait(50);  // an answer wrongly told early would have come by now
    EXPECT_FALSE(Find<QPushButton>("BitBtn1")->isEnabled()) << request;
    EXPECT_FALSE(Find<QPushButton>("BitBtn2")->isEnabled()) << request;
    stub.LetThrough();
  }
  ASSERT_TRUE(QTest::qWaitFor([this] { return Find<QPushButton>("BitBtn1")->isEnabled(); }, 10000));
  EXPECT_EQ(PostCount(), 1u);
}

}  // namespace
