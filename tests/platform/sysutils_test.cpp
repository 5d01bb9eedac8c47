/*
 * Checks the platform helpers against fixed inputs. Locale separators are reduced to one Latin-1
 * byte, and Format follows the framework's own printf-like rules. Latin-1 text converts to and
 * from QString byte for byte, name matching folds case only for A to Z, and times become ISO local
 * text under several TZ rules. Each test walks a table of cases and names the failing case in its
 * message.
 */
#include "qtstr.h"
#include "sysutils.h"

#include <QLocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

// Each locale's separators must come back as single chars; a separator with no single Latin-1 byte
// is expected as 0xA0, as the de_CH and ar_EG rows show.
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
    // The locale is passed in explicitly, so the result does not depend on the process's own
    // locale.
    const TFormatSettings S = FormatSettingsOf(QLocale(QString::fromLatin1(C.Locale)));
    EXPECT_EQ(S.DecimalSeparator, C.Decimal) << C.Locale;
    EXPECT_EQ(S.ThousandSeparator, C.Thousand) << C.Locale;
  }
}

TEST(Format, RawCountsAndOtherFieldsAsTheFrameworkFormatsThem) {
  struct Case {
    std::string Got, Want;
  } Cases[] = {
      // The 0 of "%08x" is part of the width: blanks, upper-case digits, 32 bits unsigned.
      {Format("%08x", {6699}), "    1A2B"},
      {Format("%08x", {0}), "       0"},
      {Format("%08x", {-1}), "FFFFFFFF"},
      {Format("%08x", {-200}), "FFFFFF38"},
      {Format("%08x", {INT32_MIN}), "80000000"},
      {Format("%x", {int64_t(-1)}), "FFFFFFFFFFFFFFFF"},
      {Format("%.8x", {255}), "000000FF"},
      {Format("%d", {-200}), "-200"},
      {Format("%5d|%-5d|", {42, 42}), "   42|42   |"},
      {Format("%.4d", {-7}), "-0007"},
      {Format("%d", {INT64_MIN}), "-9223372036854775808"},
      {Format("%u", {-1}), "4294967295"},
      {Format("%X", {171}), "AB"},
      {Format("Unable to write to %s", {std::string("/tmp/a.ini")}),
       "Unable to write to /tmp/a.ini"},
      {Format("%.3s|%6s", {"abcdef", "ab"}), "abc|    ab"},
      {Format("100%% %s", {""}), "100% "},
      {Format("no fields", {}), "no fields"},
  };
  for (const Case& C : Cases)
    EXPECT_EQ(C.Got, C.Want);
}

// Format throws EConvertError instead of printing anything when a field's type does not fit its
// argument's kind, when the arguments run out, or when a field has no type letter or an unknown
// one.
TEST(Format, FieldsThatDoNotFitTheirArgumentsAreRefused) {
  EXPECT_THROW(Format("%s", {12}), EConvertError);
  EXPECT_THROW(Format("%d", {"12"}), EConvertError);
  EXPECT_THROW(Format("%x", {"12"}), EConvertError);
  EXPECT_THROW(Format("%d %d", {12}), EConvertError); // too few arguments
  EXPECT_THROW(Format("%08", {12}), EConvertError);   // no type
  EXPECT_THROW(Format("%q", {12}), EConvertError);
}

// The text holds a NUL and high bytes, so its length is given explicitly; each byte must map to
// the QChar of the same code and back, which keeps all 6 characters.
TEST(Latin1Texts, CrossIntoQtAndBackByteForByte) {
  const std::string Bytes("a\0b\xA0\xE4\xFF", 6);
  const QString Q = ToQString(Bytes);
  EXPECT_EQ(Q.size(), 6);
  EXPECT_EQ(Q.at(3), QChar(0xA0));
  EXPECT_EQ(FromQString(Q), Bytes);
  EXPECT_EQ(FromQString(QString::fromUtf8("\xE2\x80\xAF")), "?"); // outside Latin-1
}

// Only ASCII letters are folded, so the Latin-1 letters 0xC4 and 0xE4 stay distinct. FindText
// gives the first match's index, and npos for an empty needle or one longer than the text.
// StartsText takes the prefix first and the whole text second.
TEST(NameTexts, CaseIsIgnoredForTheLettersAToZOnly) {
  EXPECT_TRUE(SameText("CBSwap", "cbswap"));
  EXPECT_FALSE(SameText("\xC4", "\xE4")); // Latin-1 letters compare exactly
  EXPECT_FALSE(SameText("Swap", "Swap "));
  struct Case {
    const char *Hay, *Needle;
    size_t At;
  } Cases[] = {{"CounterPhys", "phys", 7},
               {"CBSWAP", "swap", 2},
               {"SwapSwap", "Swap", 0},
               {"Counter1", "", std::string::npos},
               {"Phys", "CounterPhys", std::string::npos},
               {"\xC4x", "\xE4", std::string::npos}};
  for (const Case& C : Cases)
    EXPECT_EQ(FindText(C.Hay, C.Needle), C.At) << C.Hay << " / " << C.Needle;
  EXPECT_TRUE(StartsText("kcheckbox", "kCheckBox1"));
  EXPECT_TRUE(StartsText("", "x"));
  EXPECT_FALSE(StartsText("Counter", "Count"));
}

// Times as the exports and the logs write them: local time with milliseconds and the zone's
// offset at that moment, summer time included.
TEST(IsoLocalTime, GivesTheLocalTimeWithItsOffset) {
  // TZ is saved before the loop because each case overwrites it; afterwards it is restored, or
  // removed if it was unset, and tzset runs again so later tests see the original zone.
  const char* Old = std::getenv("TZ");
  const std::string Saved = Old ? Old : "";
  const struct {
    const char* Zone;
    int64_t Ms;
    const char* Text;
  } Cases[] = {
      {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1780311787250, "2026-06-01T14:03:07.250+03:00"},
      {"EET-2EEST,M3.5.0/3,M10.5.0/4", 1767225600000, "2026-01-01T02:00:00.000+02:00"},
      {"UTC0", 1780311787001, "2026-06-01T11:03:07.001+00:00"},
      {"<-0330>3:30", 1780311787999, "2026-06-01T07:33:07.999-03:30"},
      {"UTC0", -1, "1969-12-31T23:59:59.999+00:00"},
  };
  for (const auto& C : Cases) {
    ::setenv("TZ", C.Zone, 1);
    ::tzset();
    // Each case sets TZ and calls tzset first so the conversion uses that zone. The EET rule gives
    // +03:00 in summer and +02:00 in winter, and -1 ms lands on .999 of the previous second rather
    // than being rounded toward zero.
    EXPECT_EQ(IsoLocalTime(C.Ms), C.Text) << C.Zone;
  }
  if (Old)
    ::setenv("TZ", Saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}
