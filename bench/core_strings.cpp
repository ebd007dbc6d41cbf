// Loading a large text file into a string list, beside a plain read of the
// same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/core/Classes.h"

namespace {

const AnsiString& BigFile() {
  static const AnsiString name = [] {
    AnsiString path = "/tmp/vellumar-bench-strings.txt";
    std::string data;
    const char* lines[] = {"<?php", "  $total = $price * $count; // a comment",
                           "  echo \"<td class='x'>\" . htmlspecialchars($row['name']) . \"</td>\";",
                           "}", ""};
    while (data.size() < 32u * 1024 * 1024) {
      for (const char* l : lines) {
        data += l;
        data += "\r\n";
      }
    }
    WriteFileAtomic(path, data);
    return path;
  }();
  return name;
}

void BM_PlainRead(benchmark::State& state) {
  const AnsiString& f = BigFile();
  for (auto _ : state) {
    AnsiString data = ReadFileBytes(f);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(f));
}

void BM_StringListLoad(benchmark::State& state) {
  const AnsiString& f = BigFile();
  for (auto _ : state) {
    TStringList l;
    l.LoadFromFile(f);
    benchmark::DoNotOptimize(l.Count());
  }
  state.SetBytesProcessed(state.iterations() * FileSize(f));
}

// A list built a line at a time and read back, as settings and word lists
// are: a million lines, half of them longer than fit in a string itself.
void BM_StringListAddAndRead(benchmark::State& state) {
  const AnsiString shortLine = "key=value", longLine = "  $total = $price * $count; // a comment";
  for (auto _ : state) {
    TStringList l;
    for (int i = 0; i < 1000000; ++i) l.Add(i % 2 ? shortLine : longLine);
    std::size_t size = 0;
    for (int i = 0; i < l.Count(); ++i) size += l[i].size();
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * 1000000);
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListAddAndRead)->Unit(benchmark::kMillisecond);
