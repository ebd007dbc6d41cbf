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

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringListLoad)->Unit(benchmark::kMillisecond);
