// The program as a person meets it, each figure beside the same work done by
// a plain Qt text window (platform/gui/bench/plain_text_window.cpp) and a plain read:
// - a cold start of the real program to its first painted window (a new
//   process each time; a probe preloaded into it reports the first paint
//   and the resident memory then, rss_MiB), on Qt's offscreen platform and,
//   when DISPLAY is set, on the X server; and the resident memory of the
//   program left idle three seconds after that (rss_idle_MiB); and the
//   same start paired with the plain window's, start by start, the median
//   of their ratios (BM_ColdStartPaired: ratio);
// - a 100 MB PHP file opened through File > Open (the menu's action, the
//   open dialog answered with the file's path), in a fresh process, with its resident
//   memory after it (VmRSS, and VmHWM for the peak);
// - keystrokes at the end of that file: the time from the key event to the
//   painted row.
// The opening is the measured time of each iteration; the memory and the
// keystrokes are counters (key_us the median keystroke, key_max_us the
// slowest).
// - a key typed into the program at the top and at the end of that file
//   (3.2 million lines), a character and a Backspace by turns, from the key
//   event to the painted row, beside the same keys in the plain window: the
//   measured time is the median key (key_top_us and key_end_us the medians
//   at each place), and the processor time of a key in the process, all its
//   threads (key_cpu_us). The plain window is given a tenth of the lines:
//   its control lays out every line when the text is set (minutes for the
//   whole file), and its key costs the same at either size.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/DocPage.h"
#include "app/NoteForm.h"
#include "bench/AppBench.h"
#include "platform/core/ProcStatus.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/DialogActions.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WebBrowser.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kKeystrokes = 20;
// Keys at each place of the keys' benchmark.
constexpr int kKeyRounds = 40;

long long ClockNs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
long long MonotonicNs() { return ClockNs(CLOCK_MONOTONIC); }
// The processor time of the process, all its threads.
long long CpuNs() { return ClockNs(CLOCK_PROCESS_CPUTIME_ID); }

// The folder of the runs (settings, data, the big file), removed at exit.
const std::string& Folder() {
  static const std::string dir = [] {
    const std::string d = appbench::RunFolder("e2e");
    for (const char* sub : {"big", "home", "config", "data", "runtime"}) fs::create_directories(d + sub);
    ::chmod((d + "runtime").c_str(), 0700);
    return d;
  }();
  return dir;
}

// About 100 MB of PHP, alone in its folder (the open dialog lists it).
const std::string& BigFile() {
  static const std::string name = [] {
    const std::string n = Folder() + "big/big.php";
    appbench::WriteBigPhp(n);
    return n;
  }();
  return name;
}

std::string BenchDir() { return fs::read_symlink("/proc/self/exe").parent_path().string() + "/"; }
std::string ProgramPath() { return BenchDir() + "../app/vellumar"; }
std::string PlainPath() { return BenchDir() + "qt/plain_text_window"; }
std::string ProbePath() { return BenchDir() + "qt/libfirst_paint_probe.so"; }

// The last lines a child wrote to its log.
std::string ChildLog() {
  std::ifstream in(Folder() + "child.log");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return all.size() > 400 ? all.substr(all.size() - 400) : all;
}

