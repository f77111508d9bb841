/*
 * Measures the program's pictures instead of comparing them with stored images. The helpers turn
 * an icon into pixels of a given size and count those more than half opaque, so faint soft edges
 * do not count. The tests then check sizes, widths, colours at chosen points and differences
 * between pictures, with tolerances that leave room for smoothing.
 */
#include "resources/pictures.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "support/mapped_libraries.h"

namespace {

QImage Pixels(const QIcon& icon, int size) {
  return icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each comparison adds 0 or 1, so the sum is the number of pixels with alpha above 128.
int OpaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  }
  return count;
}

// How wide the picture is, in opaque pixels, across its middle row.
int MiddleWidth(const QImage& image) {
  int width = 0;
  for (int x = 0; x < image.width(); ++x) width += qAlpha(image.pixel(x, image.height() / 2)) > 128;
  return width;
}

struct PopupColour {
  int picture;
  QColor nominal;
};

class PopupBackgroundTest : public testing::TestWithParam<PopupColour> {};

TEST_P(PopupBackgroundTest, LightPanelDarkeningToItsColourOnAPaleTint) {
  const QColor nominal = GetParam().nominal;
  const QImage image = PopupBackground(GetParam().picture).toImage();
  ASSERT_EQ(image.size(), QSize(260, 148));

  // The tolerance holds for each channel by itself: for picture 0, whose nominal blue is 213, a
  // blue from 201 to 225 passes.
  const auto near = [](const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
  };
  // Compares hue alone, so a darker edge and a paler tint both pass as shades of the panel's
  // colour.
  const auto sameHue = [&nominal](const QColor& c) {
    return std::abs(c.hslHue() - nominal.hslHue()) <= 8;
  };

  // The first three points lie on the middle column, from the panel's light top down to its edge;
  // the corner lies outside the panel, on the tint.
  const QColor top = image.pixelColor(130, 6);
  const QColor bottom = image.pixelColor(130, 140);
  const QColor edge = image.pixelColor(130, 144);
  const QColor corner = image.pixelColor(0, 0);
  EXPECT_TRUE(near(bottom, nominal, 12)) << bottom.name().toStdString();
  // The smallest channel decides: if even that one reaches 225, the colour is nearly white
  // whatever its hue.
  EXPECT_GE(std::min({top.red(), top.green(), top.blue()}), 225) << top.name().toStdString();
  EXPECT_TRUE(sameHue(edge));
  EXPECT_LT(edge.lightness(), bottom.lightness()) << "the edge is darker than the panel";
  EXPECT_TRUE(sameHue(corner));
  EXPECT_GE(std::min({corner.red(), corner.green(), corner.blue()}), 190) << "a pale tint";
  // Rounded: the corner pixel just inside the inset is still the tint, not the panel.
  EXPECT_EQ(image.pixelColor(4, 4), corner);
  // The light falls steadily from top to bottom down the middle.
  for (int y = 8; y < 140; y += 4) {
    // Equal lightness passes, so flat stretches are allowed. The last pair is rows 136 and 140,
    // which keeps the darker edge at 144 out of the comparison.
    EXPECT_GE(image.pixelColor(130, y).lightness(), image.pixelColor(130, y + 4).lightness());
  }
}

INSTANTIATE_TEST_SUITE_P(BlueYellowRed, PopupBackgroundTest,
                         testing::Values(PopupColour{0, QColor(0x0F, 0xA0, 0xD5)},
                                         PopupColour{1, QColor(0xC6, 0xC8, 0x13)},
                                         PopupColour{2, QColor(0xD3, 0x46, 0x46)}));

TEST(PicturesTest, PopupBackgroundOutsideTheThreeIsNull) {
  // -1 and 3 are the nearest indexes outside 0 to 2. The null picture is what leaves a popup with
  // the plain button face.
  EXPECT_TRUE(PopupBackground(-1).isNull());
  EXPECT_TRUE(PopupBackground(3).isNull());
}

TEST(PicturesTest, TrayFramesTurnTheSignLikeACoin) {
  const QList<QIcon> frames = TrayAnimationFrames();
  ASSERT_EQ(frames.size(), 13);
  std::vector<int> widths;
  for (const QIcon& frame : frames) widths.push_back(MiddleWidth(Pixels(frame, 16)));

  // Full face first, edge-on in the middle, and back: the loop runs on without a jump.
  EXPECT_GE(widths[0], 13);
  EXPECT_LE(widths[6], 4);
  EXPECT_LE(widths[7], 4);
  EXPECT_GT(widths[6], 0) << "the edge stays visible";
  for (int i = 1; i <= 6; ++i) EXPECT_LE(widths[i], widths[i - 1]) << "frame " << i;
  // Frame i mirrors frame 13 - i: 1 pairs with 12 and 6 with 7. Frame 0, the full face, has no
  // partner.
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(widths[i], widths[13 - i], 1) << "frame " << i;
  for (int i = 0; i < 13; ++i) {
    // Frame i is turned by i/13 of a half turn, and a disc 14 pixels wide then looks 14 × |cos|
    // wide. Frame 3 gives about 10.5; frame 6 gives about 1.7, which the next line raises to 2
    // because the edge stays visible.
    const double expected = 14 * std::abs(std::cos(i * M_PI / 13));
    EXPECT_NEAR(widths[i], std::max(expected, 2.0), 2) << "frame " << i;
  }
}

