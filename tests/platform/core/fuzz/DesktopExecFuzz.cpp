// Fuzz entry point of the desktop entries' Exec lines, built with libFuzzer
// (see tests/platform/CMakeLists.txt). Each input is a program's path (its
// bytes after a "/", NULs left out). The Exec value our entry is written
// with must stay on its line and read back, by the key file's and the Exec
// line's rules, to that path and " %F". The input is also read as an Exec
// value of someone else's, which may be refused but must not crash.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/XdgAssociations.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& path, const std::string& line) {
  std::fprintf(stderr, "Exec line fuzz fault: %s\npath: \"%s\"\nline: \"%s\"\n", what, path.c_str(), line.c_str());
  std::abort();
}

// A "%%" of an argument is one percent sign, as the field codes are read.
std::string Percents(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') ++i;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  std::vector<TDesktopExecArg> args;
  SplitDesktopExec(DesktopEntryString(bytes), args);

  std::string path = "/";
  for (char c : bytes)
    if (c != '\0') path += c;
  const std::string line = DesktopExecLine(FromNativePath(path));
  if (line.find_first_of("\r\n") != std::string::npos) Fault("a line break in the value", path, line);
  if (line.empty() || line[0] == ' ' || line[0] == '\t') Fault("a value that starts with a blank", path, line);
  if (!SplitDesktopExec(DesktopEntryString(line), args)) Fault("our line is refused", path, line);
  if (args.size() != 2) Fault("not two arguments", path, line);
  if (Percents(args[0].Text) != path) Fault("the program read back differs", path, line);
  if (args[1].Quoted || args[1].Text != "%F") Fault("the field code read back differs", path, line);
  return 0;
}
