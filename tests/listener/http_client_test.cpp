/*
 * Checks an HTTP client's observable behaviour against servers that each test starts on 127.0.0.1.
 * Most tests register routes on a LocalHttpServer, start it, then call Get or Fetch and compare
 * the result, or the request as the server recorded it. RawServer stands in where the answer must
 * be broken, slow or absent, since its callback writes to the socket by hand. Failures are
 * expected as HttpError. Server callbacks run beside the test's own thread, so what both sides
 * touch is locked or atomic, and routes are registered before the server starts.
 */
#include "listener/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "listener/local_servers.h"
#include "support/mapped_libraries.h"

namespace {

// A body of exactly this size must still come back whole, while one byte more is an error; tests
// below use both sides of that edge.
constexpr size_t kMiB = 1024 * 1024;

// Turns the outcome of a Get into text that can be compared. Only HttpError is caught, so an
// exception of another type still fails the calling test.
std::string ErrorOf(HttpClient& client, const std::string& url) {
  try {
    client.Get(url);
  } catch (const HttpError& error) {
    return error.what();
  }
  return "no error";
}

// A server answering /body with whatever the test sets, and recording the last request.
class ServedBody : public testing::Test {
 protected:
  void SetUp() override {
    // The handler reads `body` afresh at each request, so a test can set it after the server has
    // started. `last` holds only the newest request.
    local.server().Get("/body", [this](const httplib::Request& request, httplib::Response& reply) {
      std::lock_guard lock(mutex);
      last = request;
      reply.set_content(body, "text/plain");
    });
    local.Start();
  }

  // Returns a copy made under the lock, so a test can inspect it while the handler is free to
  // record another request.
  httplib::Request LastRequest() {
    std::lock_guard lock(mutex);
    return last;
  }

  LocalHttpServer local;
  std::mutex mutex;
  std::string body;
  httplib::Request last;
};

// ServedBody already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second testing::Test base.
class BodyBytesTest : public ServedBody, public testing::WithParamInterface<std::string> {};

TEST_P(BodyBytesTest, ComesBackByteForByte) {
  body = GetParam();
  HttpClient client;
  EXPECT_EQ(client.Get(local.Url("/body")), GetParam());
}

// The explicit length 7 keeps the zero bytes at both ends of that value; without it the string
// would stop at the first one and be empty. The line break of "17\r\n" must survive too, and the
// last value is the largest body allowed.
INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyBytesTest,
    testing::Values(std::string(), std::string("17"), std::string("17\r\n"),
                    std::string("\xCA\xE0\xEA \xEF\xEE\xE4\xEA\xEB\xFE\xF7\xE8\xF2\xFC?"),
                    std::string("\x00\xFF\x80\x98\x1A\n\0", 7), std::string(kMiB, '\xE0')));

TEST_F(ServedBody, SendsAcceptTextPlain) {
  HttpClient client;
  client.Get(local.Url("/body"));
  EXPECT_EQ(LastRequest().get_header_value("Accept"), "text/plain");
  // libcurl sends an Accept of its own by default, so the count shows that the client's value
  // replaces it and does not join it.
  EXPECT_EQ(LastRequest().get_header_value_count("Accept"), 1u);
}

TEST_F(ServedBody, SendsTheUserAgentOnlyWhenOneIsSet) {
  HttpClient named("Velmora Post");
  named.Get(local.Url("/body"));
  EXPECT_EQ(LastRequest().get_header_value("User-Agent"), "Velmora Post");
  // A second client is needed because the name is given at construction. Its request overwrites
  // the recorded one, so the check below sees only the plain client's fields.
  HttpClient plain;
  plain.Get(local.Url("/body"));
  EXPECT_FALSE(LastRequest().has_header("User-Agent"));
}

