/*
 * Sends mouse events to popups and compares what they paint, pixel by pixel. The click tests add a
 * popup to the fixture's stack, click it and read the fixture's log, which keeps "viewed" and
 * "open" entries in the order they happened. The painting tests grab the popup and compare it with
 * an image built here from the same background picture. A clicked popup can still be read after it
 * closes, until DestroyRemoved runs.
 */
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include "resources/pictures.h"
#include "tests/hints/hint_fixture.h"

namespace {

using HintWindowTest = HintTest;

const std::string kTopic = "http://forum.example/index.php?showtopic=77&st=30";

// Rendered and Background convert to the same format, so comparing their images compares colours
// and not the way the pixels are stored.
QImage Rendered(THintWnd* wnd) {
  return wnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QImage Background(int picture) {
  return PopupBackground(picture).toImage().convertToFormat(QImage::Format_RGB32);
}

// HintTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class ReleaseButtonTest : public HintTest, public testing::WithParamInterface<Qt::MouseButton> {};

TEST_P(ReleaseButtonTest, OnlyClosesThePopup) {
  HintStack.Add(kTopic, "text", 77u, true, 0);
  QPointer<THintWnd> wnd = Newest();

  // The popup has a post and a clickable address, so a left click would fill the log; that it
  // stays empty is due to the button.
  QTest::mouseClick(wnd, GetParam());
  EXPECT_FALSE(wnd->isVisible());
  EXPECT_FALSE(IsOpen(wnd));
  EXPECT_TRUE(log.empty());
  DestroyRemoved();
  EXPECT_TRUE(wnd.isNull());
}

INSTANTIATE_TEST_SUITE_P(RightAndMiddle, ReleaseButtonTest,
                         testing::Values(Qt::RightButton, Qt::MiddleButton));

// A press and its release make one click. A release whose press went elsewhere, such as to a
// popup that a right click closed meanwhile, leaves this popup alone.
TEST_F(HintWindowTest, ReleaseWithoutItsPressOnThePopupIsNoClick) {
  HintStack.Add(kTopic, "text", 77u, true, 0);
  THintWnd* wnd = Newest();

  QTest::mouseRelease(wnd, Qt::LeftButton);
  QTest::mousePress(wnd, Qt::RightButton);
  // A left release does not match the right press, so nothing closes. The right press still
  // counts, and the right release below completes it.
  QTest::mouseRelease(wnd, Qt::LeftButton);
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_TRUE(IsOpen(wnd));
  EXPECT_TRUE(log.empty());

  QTest::mouseRelease(wnd, Qt::RightButton);
  EXPECT_FALSE(IsOpen(wnd));
  EXPECT_TRUE(log.empty());
}

struct LeftClickCase {
  const char* name;
  std::string url;
  std::optional<uint64_t> postSerial;
  bool clickable;
  int picture;
  // What the fixture's log must hold after the click, in order: the post is told as viewed before
  // its address is opened.
  std::vector<std::string> log;
};

void PrintTo(const LeftClickCase& c, std::ostream* out) {
  *out << c.name;
}

class LeftClickTest : public HintTest, public testing::WithParamInterface<LeftClickCase> {};

TEST_P(LeftClickTest, ClosesAndDoesTheClickWork) {
  const LeftClickCase& c = GetParam();
  HintStack.Add(c.url, "text", c.postSerial, c.clickable, c.picture);
  QPointer<THintWnd> wnd = Newest();

  QTest::mouseClick(wnd, Qt::LeftButton);
  EXPECT_FALSE(wnd->isVisible());
  EXPECT_FALSE(IsOpen(wnd));
  EXPECT_EQ(log, c.log);
  DestroyRemoved();
  EXPECT_TRUE(wnd.isNull());
}

// The cases separate the two effects of a click. Post 79 is not clickable, so even its serial goes
// unreported; without a post the address still opens; and post 80 is reported as viewed although
// its file address is not opened.
INSTANTIATE_TEST_SUITE_P(
    Popups, LeftClickTest,
    testing::Values(
        LeftClickCase{"NewReply", kTopic, 77u, true, 0, {"viewed 77", "open " + kTopic}},
        LeftClickCase{"RepliesRemoved", kTopic, 78u, true, 1, {"viewed 78", "open " + kTopic}},
        LeftClickCase{"TopicRemovedOnlyCloses", "", 79u, false, 2, {}},
        LeftClickCase{"WithoutPost", kTopic, std::nullopt, true, 0, {"open " + kTopic}},
        LeftClickCase{"NonWebAddressNotOpened", "file:///etc/passwd", 80u, true, 0, {"viewed 80"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HintWindowTest, LeftClickDuringTheSlideStopsThePopupWhereItIs) {
  HintStack.Add(kTopic, "text", 77u, true, 0);
  THintWnd* wnd = Newest();
  for (int tick = 0; tick < 5; ++tick) wnd->Timer1Timer();

  QTest::mouseClick(wnd, Qt::LeftButton);
  EXPECT_FALSE(wnd->Timer1->isActive());
  // Five ticks rise 10 + 4 × 15 = 70 pixels, so the popup stops at 698.
  EXPECT_EQ(wnd->pos(), QPoint(761, 768 - 70));
  EXPECT_EQ(log, (std::vector<std::string>{"viewed 77", "open " + kTopic}));
}

TEST_F(HintWindowTest, NeverTakesTheFocus) {
  QWidget work;
  auto* edit = new QLineEdit(&work);
  work.show();
  QApplication::setActiveWindow(&work);
  edit->setFocus();
  // Without the focus here first, the same check after Add would prove nothing.
  ASSERT_EQ(QApplication::focusWidget(), edit);

  HintStack.Add(kTopic, "text", 77u, true, 0);
  const THintWnd* wnd = Newest();
  // testFlags with several flags is true when all of them are set, so one missing flag fails the
  // check.
  EXPECT_TRUE(wnd->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint |
                                           Qt::WindowStaysOnTopHint |
                                           Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(wnd->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(wnd->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(QApplication::activeWindow(), &work);
  EXPECT_EQ(QApplication::focusWidget(), edit);
}

class BackgroundTest : public HintTest, public testing::WithParamInterface<int> {};

TEST_P(BackgroundTest, IsThePictureOfItsIndex) {
  // The empty title paints nothing over the picture, so the whole window can be compared.
  HintStack.Add("", "", std::nullopt, false, GetParam());
  EXPECT_EQ(Rendered(Newest()), Background(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(BlueYellowRed, BackgroundTest, testing::Values(0, 1, 2));

TEST_F(HintWindowTest, UnknownPictureLeavesTheButtonFace) {
  // Pictures run from 0 to 2, so 3 has no background and the window shows its palette's button
  // colour throughout.
  HintStack.Add("", "", std::nullopt, false, 3);
  QImage face(kHintWidth, kHintHeight, QImage::Format_RGB32);
  face.fill(Newest()->palette().color(QPalette::Button));
  EXPECT_EQ(Rendered(Newest()), face);
}

TEST_F(HintWindowTest, TitleIsPaintedAsPlainText) {
  // "&" is no mnemonic, "<b>" no markup, and the upper half of the bytes is Windows-1251.
  const std::string title = "A&B <b>x</b> \xC0\xE1\xE2 \x80\x96\xB9\xFF";
  HintStack.Add(kTopic, title, 77u, true, 0);

  // The expected text is drawn with the same Qt calls on the same machine, so the comparison holds
  // whichever font stands in where Tahoma is not installed.
  QImage expected = Background(0);
  QPainter painter(&expected);
  QFont font(QStringLiteral("Tahoma"), 8);
  font.setStyleHint(QFont::SansSerif);
  painter.setFont(font);
  painter.setPen(Qt::black);
  // The rectangle leaves 15 pixels free on each side of the 260 × 148 popup: 15 + 230 + 15 and 15
  // + 118 + 15.
  painter.drawText(QRect(15, 15, 230, 118), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("A&B <b>x</b> Абв Ђ–№я"));
  painter.end();
  EXPECT_EQ(Rendered(Newest()), expected);
}

TEST_F(HintWindowTest, LongMessageIsCutAtTheTextRectangle) {
  // A first word wider than a line (no place to break it), then more lines than fit.
  std::string message = std::string(120, 'W');
  for (int i = 0; i < 80; ++i) message += " wrapped words";
  HintStack.Add(kTopic, message, 77u, true, 1);

  const QImage image = Rendered(Newest());
  const QImage background = Background(1);
  const QRect textRect(15, 15, 230, 118);
  int inkInside = 0;
  int inkOnLastRow = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // A pixel that differs from the bare background counts as ink, soft edges of letters
      // included.
      const bool ink = image.pixel(x, y) != background.pixel(x, y);
      if (!textRect.contains(x, y)) {
        ASSERT_FALSE(ink) << "drawn outside the text rectangle at " << x << "," << y;
      }
      inkInside += ink;
      // The rectangle's last row is 15 + 118 - 1 = 132, so this counts rows 126 to 132. A band of
      // seven rows is used because the bottom row alone may fall between two lines of text.
      inkOnLastRow += ink && y >= textRect.bottom() - 6;
    }
  }
  EXPECT_GT(inkInside, 1000);
  EXPECT_GT(inkOnLastRow, 0) << "the text fills the rectangle down to its edge";
}

}  // namespace
