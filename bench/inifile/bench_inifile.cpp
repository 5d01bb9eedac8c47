// One read and one write of a large INI file whose lines hold little (blank lines, short keys),
// with the heap the operation needs beside its time: the counter HeapPerFileByte is the peak of
// the operation's extra heap divided by the file's size.

#include "counting_allocator.h"
#include "inifiles.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// An 8 MiB file of one kind of line, with the key every operation touches at its very end.
class LargeFile {
public:
  explicit LargeFile(const std::string& Line) {
    std::string Template = (std::filesystem::temp_directory_path() / "bench-ini-XXXXXX").string();
    if (!::mkdtemp(Template.data()))
      std::abort();
    Dir_ = Template;
    Path_ = Dir_ + "/big.ini";
    std::ofstream Out(Path_, std::ios::binary);
    const std::size_t Lines = (std::size_t{8} << 20) / Line.size();
    for (std::size_t I = 0; I < Lines; ++I)
      Out << Line;
    Out << "[Last]\r\nk=v\r\n";
    Out.close();
    Size_ = std::filesystem::file_size(Path_);
  }
  ~LargeFile() { std::filesystem::remove_all(Dir_); }
  const std::string& Path() const { return Path_; }
  double Size() const { return static_cast<double>(Size_); }

private:
  std::string Dir_;
  std::string Path_;
  std::uintmax_t Size_ = 0;
};

const char* const Lines[] = {"\r\n", "\n", "a=1\r\n"};

void BM_ReadLastKey(benchmark::State& State) {
  const LargeFile File(Lines[State.range(0)]);
  TIniFile Ini(File.Path());
  std::size_t Peak = 0;
  for (auto _ : State) {
    const HeapPeakScope Scope;
    benchmark::DoNotOptimize(Ini.ReadString("Last", "k", ""));
    Peak = std::max(Peak, Scope.ExtraPeak());
  }
  State.counters["HeapPerFileByte"] = static_cast<double>(Peak) / File.Size();
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(File.Size()));
}
BENCHMARK(BM_ReadLastKey)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WriteLastKey(benchmark::State& State) {
  const LargeFile File(Lines[State.range(0)]);
  TIniFile Ini(File.Path());
  std::size_t Peak = 0;
  int Value = 0;
  for (auto _ : State) {
    const HeapPeakScope Scope;
    Ini.WriteString("Last", "k", std::to_string(++Value % 10));
    Peak = std::max(Peak, Scope.ExtraPeak());
  }
  State.counters["HeapPerFileByte"] = static_cast<double>(Peak) / File.Size();
  State.SetBytesProcessed(State.iterations() * static_cast<std::int64_t>(File.Size()));
}
BENCHMARK(BM_WriteLastKey)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
