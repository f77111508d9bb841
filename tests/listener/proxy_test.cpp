// Requests through a real tinyproxy that asks for Basic credentials, and proof that proxies in
// the environment play no part.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "listener/child_process.h"
#include "listener/http_client.h"
#include "listener/local_servers.h"
#include "support/temp_dir.h"

namespace {

// Looks through fixed folders, not PATH, and the first executable match wins.
std::optional<std::string> FindProgram(const std::string& name) {
  for (const char* folder : {"/usr/bin", "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"}) {
    const std::string path = std::string(folder) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// Sets an environment variable for the life of the object.
class ScopedEnv final {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied because the setenv() below may invalidate the pointer from getenv().
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    // An old value that was empty is still a value and is put back as such; only a variable that
    // did not exist is removed.
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // A copy would restore the variable a second time, at the end of its own life.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A target server that tells whether a request came through a proxy: tinyproxy adds Via.
class ProxyTargetTest : public testing::Test {
 protected:
  void SetUp() override {
    target.server().Get("/", [](const httplib::Request& request, httplib::Response& reply) {
      reply.set_content(request.has_header("Via") ? "proxied" : "direct", "text/plain");
    });
    target.Start();
  }
  LocalHttpServer target;
  HttpClient client;
};

class TinyproxyTest : public ProxyTargetTest {
 protected:
  void SetUp() override {
    const auto program = FindProgram("tinyproxy");
    // The skip returns from SetUp() before the target starts, and the test body does not run.
    if (!program) GTEST_SKIP() << "tinyproxy is not installed (scripts/deps installs it)";
    ProxyTargetTest::SetUp();
    port = UnusedPort();
    WriteBytes(folder.File("tinyproxy.conf"), "Port " + std::to_string(port) +
                                                  "\nListen 127.0.0.1\nTimeout 30\n"
                                                  "Allow 127.0.0.1\nBasicAuth user pass\n");
    // -d keeps it in the foreground, logging to stderr, so it is ours to stop.
    proxy = std::make_unique<ChildProcess>(
        std::vector<std::string>{*program, "-d", "-c", folder.File("tinyproxy.conf")},
        folder.File("tinyproxy.log"));
    // The child needs time to open its port, so requests wait for it; if it does not come up, its
    // log becomes the failure message.
    ASSERT_TRUE(WaitForListener(port, 10)) << ReadBytes(folder.File("tinyproxy.log"));
  }

  ProxySettings Proxy(const std::string& login, const std::string& password) const {
    return {"127.0.0.1", port, login, password};
  }

  // Members are destroyed in reverse order, so the proxy object goes before the folder with its
  // configuration and log.
  TempDir folder;
  int port = 0;
  std::unique_ptr<ChildProcess> proxy;
};

TEST_F(TinyproxyTest, RightCredentialsPass) {
  client.SetProxy(Proxy("user", "pass"));
  EXPECT_EQ(client.Get(target.Url("/")), "proxied");
}

// One client goes through all three settings, so the last request also shows that earlier refusals
// leave nothing behind that spoils right credentials.
TEST_F(TinyproxyTest, WrongOrMissingCredentialsAreRequestErrors) {
  client.SetProxy(Proxy("user", "wrong"));
  EXPECT_THROW(client.Get(target.Url("/")), HttpError);
  client.SetProxy(Proxy("", ""));
  EXPECT_THROW(client.Get(target.Url("/")), HttpError);
  client.SetProxy(Proxy("user", "pass"));
  EXPECT_EQ(client.Get(target.Url("/")), "proxied");
}

TEST_F(TinyproxyTest, NoProxyInTheEnvironmentDoesNotBypassTheSettings) {
  ScopedEnv lower("no_proxy", "*");
  ScopedEnv upper("NO_PROXY", "127.0.0.1");
  client.SetProxy(Proxy("user", "pass"));
  EXPECT_EQ(client.Get(target.Url("/")), "proxied");
}

TEST_F(TinyproxyTest, EmptyHostSwitchesBackToDirect) {
  client.SetProxy(Proxy("user", "pass"));
  // Proves that the proxy was really in use, so the later "direct" can only come from the changed
  // settings.
  EXPECT_EQ(client.Get(target.Url("/")), "proxied");
  client.SetProxy({});
  EXPECT_EQ(client.Get(target.Url("/")), "direct");
}

TEST_F(ProxyTargetTest, ProxiesInTheEnvironmentAreIgnored) {
  // Nothing listens on this port, so a client that obeyed one of the variables would fail to
  // connect instead of getting "direct".
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedPort());
  ScopedEnv lower("http_proxy", dead);
  ScopedEnv upper("HTTP_PROXY", dead);
  ScopedEnv all("ALL_PROXY", dead);
  ScopedEnv allLower("all_proxy", dead);
  EXPECT_EQ(client.Get(target.Url("/")), "direct");
}

// The target is up and reachable directly, so a client that fell back to a direct connection would
// succeed and fail this test.
TEST_F(ProxyTargetTest, ADeadProxyIsAnErrorNotADetour) {
  client.SetProxy({"127.0.0.1", UnusedPort(), "", ""});
  EXPECT_THROW(client.Get(target.Url("/")), HttpError);
}

TEST(ProxyFromSetup, CopiesTheFourFields) {
  SSetupData setup{};
  for (char& c : setup.proxyHost) c = 'h';  // no terminator: the whole field is the host
  setup.proxyPort = 3128;
  // Five bytes are four characters and the terminator. The byte E5 is not ASCII and must come
  // through unchanged.
  memcpy(setup.proxyLogin, "us\xE5r", 5);
  memcpy(setup.proxyPassword, "p w", 4);
  const ProxySettings proxy = ProxyFromSetup(setup);
  // The expected length is the size of the whole field: with no terminator, the copy has to stop
  // at the field's end and not run on into the next one.
  EXPECT_EQ(proxy.host, std::string(sizeof setup.proxyHost, 'h'));
  EXPECT_EQ(proxy.port, 3128);
  EXPECT_EQ(proxy.login, "us\xE5r");
  EXPECT_EQ(proxy.password, "p w");
}

}  // namespace
