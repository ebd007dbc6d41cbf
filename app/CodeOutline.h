#pragma once
// The outline of a script: the includes, functions, variables and classes
// found in its text, each with the 1-based position of its keyword, and the
// comment ranges whose hits are left out. Names are taken from the text in
// lower case, so a function declared with capitals is listed under its
// lower-case name. A name ends at the end of its line and after kNameMax
// characters; a variable's name also ends at the next "$", and a "$" with
// no name after it lists nothing, so the outline of any text costs time and memory in
// proportion to it.

#include <utility>
#include <vector>

#include "platform/core/Types.h"

struct TOutlineEntry {
  AnsiString Name;
  int Position = 0;  // 1-based, of the keyword (or of "$")
  bool operator==(const TOutlineEntry&) const = default;
};

class TCodeOutline {
public:
  // The longest name kept.
  static constexpr int kNameMax = 128;

  // Scans Text afresh.
  void Build(const AnsiString& Text);

  // Comment ranges (start, end), 1-based: "/*" to the next "*/", "//" and
  // "#" to the next carriage return, the text's length when none follows.
  std::vector<std::pair<int, int>> Comments;
  std::vector<TOutlineEntry> Includes;
  std::vector<TOutlineEntry> Functions;
  std::vector<TOutlineEntry> Variables;
  std::vector<TOutlineEntry> Classes;

  // True when Pos lies strictly inside a comment range (after Build).
  bool InComment(int Pos) const;
  // The same answer by trying every range: the rule the sorted ranges keep.
  bool InCommentPlain(int Pos) const;

private:
  // Comment ranges by start with the greatest end up to each of them.
  std::vector<std::pair<int, int>> sorted_;
  std::vector<int> maxEnd_;
  // The ranges of each opener while scanning.
  std::vector<std::pair<int, int>> blockComments_, lineComments_, hashComments_;
};
