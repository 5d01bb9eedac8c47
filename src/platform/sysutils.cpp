#include "sysutils.h"

#include <QLocale>

TFormatSettings& FormatSettings() {
  static TFormatSettings Settings;
  return Settings;
}

namespace {

// A separator outside Latin-1 (a narrow no-break space, for instance) becomes the no-break
// space 0xA0, which the number readers treat as a blank.
char ToLatin1Separator(const QString& S, char Fallback) {
  if (S.isEmpty())
    return Fallback;
  if (S.size() != 1 || S.at(0).unicode() > 0xFF)
    return static_cast<char>(0xA0);
  return static_cast<char>(S.at(0).unicode());
}

} // namespace

void LoadRegionalSettings() {
  const QLocale Locale = QLocale::system();
  TFormatSettings& S = FormatSettings();
  S.DecimalSeparator = ToLatin1Separator(Locale.decimalPoint(), '.');
  S.ThousandSeparator = ToLatin1Separator(Locale.groupSeparator(), ',');
}
