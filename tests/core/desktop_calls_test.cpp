/*
 * Checks which addresses OpenAddress passes on to the browser and in what form. The fixture puts
 * its own opener in place of the real one, so nothing is launched and the addresses are collected
 * in a vector for comparison.
 */
#include "desktop/desktop_calls.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct AddressCase {
  const char* what;
  std::string address;  // the bytes as the program builds them
  std::string opened;   // what the browser gets; empty when nothing is opened
};

void PrintTo(const AddressCase& c, std::ostream* out) {
  *out << c.what;
}

class BrowserAddress : public testing::TestWithParam<AddressCase> {
 protected:
  void SetUp() override {
    SetUrlOpener([this](const QByteArray& address) { opened.push_back(address.toStdString()); });
  }
  // The opener holds a pointer to this fixture, so it must be taken out before the fixture is
  // destroyed.
  void TearDown() override { SetUrlOpener(nullptr); }

  std::vector<std::string> opened;
};

TEST_P(BrowserAddress, CarriesEveryByteTheForumSent) {
  const AddressCase& c = GetParam();
  // The return value must agree with what the opener saw: true with exactly one call, false with
  // none.
  EXPECT_EQ(OpenAddress(c.address), !c.opened.empty());
  if (c.opened.empty()) {
    EXPECT_TRUE(opened.empty());
  } else {
    EXPECT_EQ(opened, std::vector<std::string>{c.opened});
  }
}

// Control bytes, the space, 7F and everything from 80 up become %XX; other printable bytes stay,
// including the percent sign, so "ST%41 x" turns into "ST%41%20x" and not "ST%2541%20x". The zero
// byte is appended separately because a string literal would end there. Only http and https pass,
// in capitals or not.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrowserAddress,
    testing::Values(
        // "сессия 1" in Windows-1251, a space and an escape that was in the settings
        AddressCase{"cyrillic_session_space_and_escape",
                    "http://forum.test/index.php?act=ST%41 x&t=5&s=\xF1\xE5\xF1\xF1\xE8\xFF 1",
                    "http://forum.test/index.php?act=ST%41%20x&t=5&s=%F1%E5%F1%F1%E8%FF%201"},
        AddressCase{"every_byte_a_url_cannot_hold",
                    std::string("https://f.test/?a=\x01\t\x1F\x7F\x80\x98\xFF&b=") + '\0',
                    "https://f.test/?a=%01%09%1F%7F%80%98%FF&b=%00"},
        AddressCase{"printable_bytes_as_they_stand",
                    "http://f.test/p?q=\"<>\\^`{|}~!$'()*,;:@/?&e=%C0%%2#x#y",
                    "http://f.test/p?q=\"<>\\^`{|}~!$'()*,;:@/?&e=%C0%%2#x#y"},
        AddressCase{"scheme_in_capitals", "HTTPS://f.test/", "HTTPS://f.test/"},
        AddressCase{"other_scheme", "file:///etc/passwd", ""},
        AddressCase{"script", "javascript:alert(1)", ""},
        AddressCase{"no_scheme", "forum.test/index.php?t=1", ""}, AddressCase{"empty", "", ""}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.what); });

}  // namespace
