/*
 * Builds the whole CSV text in memory, then hands it to WriteWhole; a non-empty reason from
 * WriteWhole becomes an Exception.
 */
#include "trendcsv.h"

#include "filewrite.h"
#include "sysutils.h"

#include <charconv>

namespace {

// Shortest text that reads back as the same double, '.' as the decimal point.
void AppendNumber(std::string& Out, double V) {
  char Buffer[32];
  // to_chars ignores the locale. If it fails, nothing is appended and the field is left empty.
  const auto [End, Error] = std::to_chars(Buffer, Buffer + sizeof Buffer, V);
  Out.append(Buffer, Error == std::errc() ? End : Buffer);
}

std::string CsvText(const TTrendBuffer& B, double Span, double End, const std::string& Start) {
  std::string Out = "seconds since " + Start + ",reading,speed,raw count\n";
  const std::size_t First = B.FirstIn(Span, End), Last = B.EndAt(End);
  for (std::size_t I = First; I < Last; ++I) {
    const TTrendSample& S = B.At(I);
    char Time[32];
    // Times are measured from the span's first sample with three decimals, so a sample 1.25 s
    // later reads "1.250". At(First) is reached only inside the loop, so an empty span never reads
    // it.
    const auto [TimeEnd, _] = std::to_chars(Time, Time + sizeof Time, S.Time - B.At(First).Time,
                                            std::chars_format::fixed, 3);
    Out.append(Time, TimeEnd).push_back(',');
    AppendNumber(Out, S.Reading);
    Out.push_back(',');
    AppendNumber(Out, S.Speed);
    Out.push_back(',');
    Out.append(std::to_string(S.Raw)).push_back('\n');
  }
  return Out;
}

} // namespace

void WriteTrendCsv(const std::string& Path, const TTrendBuffer& Buffer, double Span, double End,
                   const std::string& StartText) {
  const std::string Why = WriteWhole(Path, CsvText(Buffer, Span, End, StartText));
  if (!Why.empty())
    throw Exception("Unable to write to " + Path + ": " + Why);
}