// A child process started with `args` and this environment plus `extra`
// (NAME=value, replacing), whose descriptor `fd` (the write end of a pipe)
// is read to its end. Returns what it wrote; empty when it failed or took
// over two minutes (it is killed then).
std::string RunChild(const std::vector<std::string>& args, std::vector<std::string> extra, bool quietOutput) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  extra.push_back("VELLUMAR_FIRST_PAINT_FD=" + std::to_string(pipeFds[1]));
  extra.push_back("VELLUMAR_BENCH_CHILD_FD=" + std::to_string(pipeFds[1]));
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    const std::string key = s.substr(0, s.find('=') + 1);
    if (std::none_of(extra.begin(), extra.end(), [&](const std::string& x) { return x.rfind(key, 0) == 0; }))
      env.push_back(s);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    if (quietOutput) {
      // The child's own messages go to a log, shown when it fails.
      const int log = ::open((Folder() + "child.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(log, 1);
      ::dup2(log, 2);
    }
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  ::close(pipeFds[1]);
  std::string out;
  const auto deadline = Clock::now() + std::chrono::minutes(2);
  char buf[4096];
  for (;;) {
    pollfd p{pipeFds[0], POLLIN, 0};
    const int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0 || ::poll(&p, 1, left) <= 0) {
      ::kill(pid, SIGKILL);
      out.clear();
      break;
    }
    const ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return out;
}

// Settings, data and the instance lock of a started program in our folder:
// every start is a first start with no settings file.
std::vector<std::string> ChildEnvironment(const std::string& platform) {
  const std::string& d = Folder();
  return {"QT_QPA_PLATFORM=" + platform, "HOME=" + d + "home", "XDG_CONFIG_HOME=" + d + "config",
          "XDG_DATA_HOME=" + d + "data", "XDG_RUNTIME_DIR=" + d + "runtime"};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One start of `program` to its first painted window with no settings
// file: the milliseconds, and its VmRSS then and (with idleMs, the program
// running on that long) after, in MiB. False when it painted nothing.
bool StartOnce(const std::string& program, const std::vector<std::string>& env, double& ms, double& rssMiB,
               double& idleMiB) {
  std::error_code ec;
  fs::remove_all(Folder() + "config", ec);
  fs::create_directories(Folder() + "config");
  const long long t0 = MonotonicNs();
  const std::string painted = RunChild({program}, env, true);
  if (painted.empty()) return false;
  std::istringstream line(painted);
  long long at = 0, rssKiB = 0, idleKiB = 0;
  line >> at >> rssKiB >> idleKiB;
  ms = static_cast<double>(at - t0) / 1e6;
  rssMiB = static_cast<double>(rssKiB) / 1024.0;
  idleMiB = static_cast<double>(idleKiB) / 1024.0;
  return true;
}

std::vector<std::string> StartEnvironment(const std::string& platform, int idleMs) {
  std::vector<std::string> env = ChildEnvironment(platform);
  env.push_back("LD_PRELOAD=" + ProbePath());
  if (idleMs > 0) env.push_back("VELLUMAR_IDLE_MS=" + std::to_string(idleMs));
  return env;
}

// With idleMs, the program runs on that long after its first paint and
// the resident memory then is counted too (rss_idle_MiB).
void ColdStart(benchmark::State& state, const std::string& program, const std::string& platform, int idleMs = 0) {
  const std::vector<std::string> env = StartEnvironment(platform, idleMs);
  std::vector<double> rss, idle;
  for (auto _ : state) {
    double ms = 0, rssMiB = 0, idleMiB = 0;
    if (!StartOnce(program, env, ms, rssMiB, idleMiB)) {
      state.SkipWithError(("the program painted no window: " + ChildLog()).c_str());
      return;
    }
    state.SetIterationTime(ms / 1e3);
    rss.push_back(rssMiB);
    idle.push_back(idleMiB);
  }
  state.counters["rss_MiB"] = Median(rss);
  if (idleMs > 0) state.counters["rss_idle_MiB"] = Median(idle);
}

// The program's start and the plain window's by turns, each pair back to
// back (which goes first alternates): on a machine whose speed drifts, the
// ratio of each pair is the figure the drift touches least. The time is the
// program's; ratio is the median of the pairs' ratios.
void ColdStartPaired(benchmark::State& state, const std::string& platform) {
  const std::vector<std::string> env = StartEnvironment(platform, 0);
  std::vector<double> ours, plains, ratios;
  for (auto _ : state) {
    double program = 0, plain = 0, rss = 0, idle = 0;
    const bool programFirst = ours.size() % 2 == 0;
    bool painted = true;
    for (int turn = 0; turn < 2 && painted; ++turn) {
      if ((turn == 0) == programFirst) painted = StartOnce(ProgramPath(), env, program, rss, idle);
      else painted = StartOnce(PlainPath(), env, plain, rss, idle);
    }
    if (!painted) {
      state.SkipWithError(("a start painted no window: " + ChildLog()).c_str());
      return;
    }
    state.SetIterationTime(program / 1e3);
    ours.push_back(program);
    plains.push_back(plain);
    ratios.push_back(program / plain);
  }
  state.counters["program_ms"] = Median(ours);
  state.counters["plain_ms"] = Median(plains);
  state.counters["ratio"] = Median(ratios);
}

// One line of figures from a child: the opening in ns, VmRSS and VmHWM in
// KiB, then each keystroke in ns.
void OpenAndType(benchmark::State& state, const std::vector<std::string>& args, const std::string& platform) {
  const std::vector<std::string> env = ChildEnvironment(platform);
  BigFile();
  double rss = 0, peak = 0;
  std::vector<double> keys;
  for (auto _ : state) {
    std::istringstream line(RunChild(args, env, true));
    long long openNs = 0, rssKiB = 0, peakKiB = 0;
    if (!(line >> openNs >> rssKiB >> peakKiB)) {
      state.SkipWithError(("the child reported nothing: " + ChildLog()).c_str());
      return;
    }
    for (long long k; line >> k;) keys.push_back(static_cast<double>(k) / 1000.0);
    state.SetIterationTime(static_cast<double>(openNs) / 1e9);
    rss += static_cast<double>(rssKiB) / 1024.0;
    peak += static_cast<double>(peakKiB) / 1024.0;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["rss_MiB"] = rss / n;
  state.counters["hwm_MiB"] = peak / n;
  if (!keys.empty()) {
    std::sort(keys.begin(), keys.end());
    state.counters["key_us"] = keys[keys.size() / 2];
    state.counters["key_max_us"] = keys.back();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(BigFile())));
}

// The same lines as BigFile, about 10 MB of them: the plain window's text
// for its keys.
const std::string& TenthFile() {
  static const std::string name = [] {
    const std::string n = Folder() + "tenth.php";
    std::ifstream in(BigFile(), std::ios::binary);
    std::string bytes(10u * 1024 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(bytes.rfind("\r\n") + 2);
    std::ofstream(n, std::ios::binary) << bytes;
    return n;
  }();
  return name;
}

// The child writes "T" and the top's keys in ns, then "E" and the end's,
// then "C", the processor time of all the keys in ns and their number.
void KeysAtTopAndEnd(benchmark::State& state, const std::vector<std::string>& args, const std::string& platform) {
  const std::vector<std::string> env = ChildEnvironment(platform);
  std::vector<double> top, end;
  double cpuNs = 0, cpuKeys = 0;
  for (auto _ : state) {
    std::istringstream line(RunChild(args, env, true));
    std::vector<double> mine;
    std::vector<double>* into = nullptr;
    for (std::string word; line >> word;) {
      if (word == "T") into = &top;
      else if (word == "E") into = &end;
      else if (word == "C") {
        double ns = 0, keys = 0;
        line >> ns >> keys;
        cpuNs += ns;
        cpuKeys += keys;
        into = nullptr;
      } else if (into) {
        into->push_back(std::atof(word.c_str()) / 1000.0);
        mine.push_back(into->back());
      }
    }
    if (mine.empty()) {
      state.SkipWithError(("the child reported nothing: " + ChildLog()).c_str());
      return;
    }
    state.SetIterationTime(Median(mine) / 1e6);
  }
  state.counters["key_top_us"] = Median(top);
  state.counters["key_end_us"] = Median(end);
  if (cpuKeys > 0) state.counters["key_cpu_us"] = cpuNs / cpuKeys / 1000.0;
  std::vector<double> all = top;
  all.insert(all.end(), end.begin(), end.end());
  state.counters["key_max_us"] = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
}

void PlainCat(benchmark::State& state) {
  const std::string& name = BigFile();
  for (auto _ : state) RunChild({"/bin/sh", "-c", "exec cat \"$0\" >/dev/null", name}, {}, false);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(name)));
}

void PlainReadIntoMemory(benchmark::State& state) {
  const std::string& name = BigFile();
  for (auto _ : state) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    std::string bytes(static_cast<std::size_t>(fs::file_size(name)), '\0');
    std::size_t at = 0;
    for (ssize_t n; at < bytes.size() && (n = ::read(fd, bytes.data() + at, bytes.size() - at)) > 0;)
      at += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(name)));
}

