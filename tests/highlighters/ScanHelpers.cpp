/*
 * Runs a highlighter over text and turns what it reports into token lists and printable strings
 * that tests can compare. ScanText feeds lines to ScanLine one after another, handing the range at
 * the end of each to the next, while Brief and FormatGolden render the results through the same
 * kind names and end ranges. The remaining helpers locate, read and split the data files.
 */
#include "tests/highlighters/ScanHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace scan_test {

TLineScan ScanLine(TCodeCustomHighlighter& hl, const std::string& line, int range,
                   int lineNumber) {
  if (range < 0) hl.ResetRange();
  else hl.SetRange(range);
  hl.SetLine(line, lineNumber);
  // The line ends at its first NUL, if it has one: "ab\0c" gives 2, although line.size() is 4.
  const int end = static_cast<int>(std::strlen(line.c_str()));
  // Every state change that gives an empty token moves the scan on, so a
  // line has at most a few tokens per character.
  const int limit = 4 * end + 8;
  TLineScan scan;
  int expectedPos = 0;
  while (!hl.GetEol()) {
    TToken t{hl.GetToken(), hl.GetTokenKind(), hl.GetTokenPos(), static_cast<int>(hl.GetRange())};
    // The position is tested first because compare throws when it starts past the end of the
    // string; expectedPos never exceeds end, so a token that passes the first test is in range.
    if (t.Pos != expectedPos || t.Pos + static_cast<int>(t.Text.size()) > end ||
        line.compare(static_cast<std::size_t>(t.Pos), t.Text.size(), t.Text) != 0) {
      ADD_FAILURE() << "token " << Quote(t.Text) << " at " << t.Pos << ", expected at "
                    << expectedPos << " in line " << Quote(line.substr(0, 200));
      break;
    }
    expectedPos = t.Pos + static_cast<int>(t.Text.size());
    scan.Tokens.push_back(std::move(t));
    // A three-character line has a limit of 20, so the 21st token stops a scanner that no longer
    // advances.
    if (static_cast<int>(scan.Tokens.size()) > limit) {
      ADD_FAILURE() << "no end of line after " << limit << " tokens in line "
                    << Quote(line.substr(0, 200));
      break;
    }
    hl.Next();
  }
  // Both breaks above leave the scanner before its end of line, so a line that already failed is
  // not reported again here.
  if (hl.GetEol() && hl.GetTokenPos() != end)
    ADD_FAILURE() << "end of line at " << hl.GetTokenPos() << " of " << end;
  scan.Range = hl.GetRange();
  return scan;
}

std::vector<TLineScan> ScanText(TCodeCustomHighlighter& hl, const std::vector<std::string>& lines) {
  std::vector<TLineScan> scans;
  // Negative, so that the first line starts from ResetRange.
  int range = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    scans.push_back(ScanLine(hl, lines[i], range, static_cast<int>(i)));
    range = scans.back().Range;
  }
  return scans;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that byte 0xE1 compares as 225 and prints as \xE1 instead of being sign-extended.
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

namespace {
std::string KindName(const TLanguage& lang, int kind) {
  if (kind >= 0 && kind < static_cast<int>(lang.KindNames.size()))
    return lang.KindNames[static_cast<std::size_t>(kind)];
  return "Kind" + std::to_string(kind);
}
}  // namespace

std::string Brief(const TLanguage& lang, const TLineScan& scan) {
  std::string out;
  for (const TToken& t : scan.Tokens) out += "[" + t.Text + "]" + KindName(lang, t.Kind) + " ";
  return out + "-> " + std::to_string(scan.Range);
}

std::string BriefScan(const TLanguage& lang, const std::string& line, int range) {
  auto hl = lang.Create();
  return Brief(lang, ScanLine(*hl, line, range));
}

std::string FormatGolden(const TLanguage& lang, const std::vector<std::string>& lines,
                         const std::vector<TLineScan>& scans) {
  std::ostringstream out;
  // scans needs at least one entry per line, in the same order.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out << (i + 1) << ": " << Quote(lines[i]) << "\n";
    for (const TToken& t : scans[i].Tokens)
      out << "   " << KindName(lang, t.Kind) << " " << Quote(t.Text) << "\n";
    out << "   -> " << scans[i].Range << "\n";
  }
  return out.str();
}

std::string DataDir() {
  const char* dir = std::getenv("VELLUMAR_TEST_DATA");
  return std::string(dir ? dir : "tests/data") + "/highlighters";
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps each CR for SplitLines to handle.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Only one CR goes: "a\r\r\n" gives "a\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace scan_test
