// Loading and saving a 100 MB source file through the editor's line store,
// beside a plain read and a plain write of the same bytes in the same run.
//
// Counters: rss_ratio is the resident memory the loaded list adds, divided
// by the file size.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "editor/CodeEditTextBuffer.h"
#include "platform/core/SysUtils.h"

namespace {

constexpr std::size_t kFileSize = 100u * 1024 * 1024;
const char* const kSource = "/tmp/vellumar-bench-editor-buffer.txt";
const char* const kTarget = "/tmp/vellumar-bench-editor-buffer-out.txt";

// Lines of the kind a PHP and HTML project holds, with tab and blank
// indentation, empty lines and long lines.
const std::string& SourceFile() {
  static const std::string name = [] {
    const char* lines[] = {
        "<?php",
        "/**",
        " * Returns the rows of the current page, already escaped for output.",
        " */",
        "function page_rows($db, $page, $perPage = 20)",
        "{",
        "\t$offset = ($page - 1) * $perPage;",
        "\t$sql = \"SELECT id, name, price FROM goods ORDER BY name LIMIT $offset, $perPage\";",
        "\t$result = mysql_query($sql, $db) or die(mysql_error());",
        "\twhile ($row = mysql_fetch_assoc($result)) {",
        "\t\t$rows[] = array_map('htmlspecialchars', $row);",
        "\t}",
        "\treturn $rows;",
        "}",
        "",
        "?>",
        "<table class=\"goods\" cellpadding=\"2\" cellspacing=\"0\">",
        "    <tr><th>Name</th><th>Price</th></tr>",
        "    <?php foreach (page_rows($db, $page) as $row): ?>",
        "    <tr><td><?= $row['name'] ?></td><td align=\"right\"><?= number_format($row['price'], 2) ?></td></tr>",
        "    <?php endforeach; ?>",
        "</table>",
        "",
        "<script type=\"text/javascript\">",
        "  function toggle(id) { var e = document.getElementById(id); e.style.display = e.style.display == 'none' ? '' : 'none'; }",
        "</script>",
    };
    std::mt19937 rng(7);
    std::string data;
    data.reserve(kFileSize + 256);
    while (data.size() < kFileSize) {
      const char* l = lines[rng() % std::size(lines)];
      data += l;
      data += "\r\n";
    }
    WriteFileAtomic(kSource, data);
    return std::string(kSource);
  }();
  return name;
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE);
}

struct Bytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
};

Bytes PlainRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw Exception("open failed");
  Bytes b;
  b.size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  ::lseek(fd, 0, SEEK_SET);
  b.data = std::make_unique_for_overwrite<char[]>(b.size);
  std::size_t done = 0;
  while (done < b.size) {
    const ssize_t n = ::read(fd, b.data.get() + done, b.size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return b;
}

void PlainWrite(const std::string& path, const Bytes& data, bool durable) {
  const std::string temp = path + ".tmp";
  const int fd = ::open((durable ? temp : path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw Exception("open failed");
  std::size_t done = 0;
  while (done < data.size) {
    const ssize_t n = ::write(fd, data.data.get() + done, data.size - done);
    if (n <= 0) throw Exception("write failed");
    done += static_cast<std::size_t>(n);
  }
  if (durable && ::fsync(fd) != 0) throw Exception("fsync failed");
  ::close(fd);
  if (durable && ::rename(temp.c_str(), path.c_str()) != 0) throw Exception("rename failed");
}

void BM_PlainRead(benchmark::State& state) {
  const std::string& f = SourceFile();
  for (auto _ : state) {
    Bytes data = PlainRead(f);
    benchmark::DoNotOptimize(data.data.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void BM_BufferLoad(benchmark::State& state) {
  const std::string& f = SourceFile();
  double ratio = 0;
  int lines = 0;
  for (auto _ : state) {
    auto list = std::make_unique<TCodeEditStringList>();
    const long before = ResidentBytes();
    list->LoadFromFile(f);
    const long after = ResidentBytes();
    ratio = std::max(ratio, static_cast<double>(after - before) / static_cast<double>(FileSize(f)));
    lines = list->Count();
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
  state.counters["rss_ratio"] = ratio;
  state.counters["lines"] = lines;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

// A plain write of the same bytes: straight into the file, and the durable
// way our saves go (temporary file, sync, rename).
void BM_PlainWrite(benchmark::State& state) {
  const Bytes data = PlainRead(SourceFile());
  const bool durable = state.range(0) != 0;
  for (auto _ : state) PlainWrite(kTarget, data, durable);
  state.SetLabel(durable ? "temp+fsync+rename" : "in place");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size));
}

void BM_BufferSave(benchmark::State& state) {
  TCodeEditStringList list;
  list.LoadFromFile(SourceFile());
  for (auto _ : state) list.SaveToFile(kTarget);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

// The same text after every line was replaced: no line is written from the
// loaded block any more, each goes through the line writer.
void BM_BufferSaveEdited(benchmark::State& state) {
  TCodeEditStringList list;
  list.LoadFromFile(SourceFile());
  for (int i = 0; i < list.Count(); ++i) list.SetStrings(i, list[i]);
  for (auto _ : state) list.SaveToFile(kTarget);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

// A stream that only counts what it is given.
class CountingStream : public TStream {
public:
  int Read(void*, int) override { return 0; }
  int Write(const void* Buffer, int Count) override {
    benchmark::DoNotOptimize(Buffer);
    size_ += Count;
    return Count;
  }
  Int64 Seek(Int64, TSeekOrigin) override { return size_; }
  Int64 size_ = 0;
};

// Saving to a stream builds the whole text in one block and writes it once.
void BM_BufferSaveToStream(benchmark::State& state) {
  TCodeEditStringList list;
  list.LoadFromFile(SourceFile());
  for (auto _ : state) {
    CountingStream s;
    list.SaveToStream(s);
    benchmark::DoNotOptimize(s.size_);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

}  // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSaveEdited)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSaveToStream)->Unit(benchmark::kMillisecond)->MinTime(2);
