// The code outline: a PHP file read as a user would see it outlined, and
// the quick scans against the rule written out plainly on random texts.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/CodeOutline.h"
#include "platform/core/SysUtils.h"

namespace {

using OutlineEntries = std::vector<TOutlineEntry>;

// Positions count from 1 and names come back in lower case. The seven characters of the first line
// put include at 8. A class name runs up to the "{", which is why "page " keeps its blank.
TEST(CodeOutline, APhpFileIsOutlinedWithCommentsSkipped) {
  const AnsiString text =
      "<?php\r\n"
      "include(\"head.php\");\r\n"
      "/* include(\"old.php\"); $gone */\r\n"
      "class Page {\r\n"
      "  var $title;\r\n"
      "  function ShowTitle($x) {\r\n"
      "    echo $this->title; // $note\r\n"
      "  }\r\n"
      "}\r\n"
      "# function hidden()\r\n"
      "?>";
  TCodeOutline o;
  o.Build(text);
  EXPECT_EQ(o.Includes, (OutlineEntries{{"\"head.php\"", 8}}));
  EXPECT_EQ(o.Classes, (OutlineEntries{{"page ", 63}}));
  EXPECT_EQ(o.Functions, (OutlineEntries{{"showtitle", 94}}));
  EXPECT_EQ(o.Variables, (OutlineEntries{{"title", 83}, {"x", 113}, {"this->title", 129}}));
  // A range goes from the first character of the opener to the first one of the closer, or to the
  // "\r" for line comments. "// $note" has eight characters from 143 on, so its end is 151.
  EXPECT_EQ(o.Comments, (std::vector<std::pair<int, int>>{{30, 59}, {143, 151}, {161, 180}}));
}

TEST(CodeOutline, UnclosedPiecesRunToTheEnd) {
  TCodeOutline o;
  // Without a "(" the function name runs to the end of the text, even through the comment behind
  // it. The comment has no closer either and ends at 20, the length of the text.
  o.Build("$a$b function f /* x");
  EXPECT_EQ(o.Variables, (OutlineEntries{{"a", 1}, {"b", 3}}));
  EXPECT_EQ(o.Functions, (OutlineEntries{{"f /* x", 6}}));
  EXPECT_EQ(o.Comments, (std::vector<std::pair<int, int>>{{17, 20}}));
  // An include without a "(" is not listed at all, unlike a function. Building again also replaces
  // the lists of the text before.
  o.Build("include x");
  EXPECT_TRUE(o.Includes.empty());
  o.Build("");
  EXPECT_TRUE(o.Variables.empty() && o.Comments.empty());
}

TEST(CodeOutline, ANameEndsAtItsLineAndAtTheLongestNameKept) {
  TCodeOutline o;
  // The opening bracket or brace may stand on a later line, but the name never crosses a line end:
  // "f" stops at its "\r", "c" at its "\n", and the "b" on the line after "(a" is not part of the
  // include.
  o.Build("function f\r\n  ($x)\nclass C\n{ include\n(a\r\nb) $y\r\n= 1;");
  EXPECT_EQ(o.Functions, (OutlineEntries{{"f", 1}}));
  EXPECT_EQ(o.Classes, (OutlineEntries{{"c", 20}}));
  EXPECT_EQ(o.Includes, (OutlineEntries{{"a", 30}}));
  EXPECT_EQ(o.Variables, (OutlineEntries{{"x", 16}, {"y", 45}}));
  // Runs of keywords on one long line: each name stops at the longest kept,
  // so the names together grow with the text, not with its square.
  const auto maxName = static_cast<std::size_t>(TCodeOutline::kNameMax);
  // Each run brings a function that picks the list to check. The return types are written out so
  // that the lambdas return references to the lists and not copies.
  struct {
    std::string unit;
    int count;
    const std::vector<TOutlineEntry>& (*list)(const TCodeOutline&);
  } runs[] = {
      {"function ", 4000, [](const TCodeOutline& c) -> const std::vector<TOutlineEntry>& { return c.Functions; }},
      {"$" + std::string(200, 'v'), 4000,
       [](const TCodeOutline& c) -> const std::vector<TOutlineEntry>& { return c.Variables; }},
      {"class ", 4000, [](const TCodeOutline& c) -> const std::vector<TOutlineEntry>& { return c.Classes; }},
      {"include(", 4000, [](const TCodeOutline& c) -> const std::vector<TOutlineEntry>& { return c.Includes; }},
  };
  for (const auto& r : runs) {
    std::string text;
    for (int i = 0; i < r.count; ++i) text += r.unit;
    o.Build(text);
    const auto& list = r.list(o);
    // Every keyword counts, also one that lies within the name of the entry before it.
    ASSERT_EQ(list.size(), static_cast<std::size_t>(r.count)) << r.unit;
    // The first name must reach the limit exactly, which proves that the limit was what cut it.
    // For the variables this needs kNameMax to be no more than the 200 letters in the unit.
    EXPECT_EQ(list.front().Name.size(), maxName) << r.unit;
    for (const TOutlineEntry& e : list) ASSERT_LE(e.Name.size(), maxName) << r.unit << " at " << e.Position;
  }
}

TEST(CodeOutline, EachDollarSignStartsItsOwnVariableAndABareOneNone) {
  // A file of "$" signs lists nothing; in runs of variables written together
  // each name ends at the next "$", so the names together are no longer
  // than the text.
  struct {
    std::string text;
    OutlineEntries variables;
  } cases[] = {
      {"$$$$", {}},
      {"$ $= $", {}},
      {"$$a$B$", {{"a", 2}, {"b", 4}}},
      {"$this->x$y", {{"this->x", 1}, {"y", 9}}},
  };
  TCodeOutline o;
  for (const auto& c : cases) {
    o.Build(c.text);
    EXPECT_EQ(o.Variables, c.variables) << c.text;
  }
  // The "$ab" text has 300000 characters and so 100000 variables, whose names take 200000
  // characters together. The plain "$" text has no names at all.
  for (const std::string unit : {"$", "$ab"}) {
    std::string text;
    while (text.size() < 300000) text += unit;
    o.Build(text);
    std::size_t names = 0;
    for (const TOutlineEntry& e : o.Variables) names += e.Name.size();
    EXPECT_LT(names, text.size()) << unit;
    EXPECT_EQ(o.Variables.size(), unit == "$" ? 0 : text.size() / unit.size()) << unit;
  }
}

// The rule written out plainly: every hit searched afresh and checked
// against every comment range.
struct PlainOutline {
  std::vector<std::pair<int, int>> comments;
  OutlineEntries inc, fun, var, cls;
  // Both ends are excluded. With the range 30 to 59, the "$" at 53 is inside, while something
  // starting at 30 or 59 is not.
  bool In(int p) const {
    for (auto [s, e] : comments)
      if (s < p && p < e) return true;
    return false;
  }
  // The comment ranges are collected first, because add() asks In() about each hit. Searching a
  // lower-case copy makes the keywords match in any case.
  explicit PlainOutline(const std::string& src) {
    const std::string t = AnsiLowerCase(src);
    const auto n = static_cast<int>(t.size());
    auto find = [&](const std::string& what, std::size_t from) { return t.find(what, from); };
    for (auto [o, c] : {std::pair<std::string, std::string>{"/*", "*/"}, {"//", "\r"}, {"#", "\r"}})
      for (auto p = find(o, 0); p != std::string::npos; p = find(o, p + 1)) {
        const auto e = find(c, p);
        comments.push_back({static_cast<int>(p) + 1, e == std::string::npos ? n : static_cast<int>(e) + 1});
      }
    // A name stops at its line and at the longest name kept.
    auto bound = [](std::string name) {
      name = name.substr(0, name.find_first_of("\r\n"));
      return name.substr(0, TCodeOutline::kNameMax);
    };
    auto cut = [&](std::size_t from, const std::string& closer) -> std::string {
      // A keyword at the very end of the text puts the start of the name past the end, where
      // substr would throw.
      if (from >= t.size()) return "";
      const auto e = find(closer, from);
      return bound(t.substr(from, e == std::string::npos ? std::string::npos : e - from));
    };
    auto add = [&](OutlineEntries& l, std::size_t p, const std::string& name) {
      if (!In(static_cast<int>(p) + 1)) l.push_back({name, static_cast<int>(p) + 1});
    };
    for (auto p = find("include", 0); p != std::string::npos; p = find("include", p + 1)) {
      const auto o = find("(", p);
      // If no "(" follows this include, none follows a later one either, so the search can stop.
      if (o == std::string::npos) break;
      add(inc, p, cut(o + 1, ")"));
    }
    // The name starts 9 characters on: the 8 of the keyword and one more, whatever that is. An
    // empty name is still listed here, unlike for variables.
    for (auto p = find("function", 0); p != std::string::npos; p = find("function", p + 1)) add(fun, p, cut(p + 9, "("));
    // "-" and ">" are not among the stops, so "$this->x" stays one name.
    const std::string stops = " !\"$'()*+,./:;<=?[\\]{|}";
    for (auto p = find("$", 0); p != std::string::npos; p = find("$", p + 1)) {
      auto e = t.find_first_of(stops, p + 1);
      const std::string name = bound(t.substr(p + 1, e == std::string::npos ? std::string::npos : e - p - 1));
      if (!name.empty()) add(var, p, name);
    }
    for (auto p = find("class", 0); p != std::string::npos; p = find("class", p + 1)) add(cls, p, cut(p + 6, "{"));
  }
};

TEST(CodeOutline, TheQuickScansEqualThePlainRuleOnRandomTexts) {
  const char* pieces[] = {"/*", "*/", "//", "#",     "\r\n", "\r",   "$",     "$a", "include", "(",  ")",
                          "function", "class", "{", "}", " ", "x", "Fn", "->", ";", "'", "=", "\xC0", "\n",
                          "abcdefghijklmnopqrstuvwxyz0123456789",
                          // Capitals, Cyrillic letters of both cases and an opener inside a closer.
                          "INCLUDE", "FuncTion", "Class", "CLASS ", "$Ab", "\xB2\xC0\xDF\xE0\xFF", "/*/"};
  // The fixed seed gives the same texts in each run, so a failure can be repeated.
  std::mt19937 rng(52);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 60);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    TCodeOutline o;
    o.Build(text);
    const PlainOutline want(text);
    ASSERT_EQ(o.Comments, want.comments) << text;
    ASSERT_EQ(o.Includes, want.inc) << text;
    ASSERT_EQ(o.Functions, want.fun) << text;
    ASSERT_EQ(o.Variables, want.var) << text;
    ASSERT_EQ(o.Classes, want.cls) << text;
    // Starts at 0 and goes one past the last character, so positions outside the text are compared
    // as well.
    for (int p = 0; p <= static_cast<int>(text.size()) + 1; ++p) ASSERT_EQ(o.InComment(p), o.InCommentPlain(p)) << p;
  }
}

}  // namespace
