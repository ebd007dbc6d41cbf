// Loading and saving a 100 MB source file through the editor's line store,
// beside a plain read and a plain write of the same bytes in the same run.
//
// Counters: rss_ratio is the resident memory the loaded list adds, divided
// by the file size.
//
// The cold variants run each load in a fresh process (this program started
// again), so the first touch of new memory is measured as a user meets it
// when a file is opened; reloading inside one process reuses warm memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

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

// ---------------------------------------------------------------------------
// Cold loads in a fresh process

const char* const kColdVariable = "VELLUMAR_BENCH_COLD";

// In the started process: one read or load of the file named after the
// colon, its time in nanoseconds on standard output, and nothing else.
[[maybe_unused]] const bool kColdChild = [] {
  const char* what = std::getenv(kColdVariable);
  if (!what) return false;
  const std::string arg(what);
  const std::string path = arg.substr(arg.find(':') + 1);
  const auto start = std::chrono::steady_clock::now();
  std::size_t bytes = 0;
  if (arg.rfind("read:", 0) == 0) {
    Bytes b = PlainRead(path);
    bytes = b.size;
  } else {
    TCodeEditStringList list;
    list.LoadFromFile(path);
    bytes = static_cast<std::size_t>(list.Count());
  }
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  std::printf("%lld %zu\n", static_cast<long long>(ns.count()), bytes);
  std::fflush(stdout);
  std::_Exit(bytes > 0 ? 0 : 1);
}();

// Starts this program again for one cold operation; answers its seconds.
double ColdRun(const char* what) {
  const std::string env = std::string(kColdVariable) + "=" + what + ":" + SourceFile();
  int out[2];
  if (::pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  char* envp[] = {const_cast<char*>(env.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, self, &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return -1;
  }
  char buf[128] = {};
  std::size_t got = 0;
  while (got + 1 < sizeof buf) {
    const ssize_t n = ::read(out[0], buf + got, sizeof buf - 1 - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long long ns = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(buf, "%lld", &ns) != 1) return -1;
  return static_cast<double>(ns) * 1e-9;
}

void ColdBenchmark(benchmark::State& state, const char* what) {
  for (auto _ : state) {
    const double seconds = ColdRun(what);
    if (seconds < 0) {
      state.SkipWithError("the cold process failed");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kFileSize));
}

void BM_ColdPlainRead(benchmark::State& state) { ColdBenchmark(state, "read"); }
void BM_ColdBufferLoad(benchmark::State& state) { ColdBenchmark(state, "load"); }

}  // namespace

// Cold first, one after the other in the same run, so that the page cache
// and the machine are the same for both.
BENCHMARK(BM_ColdPlainRead)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_ColdBufferLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferLoad)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSave)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSaveEdited)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_BufferSaveToStream)->Unit(benchmark::kMillisecond)->MinTime(2);
