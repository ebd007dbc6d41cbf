// What the shell benchmarks share: a folder of entries as a shell list
// shows them.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace shellbench {

// Fills the folder <dir> with <n> entries: files of a few types, every 50th
// a folder. Does nothing when <dir> exists already (made by an earlier
// call); answers <dir>.
inline std::string FolderOfEntries(const std::string& dir, int n) {
  if (::mkdir(dir.c_str(), 0755) != 0) return dir;
  static const char* const kExt[] = {".php", ".html", ".css", ".js", ".txt"};
  for (int i = 0; i < n; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/entry%05d%s", i, i % 50 == 0 ? "" : kExt[i % 5]);
    const std::string p = dir + name;
    if (i % 50 == 0) {
      ::mkdir(p.c_str(), 0755);
    } else {
      int fd = ::open(p.c_str(), O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  return dir;
}

}  // namespace shellbench
