#pragma once

#include "sysutils.h"

#include <QLocale>

#include <set>
#include <utility>
#include <vector>

// Every pair of decimal and thousand separators the regional settings can give: those of all
// the locales Qt knows, and a few that other versions of the locale data have used.
inline std::vector<TFormatSettings> RegionalSeparatorPairs() {
  std::set<std::pair<char, char>> Pairs = {{'.', '\''}, {',', '\''}, {',', ' '}, {'.', ' '}};
  for (const QLocale& L :
       QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
    const TFormatSettings S = FormatSettingsOf(L);
    Pairs.insert({S.DecimalSeparator, S.ThousandSeparator});
  }
  std::vector<TFormatSettings> Result;
  for (const auto& [Decimal, Thousand] : Pairs)
    Result.push_back({Decimal, Thousand});
  return Result;
}
