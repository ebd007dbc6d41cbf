// A plain Qt text window, the measure the program is held against: one
// text control filling a 700x500 window.
//   plain_text_window                     shows the window and runs
//   plain_text_window --open FILE N       shows it, reads FILE into the
//       control, moves to its end and types N characters there, then writes
//       one line to the descriptor named by VELLUMAR_BENCH_CHILD_FD: the nanoseconds from the read's start
//       to the painted text, VmRSS and VmHWM in KiB after it, and the
//       nanoseconds of each keystroke from the key event to the painted row.
//   plain_text_window --keys FILE N       shows it, reads FILE into the
//       control, then at its top and at its end types N keys (a character
//       and a Backspace by turns) and writes one line to that descriptor:
//       "T", the nanoseconds of each key at the top, "E", those at the end,
//       "C", the processor time of all the keys in nanoseconds and their
//       number.

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/core/ProcStatus.h"

namespace {

using Clock = std::chrono::steady_clock;

long long NanosSince(Clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count();
}

// The processor time of the process, all its threads.
long long CpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Posted events (the repaint among them) dispatched until none is left.
void RunUntilIdle() {
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QPlainTextEdit edit;
  edit.setWindowTitle("Plain");
  edit.setGeometry(180, 130, 700, 500);
  edit.setLineWrapMode(QPlainTextEdit::NoWrap);
  edit.show();
  const std::string mode = argc >= 4 ? argv[1] : "";
  if (!std::getenv("VELLUMAR_BENCH_CHILD_FD") || (mode != "--open" && mode != "--keys")) return app.exec();

  const int keys = std::atoi(argv[3]);
  const int fd = std::atoi(std::getenv("VELLUMAR_BENCH_CHILD_FD"));
  RunUntilIdle();

  const Clock::time_point t0 = Clock::now();
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) return 2;
  edit.setPlainText(QString::fromLatin1(file.readAll()));
  RunUntilIdle();
  const long long openNs = NanosSince(t0);
  const procstatus::Memory mem = procstatus::Read();

  if (mode == "--keys") {
    std::string line;
    long long cpuNs = 0;
    for (const auto where : {QTextCursor::Start, QTextCursor::End}) {
      edit.moveCursor(where);
      RunUntilIdle();
      line += where == QTextCursor::Start ? "T" : " E";
      for (int i = 0; i < keys; ++i) {
        const long long c0 = CpuNs();
        const Clock::time_point k0 = Clock::now();
        const int key = i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace;
        const QString text = i % 2 == 0 ? QStringLiteral("x") : QStringLiteral("\b");
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&edit, &release);
        RunUntilIdle();
        line += " " + std::to_string(NanosSince(k0));
        cpuNs += CpuNs() - c0;
      }
    }
    line += " C " + std::to_string(cpuNs) + " " + std::to_string(2 * keys) + "\n";
    return ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 3;
  }

  edit.moveCursor(QTextCursor::End);
  RunUntilIdle();
  std::string line = std::to_string(openNs) + " " + std::to_string(mem.rssKiB) + " " + std::to_string(mem.peakKiB);
  for (int i = 0; i < keys; ++i) {
    const Clock::time_point k0 = Clock::now();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(&edit, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, "x");
    QCoreApplication::sendEvent(&edit, &release);
    RunUntilIdle();
    line += " " + std::to_string(NanosSince(k0));
  }
  line += "\n";
  if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 3;
  return 0;
}