TEST_F(ServedBody, SendsQueryBytesAsTheyStand) {
  HttpClient client;
  client.Get(local.Url("/body?\xEF\xEE\xF1\xF2=-1&how_many"));
  // The high bytes must arrive raw: percent-encoding them would change the target. A name without
  // "=" must also stay as it is and still count as a parameter.
  EXPECT_EQ(LastRequest().target, "/body?\xEF\xEE\xF1\xF2=-1&how_many");
  EXPECT_TRUE(LastRequest().has_param("how_many"));
}

TEST_F(ServedBody, KeepsOneConnectionForSeveralRequests) {
  HttpClient client;
  // The port is the client's end of the connection, and a new connection would normally come from
  // another one. Four requests over one connection leave a single entry in the set.
  std::set<int> ports;
  for (int i = 0; i < 4; ++i) {
    client.Get(local.Url("/body"));
    ports.insert(LastRequest().remote_port);
  }
  EXPECT_EQ(ports.size(), 1u);
}

TEST_F(ServedBody, LibcurlLoadsWithTheFirstRequestAndNotBefore) {
  // A fresh run of this binary, which does not link libcurl, so no earlier test has loaded it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  body = "3";
  // The exit code tells the outcomes apart: 1 if the library was mapped too early, 2 if the answer
  // was wrong or the library was still not mapped after it, 0 if all held. In the threadsafe style
  // the child runs the test from its start, SetUp included, so it asks a server of its own.
  EXPECT_EXIT(
      {
        HttpClient client;
        client.SetProxy({});
        client.Wake();
        if (LibraryIsMapped("/libcurl")) {
          std::fputs("libcurl was loaded before any request\n", stderr);
          std::_Exit(1);
        }
        const bool answered = client.Get(local.Url("/body")) == "3";
        std::_Exit(answered && LibraryIsMapped("/libcurl") ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

// A libcurl that cannot be loaded (removed, or broken as here) makes every request a request
// error, as a dead network would, rather than ending the program.
TEST_F(ServedBody, ALibcurlThatCannotBeLoadedIsARequestError) {
  // The fresh run of this binary runs this test again from its start: it takes the folder its
  // parent made, so that it leaves none of its own behind.
  const char* made = std::getenv("TEMOSCOPE_NOCURL_FOLDER");
  // A writable array, because mkdtemp replaces the X's in place.
  char folder[] = "/tmp/temoscope-nocurl.XXXXXX";
  if (made) {
    // The strict comparison leaves room for the terminating zero: the array has 29 bytes and the
    // parent's folder name 28 characters.
    ASSERT_LT(std::strlen(made), sizeof folder);
    std::strcpy(folder, made);
  } else {
    ASSERT_NE(mkdtemp(folder), nullptr);
  }
  const std::string broken = std::string(folder) + "/libcurl.so.4";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // child starts.
  std::ofstream(broken) << "not a library";
  // The fresh run finds the broken file first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The dynamic loader reads this variable when a process starts, so it takes effect in the child
  // that inherits it, not in the process that sets it.
  setenv("LD_LIBRARY_PATH", folder, 1);
  setenv("TEMOSCOPE_NOCURL_FOLDER", folder, 1);
  // Both the exit code and the text on stderr must match. The second request must fail with the
  // same message as the first, so a failed load gives a steady error on later requests too.
  EXPECT_EXIT(
      {
        HttpClient client;
        const std::string first = ErrorOf(client, local.Url("/body"));
        const std::string second = ErrorOf(client, local.Url("/body"));
        std::fprintf(stderr, "%s\n", first.c_str());
        const bool told = first.rfind("libcurl could not be loaded", 0) == 0 && second == first;
        std::_Exit(told ? 0 : 1);
      },
      testing::ExitedWithCode(0), "libcurl could not be loaded");
  // Only the parent gets here, as the child leaves through _Exit. The variables are cleared so
  // that later tests' children do not inherit them, and the file goes first because rmdir removes
  // only an empty folder.
  unsetenv("LD_LIBRARY_PATH");
  unsetenv("TEMOSCOPE_NOCURL_FOLDER");
  std::remove(broken.c_str());
  rmdir(folder);
}

TEST_F(ServedBody, AWakeWithoutAStopLeavesTheNextRequestAlone) {
  body = "12";
  HttpClient client;
  client.SetStopCheck([] { return false; });
  // No request is running at this point, so the wake has nothing to interrupt; with a stop check
  // that says false, the following Get must complete.
  client.Wake();
  EXPECT_EQ(client.Get(local.Url("/body")), "12");
}

TEST_F(ServedBody, ProxyPortOutOfRangeIsARequestError) {
  HttpClient client;
  // TCP ports end at 65535. The bad value is accepted here and reported by the request.
  client.SetProxy({"127.0.0.1", 70000, "", ""});
  EXPECT_THROW(client.Get(local.Url("/body")), HttpError);
}

class StatusTest : public testing::TestWithParam<std::pair<int, bool>> {};

TEST_P(StatusTest, OnlyTwoHundredsGiveABody) {
  const auto [status, passes] = GetParam();
  LocalHttpServer local;
  // The init-capture makes a plain variable of `status`: before C++20 a structured binding cannot
  // be captured by name alone.
  local.server().Get("/", [status = status](const httplib::Request&, httplib::Response& reply) {
    reply.status = status;
    reply.set_content("5", "text/plain");
  });
  local.Start();
  HttpClient client;
  if (passes) {
    EXPECT_NO_THROW(client.Get(local.Url("/")));
  } else {
    EXPECT_THROW(client.Get(local.Url("/")), HttpError);
  }
}

// 299 and 300 are the two sides of the upper edge. The 300 carries no Location, so there is
// nothing to follow and the status itself decides.
INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         testing::Values(std::pair{200, true}, std::pair{203, true},
                                         std::pair{299, true}, std::pair{300, false},
                                         std::pair{404, false}, std::pair{407, false},
                                         std::pair{500, false}));

// A failure's reason, as the status bar and the tray's tooltip quote it: a checker's line of
// plain text is quoted, its first line only, cut short and without control bytes; markup is not.
struct FailureCase {
  int status;
  std::string type;
  std::string body;
  std::string reason;
};

class FailureReasonTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureReasonTest, QuotesAPlainTextLine) {
  const FailureCase& given = GetParam();
  LocalHttpServer local;
  local.server().Get("/", [&given](const httplib::Request&, httplib::Response& reply) {
    reply.status = given.status;
    reply.set_content(given.body, given.type);
  });
  local.Start();
  HttpClient client;
  try {
    client.Get(local.Url("/"));
    FAIL() << "no error";
  } catch (const HttpError& error) {
    EXPECT_EQ(error.Reason(), given.reason);
  }
}

// The tab and the \x01 are dropped, not turned into spaces, so the two words of the second case
// join up. In the third, 79 x's and a two-byte letter make 81 bytes; only the x's are quoted, so
// the cut leaves no half character. An empty or HTML body gives the status alone, without a colon.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailureReasonTest,
    testing::Values(
        FailureCase{502, "text/plain", "forum.example.org does not answer: timeout\nmore",
                    "ответ 502: forum.example.org does not answer: timeout"},
        FailureCase{503, "text/plain; charset=utf-8", "  форум\tнедоступен\x01  \r\n",
                    "ответ 503: форумнедоступен"},
        FailureCase{502, "text/plain", std::string(79, 'x') + "ж",
                    "ответ 502: " + std::string(79, 'x')},
        FailureCase{502, "text/plain", "", "ответ 502"},
        FailureCase{500, "text/html", "<html><body>Internal error</body></html>", "ответ 500"}));

// The resolve of an address reads refusals: any status comes back with its fields and body, and
// the 1 MiB cap holds for it as well.
TEST(HttpClientFetch, GivesStatusFieldsAndBodyOfAnyAnswer) {
  LocalHttpServer local;
  local.server().Get("/refused", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 422;
    reply.set_header("X-Temoscope-Refusal", "not-a-topic");
    reply.set_content("no topic here", "text/plain");
  });
  local.server().Get("/moved", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_header("X-Temoscope-Refusal", "of the redirect only");
    reply.set_redirect("/resolved");
  });
  // The lower-case name and the padded value are deliberate input: the lookup below uses another
  // case and expects "topic" without its spaces.
  local.server().Get("/resolved", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_header("x-temoscope-address", "  topic ");
    reply.set_content("4711", "text/plain");
  });
  local.server().Get("/huge", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 502;
    reply.set_content(std::string(kMiB + 1, '7'), "text/plain");
  });
  local.Start();
  HttpClient client;
  const HttpAnswer refused = client.Fetch(local.Url("/refused"));
  EXPECT_EQ(refused.status, 422);
  ASSERT_NE(refused.Header("x-TEMOSCOPE-refusal"), nullptr);
  EXPECT_EQ(*refused.Header("X-Temoscope-Refusal"), "not-a-topic");
  EXPECT_EQ(refused.body, "no topic here");
  EXPECT_EQ(refused.Header("X-Temoscope-Address"), nullptr);

  // The redirect is followed, so status, fields and body must all be those of /resolved; the
  // refusal field set by /moved must not be mixed in.
  const HttpAnswer resolved = client.Fetch(local.Url("/moved"));
  EXPECT_EQ(resolved.status, 200);
  EXPECT_EQ(resolved.body, "4711");
  ASSERT_NE(resolved.Header("X-Temoscope-Address"), nullptr);
  EXPECT_EQ(*resolved.Header("X-Temoscope-Address"), "topic");
  EXPECT_EQ(resolved.Header("X-Temoscope-Refusal"), nullptr) << "a redirect's fields are gone";

  EXPECT_THAT(ErrorOf(client, local.Url("/refused")), testing::HasSubstr("422"))
      << "Get still takes only a success";
  EXPECT_THROW(client.Fetch(local.Url("/huge")), HttpError);
  // The oversized answer before this must leave nothing behind that spoils the next request on the
  // same client.
  EXPECT_EQ(client.Fetch(local.Url("/refused")).body, "no topic here");
}

