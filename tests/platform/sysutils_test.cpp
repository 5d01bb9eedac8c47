#include "sysutils.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(RegionalSettings, SeparatorsBecomeSingleLatin1Characters) {
  struct Case {
    const char* Locale;
    char Decimal, Thousand;
  } Cases[] = {
      {"C", '.', ','},
      {"en_US", '.', ','},
      {"de_DE", ',', '.'},
      {"fi_FI", ',', static_cast<char>(0xA0)}, // a no-break space of its own or a narrow one
      {"fr_FR", ',', static_cast<char>(0xA0)},
      {"de_CH", '.', static_cast<char>(0xA0)}, // a typographic apostrophe
      {"ar_EG", '.', static_cast<char>(0xA0)}, // Arabic separators are outside Latin-1
  };
  for (const Case& C : Cases) {
    const TFormatSettings S = FormatSettingsOf(QLocale(QString::fromLatin1(C.Locale)));
    EXPECT_EQ(S.DecimalSeparator, C.Decimal) << C.Locale;
    EXPECT_EQ(S.ThousandSeparator, C.Thousand) << C.Locale;
  }
}
