// The resident memory of this process and its peak, in KiB, as the kernel
// counts them (VmRSS and VmHWM of /proc/self/status).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace procstatus {

struct Memory {
  long rssKiB = 0;
  long peakKiB = 0;
};

inline Memory Read() {
  Memory m;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      if (std::strncmp(line, "VmRSS:", 6) == 0) m.rssKiB = std::atol(line + 6);
      if (std::strncmp(line, "VmHWM:", 6) == 0) m.peakKiB = std::atol(line + 6);
    }
    std::fclose(f);
  }
  return m;
}

}  // namespace procstatus
