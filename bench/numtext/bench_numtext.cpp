// FormatDesim and TextToFloatDef beside the C library's snprintf and strtod, on counter
// readings of the kind the panels show and the INI file stores.

#include "numtext.h"
#include "sysutils.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Texts holds the same eight numbers as text, in the same order, so the parse and format
// benchmarks work on matching readings.
constexpr std::array<double, 8> Values = {1234.56, -0.071439, 100000.0,   0.0001,
                                          12.5,    -3.75,     987654.321, 0.5};

constexpr std::array<const char*, 8> Texts = {"1234.56", "-0.071439", "100000",     "0.0001",
                                              "12.5",    "-3.75",     "987654.321", "0.5"};

// FormatSettings() is shared state. Setting '.' as the decimal separator here matches what
// snprintf and strtod use in the C locale, which BENCHMARK_MAIN leaves in place.
void UseDotComma() {
  FormatSettings().DecimalSeparator = '.';
  FormatSettings().ThousandSeparator = ',';
}

void BM_FormatDesim(benchmark::State& State) {
  UseDotComma();
  const int Desim = static_cast<int>(State.range(0));
  for (auto _ : State)
    for (const double V : Values)
      benchmark::DoNotOptimize(FormatDesim(Desim, V));
  // Counting items as iterations × 8 gives a per-value rate that compares directly with the
  // snprintf and strtod benchmarks.
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Values.size()));
}
BENCHMARK(BM_FormatDesim)->Arg(0)->Arg(2)->Arg(6)->Arg(-1);

void BM_SnprintfFixed(benchmark::State& State) {
  const int Decimals = static_cast<int>(State.range(0));
  char Buf[64];
  for (auto _ : State)
    for (const double V : Values) {
      // "%.*f" takes the decimals from Decimals, so Arg(2) formats 1234.56 as "1234.56" and Arg(0)
      // as "1235".
      std::snprintf(Buf, sizeof Buf, "%.*f", Decimals, V);
      benchmark::DoNotOptimize(Buf);
    }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Values.size()));
}
BENCHMARK(BM_SnprintfFixed)->Arg(0)->Arg(2)->Arg(6);

void BM_SnprintfGeneral(benchmark::State& State) {
  char Buf[64];
  for (auto _ : State)
    for (const double V : Values) {
      // %.15g prints at most 15 significant digits and drops trailing zeros: 100000.0 becomes
      // "100000".
      std::snprintf(Buf, sizeof Buf, "%.15g", V);
      benchmark::DoNotOptimize(Buf);
    }
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Values.size()));
}
BENCHMARK(BM_SnprintfGeneral);

void BM_TextToFloatDef(benchmark::State& State) {
  UseDotComma();
  // The texts are copied into strings before the timed loop, so no string is built while it is
  // measured.
  std::array<std::string, Texts.size()> Strings;
  for (std::size_t I = 0; I < Texts.size(); ++I)
    Strings[I] = Texts[I];
  for (auto _ : State)
    for (const std::string& S : Strings)
      benchmark::DoNotOptimize(TextToFloatDef(S, 0));
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Texts.size()));
}
BENCHMARK(BM_TextToFloatDef);

void BM_Strtod(benchmark::State& State) {
  for (auto _ : State)
    for (const char* S : Texts)
      benchmark::DoNotOptimize(std::strtod(S, nullptr));
  State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(Texts.size()));
}
BENCHMARK(BM_Strtod);

} // namespace

BENCHMARK_MAIN();