// The child side of the program's opening: the data module and the main
// window made as the program's entry makes them, the file chosen through
// the File menu's open action and the open dialog, then the keystrokes at
// its end. Writes its line to VELLUMAR_BENCH_CHILD_FD and ends without
// tearing down.
void ChildOpenAndType(benchmark::State& state) {
  const int fd = std::atoi(std::getenv("VELLUMAR_BENCH_CHILD_FD"));
  const std::string file = std::getenv("VELLUMAR_BENCH_FILE");
  const char* home = std::getenv("HOME");
  const std::string base = fs::path(home).parent_path().string() + "/";
  SetDataRootsForTesting(BenchDir() + "../app/", base + "data/", base + "config/", false);
  UseWebEngine();
  appbench::Start();
  TNoteForm* form = appbench::MakeMainWindow();

  const Clock::time_point t0 = Clock::now();
  guitest::AnswerFileDialog(file);
  // What the menu item and Ctrl+O run.
  form->FileOpen1->Execute();
  guitest::RunUntilIdle();
  const long long openNs = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
  if (!CurrentPage || CurrentPage->FileName != file) _exit(2);
  const procstatus::Memory mem = procstatus::Read();

  guitest::Key(form->Handle(), VK_END, guitest::Ctrl);
  guitest::RunUntilIdle();
  std::string line = std::to_string(openNs) + " " + std::to_string(mem.rssKiB) + " " + std::to_string(mem.peakKiB);
  // VELLUMAR_BENCH_KEYS: another number of keystrokes (to profile them).
  const char* keys = std::getenv("VELLUMAR_BENCH_KEYS");
  const int keystrokes = keys && *keys ? std::atoi(keys) : kKeystrokes;
  for (int i = 0; i < keystrokes; ++i) {
    const Clock::time_point k0 = Clock::now();
    guitest::Char(form->Handle(), 'x');
    guitest::RunUntilIdle();
    line += " " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - k0).count());
  }
  line += "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  for (auto _ : state) {
  }
  _exit(written ? 0 : 3);
}