// /hop/N redirects to /hop/N-1; /hop/0 answers.
class RedirectTest : public testing::Test {
 protected:
  void SetUp() override {
    // The route is a regular expression, and its first group holds the number of hops left. /hop/2
    // leads to /hop/1, then to /hop/0, which answers.
    local.server().Get(R"(/hop/(\d+))",
                       [](const httplib::Request& request, httplib::Response& reply) {
                         const int left = std::stoi(request.matches[1]);
                         if (left == 0) {
                           reply.set_content("arrived", "text/plain");
                         } else {
                           reply.set_redirect("/hop/" + std::to_string(left - 1));
                         }
                       });
    local.server().Get("/loop", [](const httplib::Request&, httplib::Response& reply) {
      reply.set_redirect("/loop");
    });
    local.server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& reply) {
      reply.set_redirect("file:///etc/hostname");
    });
    local.Start();
  }
  LocalHttpServer local;
  HttpClient client;
};

TEST_F(RedirectTest, FollowsUpToFive) {
  EXPECT_EQ(client.Get(local.Url("/hop/1")), "arrived");
  // /hop/5 takes five redirects and six requests, the most allowed; /hop/6 would need a sixth
  // redirect.
  EXPECT_EQ(client.Get(local.Url("/hop/5")), "arrived");
  EXPECT_THROW(client.Get(local.Url("/hop/6")), HttpError);
}

