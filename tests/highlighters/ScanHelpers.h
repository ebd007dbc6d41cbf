#pragma once
// Test support for the language scanners: a description of each language,
// scanning lines into token lists, and the readable golden format
//
//   3: "  $number = 1234;"
//      Space "  "
//      Variable "$number"
//      ...
//      -> 0
//
// (line number and text, one token per line as kind name and text, then the
// range at the end of the line). Texts are quoted; a backslash, a double
// quote and every byte outside 32-126 are written as \\, \" and \xHH.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "editor/CodeEditHighlighter.h"

namespace scan_test {

// A language scanner as the tests see it (the list: tests/highlighters/Languages.h).
struct TLanguage {
  std::string Name;    // also the fixture folder under tests/data/highlighters
  std::string Extension;
  std::function<std::unique_ptr<TCodeCustomHighlighter>()> Create;
  std::vector<std::string> KindNames;  // by token kind
  int NullKind;
  // Token kinds no input produces (besides the end-of-line kind).
  std::set<int> NeverProduced;
  // Every range the scanner can be in after a token.
  std::set<int> Ranges;
  // Characters that matter to the language, for random texts.
  std::string Alphabet;
  // Constructs a line may leave open.
  std::vector<std::string> Openers;
};

struct TToken {
  std::string Text;
  int Kind = 0;
  int Pos = 0;
  int RangeAfter = 0;  // GetRange while the token is current
  bool operator==(const TToken&) const = default;
};

struct TLineScan {
  std::vector<TToken> Tokens;  // without the end-of-line token
  int Range = 0;
  bool operator==(const TLineScan&) const = default;
};

// Scans one line after SetRange(range) (ResetRange when range is negative).
// Checks on the way that the tokens follow each other without gap or
// overlap, that each lies inside the line and that GetToken agrees with the
// position; a line that does not end after a bounded number of tokens fails
// the current test.
TLineScan ScanLine(TCodeCustomHighlighter& hl, const std::string& line, int range,
                   int lineNumber = 0);
// Scans lines from the top.
std::vector<TLineScan> ScanText(TCodeCustomHighlighter& hl, const std::vector<std::string>& lines);

// "[text]Kind [text]Kind ... -> range" for a compact expectation.
std::string Brief(const TLanguage& lang, const TLineScan& scan);
// Scans one line of lang from range (negative: ResetRange) and answers Brief.
std::string BriefScan(const TLanguage& lang, const std::string& line, int range = -1);

std::string Quote(const std::string& text);
std::string FormatGolden(const TLanguage& lang, const std::vector<std::string>& lines,
                         const std::vector<TLineScan>& scans);

std::string DataDir();
std::string ReadFile(const std::string& path);
// Splits at LF; a CR before the LF is dropped; no empty last line for a
// final LF.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace scan_test