// The child side of the keys: the main window made as the program's entry
// makes it, the file opened into a tab, then at its top and at its end a
// character and a Backspace by turns. Writes its line to
// VELLUMAR_BENCH_CHILD_FD and ends without tearing down.
void ChildKeys(benchmark::State& state) {
  const int fd = std::atoi(std::getenv("VELLUMAR_BENCH_CHILD_FD"));
  const std::string file = std::getenv("VELLUMAR_BENCH_FILE");
  const std::string base = fs::path(std::getenv("HOME")).parent_path().string() + "/";
  SetDataRootsForTesting(BenchDir() + "../app/", base + "data/", base + "config/", false);
  UseWebEngine();
  appbench::Start();
  TNoteForm* form = appbench::MakeMainWindow();
  if (!form->OpenDocument(file)) _exit(2);
  guitest::RunUntilIdle();
  const char* keys = std::getenv("VELLUMAR_BENCH_KEYS");
  const int keystrokes = keys && *keys ? std::atoi(keys) : kKeyRounds;
  std::string line;
  long long cpuNs = 0;
  for (const Word where : {VK_HOME, VK_END}) {
    guitest::Key(form->Handle(), where, guitest::Ctrl);
    guitest::RunUntilIdle();
    line += where == VK_HOME ? "T" : " E";
    for (int i = 0; i < keystrokes; ++i) {
      const long long c0 = CpuNs();
      const Clock::time_point k0 = Clock::now();
      if (i % 2 == 0) guitest::Char(form->Handle(), 'x');
      else guitest::Key(form->Handle(), VK_BACK);
      guitest::RunUntilIdle();
      line += " " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - k0).count());
      cpuNs += CpuNs() - c0;
    }
  }
  line += " C " + std::to_string(cpuNs) + " " + std::to_string(2 * keystrokes) + "\n";
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  for (auto _ : state) {
  }
  _exit(written ? 0 : 3);
}

