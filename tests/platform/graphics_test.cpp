/*
 * Tests check three mappings: framework colour values to Qt RGB colours, framework font heights to
 * Qt pixel sizes with bold and family kept, and the framework's dialog font name to an installed
 * family of Arial's widths.
 */
#include "graphics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <algorithm>

#include <gtest/gtest.h>

TEST(Colors, FrameworkColorsMapToRgb) {
  struct Case {
    TColor Color;
    QColor Rgb;
  } Cases[] = {{clRed, QColor(255, 0, 0)},        {clLime, QColor(0, 255, 0)},
               {clBlue, QColor(0, 0, 255)},       {8454143, QColor(255, 255, 128)},
               {16744576, QColor(128, 128, 255)}, {12615680, QColor(0, 128, 192)},
               {clBtnFace, QColor(240, 240, 240)}};
  // std::hex prints a failing colour value in hexadecimal.
  for (const Case& C : Cases)
    EXPECT_EQ(ColorToQColor(C.Color), C.Rgb) << std::hex << C.Color;
}

TEST(Fonts, HeightsBecomePixelSizes) {
  struct Case {
    int Height;
    int Pixels;
  } Cases[] = {{-11, 11}, {-29, 29}, {20, 16}, {10, 8}, {0, 11}};
  for (const Case& C : Cases) {
    TFont F;
    F.Name = "Arial";
    F.Height = C.Height;
    F.Style = fsBold;
    const QFont Q = F.ToQFont();
    EXPECT_EQ(Q.pixelSize(), C.Pixels) << C.Height;
    EXPECT_TRUE(Q.bold());
    EXPECT_EQ(Q.family(), "Arial");
  }
}

// Layouts made for the framework's dialog font fit where a font of Arial's widths stands in.
TEST(Fonts, DialogFontFindsAFontOfArialsWidths) {
  // Any of these families counts as having Arial's widths; with none installed the test skips,
  // since matching could only land elsewhere.
  const QStringList Narrow = {"Microsoft Sans Serif", "Arial", "Liberation Sans", "Arimo"};
  const QStringList Installed = QFontDatabase::families();
  if (std::none_of(Narrow.begin(), Narrow.end(),
                   [&](const QString& F) { return Installed.contains(F); }))
    GTEST_SKIP() << "no font of Arial's widths on this machine (fonts-liberation2)";
  for (const char* Name : {"MS Sans Serif", "Arial"}) {
    TFont F;
    F.Name = Name;
    // QFontInfo reports the family actually matched, not the one asked for.
    EXPECT_TRUE(Narrow.contains(QFontInfo(F.ToQFont()).family())) << Name;
  }
}
