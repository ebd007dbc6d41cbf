// What the benchmarks of the whole program share: a folder of the run's own,
// removed when the process ends, a big PHP file, and the main window made as
// the program's entry makes it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace appbench {

// The path is kept in storage of its own: an exit handler registered while
// a function-local static is being made runs after that static is gone.
inline char g_runFolder[128];

// "/tmp/vellumar-bench-<name>-<pid>/", made on the first call (whose name
// holds for the process) and removed at exit.
inline const std::string& RunFolder(const std::string& name) {
  static const std::string dir = [&] {
    const std::string d = "/tmp/vellumar-bench-" + name + "-" + std::to_string(::getpid()) + "/";
    std::snprintf(g_runFolder, sizeof g_runFolder, "%s", d.c_str());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_runFolder, ec);
    });
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// About 100 MB of PHP in CRLF lines, written to <path>.
inline void WriteBigPhp(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  const std::string chunk =
      "<?php\r\nfunction row_$i($items) { return array_sum($items) * 3.5; } // comment\r\n"
      "echo '<td>' . htmlspecialchars($value) . '</td>';\r\n?>\r\n";
  for (std::size_t written = 0; written < 100u * 1024 * 1024; written += chunk.size()) out << chunk;
}

// The run's folder (see RunFolder) with the program's data roots in it and
// settings that start with no new document; made on the first call.
inline const std::string& SettingsFolder(const std::string& name) {
  static const std::string dir = [&] {
    const std::string d = RunFolder(name);
    ForceDirectories(d + "prog");
    SetDataRootsForTesting(d + "prog/", d + "user/", d + "config/", true);
    TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", false);
    return d;
  }();
  return dir;
}

// The layer started once for the process.
inline void Start() {
  static bool started = false;
  if (!started) {
    Application->Initialize();
    SetCommandLine(0, nullptr);
    started = true;
  }
}

// The data module and the main window as the entry makes them, shown and
// painted.
inline TNoteForm* MakeMainWindow() {
  Data = new TData(nullptr);
  Data->AfterConstruction();
  auto* form = new TNoteForm(nullptr);
  form->AfterConstruction();
  form->Show();
  guitest::RunUntilIdle();
  return form;
}

// Closes and frees what MakeMainWindow made.
inline void FreeMainWindow(TNoteForm* form) {
  form->FormClose();
  delete form;
  delete Data;
  Data = nullptr;
}

}  // namespace appbench