// Runs `figure` on this benchmark started again as the child `child`, which
// works on the big file.
template <typename Figure>
void InProgram(benchmark::State& state, const char* child, const std::string& platform, Figure figure) {
  ::setenv("VELLUMAR_BENCH_FILE", BigFile().c_str(), 1);
  figure(state, {fs::read_symlink("/proc/self/exe").string(), std::string("--benchmark_filter=^") + child}, platform);
  ::unsetenv("VELLUMAR_BENCH_FILE");
}

[[maybe_unused]] const bool kRegistered = [] {
  if (std::getenv("VELLUMAR_BENCH_CHILD_FD") && std::getenv("VELLUMAR_BENCH_FILE")) {
    benchmark::RegisterBenchmark("ChildOpenAndType", ChildOpenAndType)->Iterations(1);
    benchmark::RegisterBenchmark("ChildKeys", ChildKeys)->Iterations(1);
    return true;
  }
  std::vector<std::string> platforms = {"offscreen"};
  if (const char* display = std::getenv("DISPLAY"); display && *display) platforms.push_back("xcb");
  // Each figure of the program beside the plain window's, by turns on
  // each platform, so that a change of the machine's load falls on both.
  using Figure = std::function<void(benchmark::State&, const std::string&)>;
  auto beside = [&](const std::string& name, benchmark::TimeUnit unit, int iterations, const Figure& program,
                    const Figure& plain) {
    for (const std::string& p : platforms)
      for (const auto& [who, figure] : {std::pair{"vellumar", program}, std::pair{"plain_qt", plain}})
        benchmark::RegisterBenchmark((name + "/" + who + "/" + p).c_str(),
                                     [p, figure = figure](benchmark::State& s) { figure(s, p); })
            ->UseManualTime()->Unit(unit)->Iterations(iterations);
  };
  beside("BM_ColdStart", benchmark::kMillisecond, 8,
         [](benchmark::State& s, const std::string& p) { ColdStart(s, ProgramPath(), p); },
         [](benchmark::State& s, const std::string& p) { ColdStart(s, PlainPath(), p); });
  for (const std::string& p : platforms)
    benchmark::RegisterBenchmark(("BM_ColdStartPaired/" + p).c_str(),
                                 [p](benchmark::State& s) { ColdStartPaired(s, p); })
        ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(16);
  // The memory of a started program left idle: three seconds after its
  // first paint, its start finished.
  constexpr int kIdleMs = 3000;
  beside("BM_IdleMemory", benchmark::kMillisecond, 3,
         [](benchmark::State& s, const std::string& p) { ColdStart(s, ProgramPath(), p, kIdleMs); },
         [](benchmark::State& s, const std::string& p) { ColdStart(s, PlainPath(), p, kIdleMs); });
  beside("BM_Open100MB", benchmark::kMillisecond, 3,
         [](benchmark::State& s, const std::string& p) { InProgram(s, "ChildOpenAndType", p, OpenAndType); },
         [](benchmark::State& s, const std::string& p) {
           OpenAndType(s, {PlainPath(), "--open", BigFile(), std::to_string(kKeystrokes)}, p);
         });
  beside("BM_Key3MLines", benchmark::kMicrosecond, 3,
         [](benchmark::State& s, const std::string& p) { InProgram(s, "ChildKeys", p, KeysAtTopAndEnd); },
         [](benchmark::State& s, const std::string& p) {
           KeysAtTopAndEnd(s, {PlainPath(), "--keys", TenthFile(), std::to_string(kKeyRounds)}, p);
         });
  benchmark::RegisterBenchmark("BM_Read100MB/cat_to_dev_null", PlainCat)
      ->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);
  benchmark::RegisterBenchmark("BM_Read100MB/read_into_memory", PlainReadIntoMemory)
      ->Unit(benchmark::kMillisecond)->Iterations(5);
  return true;
}();

}  // namespace
