#pragma once
// Another program run from ours: started directly from an argument list
// (never through a shell) in a working folder, its standard input at end of
// file, its standard output and standard error together in one file in the
// order written, with the environment our program was started with
// (platform/core/StartEnvironment.h), and at the lowest priority when
// asked. A thread of its own waits for the program's end; the program can
// be killed, together with whatever it started, at any time.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/Types.h"

class TProcess {
public:
  TProcess() = default;
  // A program still running is killed and reaped.
  ~TProcess();
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // Starts Program (a path, not looked up on the search path) with Args in
  // the folder Dir (empty: ours). OutputFile is created or emptied and
  // receives both output streams; empty discards them. Idle starts the
  // program at the lowest priority. Answers false, with the reason in
  // Error(), when the file cannot be opened or the program cannot be
  // started (missing, not executable, a folder). A process starts once.
  bool Start(const AnsiString& Program, const std::vector<AnsiString>& Args, const AnsiString& Dir,
             const AnsiString& OutputFile, bool Idle = true);
  const AnsiString& Error() const { return error_; }

  bool Started() const { return pid_ > 0; }
  // True from a successful Start until the program ends.
  bool Running() const;
  // Waits up to Milliseconds (negative: without limit); answers whether
  // the program has ended.
  bool WaitFor(int Milliseconds);
  // Kills the program and every process of its group; it ends soon after.
  void Kill();
  bool Killed() const;
  // The exit status, or 128 + the signal's number for a program ended by a
  // signal; -1 while it runs or when it never started.
  int ExitCode() const;
  // Called once, on the waiting thread, when the program ends (at once,
  // on the calling thread, when it has ended already). Empty: no call.
  void SetOnEnded(std::function<void()> OnEnded);

private:
  void Watch();

  AnsiString error_;
  int pid_ = 0;
  mutable std::mutex lock_;
  std::condition_variable endedSignal_;
  bool ended_ = false;
  bool killed_ = false;
  int exitCode_ = -1;
  std::function<void()> onEnded_;
  std::thread watcher_;
};

// True when Program names a file that can be started: an existing file
// (not a folder) that we may execute.
bool FileIsExecutable(const AnsiString& Program);