TEST(PicturesTest, RowSignsAreRoundGreenAndYellow) {
  const QImage green = Pixels(RowSign(0), 16);
  const QImage yellow = Pixels(RowSign(1), 16);
  for (const QImage& sign : {green, yellow}) {
    EXPECT_EQ(qAlpha(sign.pixel(0, 0)), 0) << "round: the corners are clear";
    // A disc 14 pixels across covers about 154 of the 256 pixels, so 120 allows for smoothed edges
    // but not for a much smaller sign.
    EXPECT_GT(OpaquePixels(sign), 120);
  }
  const QColor greenFace = green.pixelColor(8, 4);
  EXPECT_GT(greenFace.green(), greenFace.red() + 40);
  EXPECT_GT(greenFace.green(), greenFace.blue() + 40);
  const QColor yellowFace = yellow.pixelColor(4, 8);
  EXPECT_GT(yellowFace.red(), 200);
  EXPECT_GT(yellowFace.green(), 170);
  EXPECT_LT(yellowFace.blue(), 120);
  // The news sign is the tray's first frame standing still.
  EXPECT_EQ(yellow, Pixels(TrayAnimationFrames().front(), 16));
}

TEST(PicturesTest, QuietTrayIconIsAGlassWithAHandle) {
  const QImage glass = Pixels(QuietTrayIcon(), 16);
  const QColor lens = glass.pixelColor(7, 7);
  EXPECT_GT(lens.blue(), lens.red()) << "light blue glass";
  EXPECT_GT(lens.lightness(), 150);
  EXPECT_GT(qAlpha(glass.pixel(13, 13)), 128) << "the handle reaches the lower right";
  // The clear upper right corner shows that the handle is found because of its shape, not because
  // the whole square is filled.
  EXPECT_EQ(qAlpha(glass.pixel(14, 1)), 0);
}

// The build renders the icon's drawing, so showing it needs no SVG engine in the program.
TEST(PicturesTest, ProgramIconIsDrawnAtAnySize) {
  const QIcon icon = ProgramIcon();
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 22, 48, 128}) {
    const QImage image = Pixels(icon, size);
    ASSERT_EQ(image.size(), QSize(size, size));
    // The limit grows with the area, so a small picture centred in a larger square fails: 16 × 16
    // has at most 256 pixels, while size 48 needs more than 768.
    EXPECT_GT(OpaquePixels(image), size * size / 3) << size;
  }
  // Asked after the drawing, because Qt loads image plugins when they are first needed.
  EXPECT_FALSE(LibraryIsMapped("libQt6Svg"));
}

TEST(PicturesTest, ButtonGlyphsAreDistinctAndSharpAtLargerSizes) {
  const std::vector<Glyph> glyphs = {Glyph::NewPost,     Glyph::DeletePost, Glyph::OwnReply,
                                     Glyph::Viewed,      Glyph::Settings,   Glyph::CheckNow,
                                     Glyph::SaveSettings};
  std::vector<QImage> images;
  for (const Glyph glyph : glyphs) {
    const QIcon icon = ButtonGlyph(glyph);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    images.push_back(Pixels(icon, 16));
    EXPECT_GT(OpaquePixels(images.back()), 30);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    // Compares each pair once, 21 pairs for the seven glyphs. The opaque count above keeps a blank
    // picture from passing as a distinct one.
    for (size_t j = i + 1; j < images.size(); ++j) EXPECT_NE(images[i], images[j]) << i << " " << j;
  }
}

// A picture is painted at the size it is shown at, not scaled from a neighbouring one, and in
// the look of its state: a disabled button's glyph is grey.
TEST(PicturesTest, AGlyphIsPaintedAtTheSizeAskedAndGreyedWhenDisabled) {
  const QIcon icon = ButtonGlyph(Glyph::NewPost);
  const QImage odd = Pixels(icon, 22);
  ASSERT_EQ(odd.size(), QSize(22, 22));
  EXPECT_GT(OpaquePixels(odd), 22 * 22 / 4);

  const QImage normal = Pixels(icon, 16);
  const QImage disabled =
      icon.pixmap(16, 16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(disabled.size(), normal.size());
  // A glyph that is merely faded would also differ, so the colours are counted below as well.
  EXPECT_NE(disabled, normal);
  int colourful = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const QColor pixel = disabled.pixelColor(x, y);
      // Nearly clear pixels are skipped, as their colour hardly shows. Saturation runs from 0 for
      // grey to 255, and up to 60 passes as a slight cast: (100, 100, 80) has 51, while (100, 100,
      // 70) has about 76 and counts as colourful.
      if (pixel.alpha() > 128) colourful += pixel.hsvSaturation() > 60;
    }
  }
  EXPECT_EQ(colourful, 0) << "the disabled glyph keeps its colours";
}

}  // namespace