TEST_F(RedirectTest, ALoopIsAnError) {
  EXPECT_THROW(client.Get(local.Url("/loop")), HttpError);
}

TEST_F(RedirectTest, NeverLeavesHttp) {
  // The first address is plain http, so a check of the given address alone would not catch this;
  // the scheme must be restricted for redirect targets too.
  EXPECT_THROW(client.Get(local.Url("/elsewhere")), HttpError);
}

TEST(HttpClientLimits, AnAnnouncedBodyOverOneMiBIsAnError) {
  LocalHttpServer local;
  local.server().Get("/", [](const httplib::Request&, httplib::Response& reply) {
    // set_content sends a Content-Length, so the client can learn the size, 1048577 bytes, before
    // the body arrives.
    reply.set_content(std::string(kMiB + 1, '7'), "text/plain");
  });
  local.Start();
  HttpClient client;
  EXPECT_THROW(client.Get(local.Url("/")), HttpError);
}

TEST(HttpClientLimits, AStreamedBodyIsCutOffSoonAfterOneMiB) {
  constexpr size_t kOffered = 20 * kMiB;
  constexpr size_t kChunk = 64 * 1024;
  // Declared before the server, so it is destroyed after it and the content provider never counts
  // into a dead variable.
  std::atomic<size_t> sent{0};
  LocalHttpServer local;
  local.server().Get("/", [&](const httplib::Request&, httplib::Response& reply) {
    // Chunked transfer announces no length, so the client has to count what it receives. Up to 320
    // chunks of 64 KiB are offered; a failed write means the connection is gone and ends the
    // provider.
    reply.set_chunked_content_provider("text/plain", [&](size_t, httplib::DataSink& sink) {
      const std::string chunk(kChunk, '7');
      while (sent < kOffered) {
        if (!sink.write(chunk.data(), chunk.size())) return false;
        sent += kChunk;
      }
      sink.done();
      return true;
    });
  });
  local.Start();
  {
    // The inner scope destroys the client, and with it any connection still open, before the
    // amount sent is checked.
    HttpClient client;
    EXPECT_THROW(client.Get(local.Url("/")), HttpError);
  }
  // The client hung up: the server could not push the rest, whatever the socket buffers held.
  EXPECT_LT(sent.load(), kOffered / 2);
}

