#include "sysutils.h"

#include <QLocale>

TFormatSettings& FormatSettings() {
  static TFormatSettings Settings;
  return Settings;
}

namespace {

// A grouping character outside Latin-1 (a narrow no-break space, for instance) becomes the
// no-break space 0xA0, which the number readers treat as a blank. A decimal separator outside
// Latin-1 becomes '.': made a blank it would vanish on reading and scale every value read back.
char ToLatin1Separator(const QString& S, char Fallback, char Outside) {
  if (S.isEmpty())
    return Fallback;
  if (S.size() != 1 || S.at(0).unicode() > 0xFF)
    return Outside;
  return static_cast<char>(S.at(0).unicode());
}

} // namespace

TFormatSettings FormatSettingsOf(const QLocale& Locale) {
  TFormatSettings S;
  S.DecimalSeparator = ToLatin1Separator(Locale.decimalPoint(), '.', '.');
  S.ThousandSeparator = ToLatin1Separator(Locale.groupSeparator(), ',', static_cast<char>(0xA0));
  return S;
}

void LoadRegionalSettings() {
  FormatSettings() = FormatSettingsOf(QLocale::system());
}
