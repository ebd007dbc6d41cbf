// Fuzz entry point of the FTP listing readers, built with libFuzzer (see
// tests/platform/CMakeLists.txt). Each input is a listing as a server might
// send it. Whatever it holds, no reader may throw or crash; every entry
// read has a name, a size that is not negative and a date that is a date;
// and the name, used again, gives back the server's bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/SysUtils.h"
#include "platform/net/FtpListing.h"

namespace {

[[noreturn]] void Fault(const char* what, const std::string& line) {
  std::fprintf(stderr, "FTP listing fuzz fault: %s in line \"%s\"\n", what, line.c_str());
  std::abort();
}

void Check(const TFtpFindData& d, const std::string& line, bool link) {
  if (d.cFileName.empty()) Fault("an empty name", line);
  if (d.nFileSize < 0) Fault("a negative size", line);
  if (!std::isfinite(d.ftLastWriteTime) || d.ftLastWriteTime < 0 || d.ftLastWriteTime > 2958466)
    Fault("a date that is no date", line);
  // The name's bytes are the line's last bytes (a link's name stands before
  // its arrow).
  const std::string wire = ToNativePath(d.cFileName);
  if (wire.size() > line.size()) Fault("a name longer than its line", line);
  if (link) {
    if (line.find(wire) == std::string::npos) Fault("a link's name not in its line", line);
  } else if (line.compare(line.size() - wire.size(), wire.size(), wire) != 0) {
    Fault("a name that is not the line's bytes", line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string body(reinterpret_cast<const char*>(Data), Size);
  for (const std::string& line : FtpListingLines(body)) {
    if (line.find('\n') != std::string::npos) Fault("a line break inside a line", line);
    TFtpFindData d;
    if (ParseFtpMlsdLine(line, d)) Check(d, line, false);
    if (ParseFtpListLine(line, d)) Check(d, line, line[0] == 'l');
  }
  return 0;
}