TEST(HttpClientFailures, ATransferBrokenHalfWayIsAnError) {
  RawServer raw([](int socket) {
    ReadRequestHead(socket);
    // 100 bytes are announced and only 15 sent, so a client that returned what it had would hide
    // the loss.
    SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly part of it");
  });
  HttpClient client;
  EXPECT_THROW(client.Get(raw.Url("/")), HttpError);
}

TEST(HttpClientFailures, ARefusedConnectionIsAnError) {
  HttpClient client;
  EXPECT_THROW(client.Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"), HttpError);
}

TEST(HttpClientFailures, AStopRequestEndsARequestThatGetsNoAnswer) {
  RawServer silent([](int socket) { WaitForClose(socket); });
  std::atomic<bool> stop{false};
  HttpClient client;
  // Wake is not called in this test: the client has to consult the stop check by itself while it
  // waits.
  client.SetStopCheck([&] { return stop.load(); });
  // Waiting for the connection makes the stop arrive once the request is under way, not before it
  // starts.
  std::thread stopper([&] {
    while (silent.Connections() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
  });
  EXPECT_THROW(client.Get(silent.Url("/")), HttpError);
  stopper.join();
}

TEST(HttpClientLimits, ATricklingAnswerEndsAtTheTotalLimit) {
  // A byte every 0.3 s keeps well above the no-progress limit; 100 of them take 30 s.
  RawServer trickling([](int socket) {
    ReadRequestHead(socket);
    SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
    Trickle(socket, std::string(100, '7'), std::chrono::milliseconds(300));
  });
  HttpLimits limits;
  // The whole answer would need about 30 s, so the one-second limit must end it while bytes are
  // still coming in.
  limits.total = std::chrono::seconds(1);
  HttpClient client({}, limits);
  EXPECT_THAT(ErrorOf(client, trickling.Url("/")), testing::HasSubstr("timed out"));
}

TEST(HttpClientFailures, WakeStopsAHungRequestAtOnce) {
  using Clock = std::chrono::steady_clock;
  // The first request is answered and leaves the connection open; the second one, on that
  // connection, never is: the server hangs up only after ten seconds.
  std::atomic<bool> hanging{false};
  // One callback serves both requests of the connection: it answers the first, then reads the
  // second head and only raises the flag, so the stopper acts when the request is truly waiting.
  RawServer server([&](int socket) {
    ReadRequestHead(socket);
    SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n5");
    ReadRequestHead(socket);
    hanging = true;
    WaitForClose(socket);
  });
  HttpLimits limits;
  // On a kept-alive connection no libcurl timer is left then to end the wait: only Wake can.
  limits.lowSpeedBytes = 0;
  HttpClient client({}, limits);
  std::atomic<bool> stop{false};
  client.SetStopCheck([&] { return stop.load(); });
  ASSERT_EQ(client.Get(server.Url("/")), "5");
  Clock::time_point woken;
  std::thread stopper([&] {
    while (!hanging) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    // Taken just before the wake, and read by the test only after the join, so it needs no lock.
    woken = Clock::now();
    client.Wake();
  });
  EXPECT_EQ(ErrorOf(client, server.Url("/")), "the request was stopped");
  const Clock::time_point ended = Clock::now();
  stopper.join();
  // Far above the real delay; only a stop that waited for the server's hang-up comes near it.
  EXPECT_LT(ended - woken, std::chrono::seconds(5));
  // One connection in total proves that the second request reused the first one's, the situation
  // this test depends on.
  EXPECT_EQ(server.Connections(), 1);
}

TEST(HttpClientFailures, AStoppedClientWorksAgain) {
  LocalHttpServer local;
  local.server().Get("/", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("4", "text/plain");
  });
  local.Start();
  // The stop is wanted before the request begins, so Get must fail although the server would
  // answer.
  bool stop = true;
  HttpClient client;
  client.SetStopCheck([&] { return stop; });
  EXPECT_EQ(ErrorOf(client, local.Url("/")), "the request was stopped");
  stop = false;
  EXPECT_EQ(client.Get(local.Url("/")), "4");
}

TEST(HttpClientFailures, TheClientWorksAgainAfterAnError) {
  LocalHttpServer local;
  local.server().Get("/", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("3", "text/plain");
  });
  local.Start();
  HttpClient client;
  // The same client object first meets a refused connection, then a working server, so no error
  // state may stick to it.
  EXPECT_THROW(client.Get("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/"), HttpError);
  EXPECT_EQ(client.Get(local.Url("/")), "3");
}

// Addresses on a live server that answers every path, so only the address itself can fail.
class RefusedAddressTest : public testing::TestWithParam<std::string> {};

TEST_P(RefusedAddressTest, IsARequestError) {
  LocalHttpServer local;
  local.server().Get(".*", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("1", "text/plain");
  });
  local.Start();
  std::string address = GetParam();
  const size_t port = address.find("{port}");
  if (port != std::string::npos) address.replace(port, 6, local.Url("").substr(17));
  HttpClient client;
  EXPECT_THROW(client.Get(address), HttpError);
}

// The length 27 keeps the zero byte and the "/x" after it. Cut at that byte, the address would be
// the server's root, which answers, so the client must reject the whole string and not its valid
// beginning. The space, the line break and \x7F must likewise be refused and not sent.
INSTANTIATE_TEST_SUITE_P(Addresses, RefusedAddressTest,
                         testing::Values(std::string(), std::string("not an address"),
                                         std::string("file:///etc/hostname"),
                                         std::string("ftp://127.0.0.1:{port}/x"),
                                         std::string("http://127.0.0.1:{port}/\0/x", 27),
                                         std::string("http://127.0.0.1:{port}/a b"),
                                         std::string("http://127.0.0.1:{port}/a\nb"),
                                         std::string("http://127.0.0.1:{port}/a\x7F")));

}  // namespace
