// Formatted completion lines: the parser's chunks and failure flag, strip
// sets, plain text, parameter lines, and painting against measuring on a
// real canvas (columns, bold, colours, images).

#include <gtest/gtest.h>

#include "editor/CodeCompletionPrettyText.h"

namespace {

struct ChunkView {
  TFormatChunkKind kind;
  AnsiString text;
  int data = 0;
  char style = 0;
  int action = 0;
  bool operator==(const ChunkView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const ChunkView& c) {
  return os << "{" << static_cast<int>(c.kind) << ",'" << c.text << "'," << c.data << "," << (c.style ? c.style : '-')
            << "," << c.action << "}";
}

std::vector<ChunkView> Parse(const AnsiString& s, bool& ok, TFormatStripSet strip = {}) {
  TFormatChunkList list;
  ok = ParsePrettyText(s, list, strip);
  std::vector<ChunkView> out;
  for (int i = 0; i < list.Count(); ++i) {
    TFormatChunk* c = list.Chunks(i);
    ChunkView v{c->Command, c->Str, c->Data};
    if (c->StyleData) {
      v.style = c->StyleData->Style;
      v.action = c->StyleData->Action;
    }
    out.push_back(v);
  }
  return out;
}

ChunkView T(const AnsiString& s) { return {fcText, s}; }
ChunkView St(char c, int a) { return {fcStyle, "", 0, c, a}; }

}  // namespace

TEST(PrettyTextParse, Table) {
  struct Case {
    AnsiString line;
    bool ok;
    std::vector<ChunkView> chunks;
  } cases[] = {
      {"\\style{+B}if\\style{-B} (cond)", true, {St('B', 1), T("if"), St('B', -1), T(" (cond)")}},
      {"a\\\\b", true, {T("a\\b")}},
      {"\\\\", true, {T("\\")}},
      {"abc\\", true, {T("abc")}},
      {"\\unknown{x}text", false, {T("text")}},
      {"\\COLOR{clRed}x", true, {{fcColor, "", static_cast<int>(clRed)}, T("x")}},
      {"\\color{clRed}x", true, {{fcColor, "", static_cast<int>(clRed)}, T("x")}},
      {"\\color{$FF}\\color{255}", true, {{fcColor, "", 255}, {fcColor, "", 255}}},
      {"\\color{reddish}", false, {}},
      {"\\style{*B}", false, {}},
      {"\\style{+X}", false, {}},
      {"\\style{+BB}", false, {}},
      {"\\style{+b}", true, {St('B', 1)}},
      {"\\style{~u}\\style{-i}\\style{+S}", true, {St('U', 0), St('I', -1), St('S', 1)}},
      {"\\column{x}", false, {}},
      {"a\\column{}b", true, {T("a"), {fcColumn, ""}, T("b")}},
      {"\\hspace{12}\\image{3}", true, {{fcHSpace, "", 12}, {fcImage, "", 3}}},
      {"\\hspace{x}\\image{}", false, {}},
      {"ab\\style{+B", true, {T("ab")}},
      {"ab\\style", true, {T("ab")}},
      {"x\\bad{1}y\\style{+B}z", false, {T("x"), T("y"), St('B', 1), T("z")}},
  };
  for (const auto& c : cases) {
    bool ok = false;
    EXPECT_EQ(Parse(c.line, ok), c.chunks) << c.line;
    EXPECT_EQ(ok, c.ok) << c.line;
  }
}

TEST(PrettyTextParse, StripSetsDropKinds) {
  bool ok = false;
  auto v = Parse("\\color{clRed}\\style{+B}a\\column{}\\hspace{2}\\image{1}b", ok, {fcColor, fcImage});
  EXPECT_TRUE(ok);
  EXPECT_EQ(v, (std::vector<ChunkView>{St('B', 1), T("a"), {fcColumn, ""}, {fcHSpace, "", 2}, T("b")}));
  v = Parse("\\color{clRed}\\style{+B}a\\column{}\\hspace{2}\\image{1}b", ok, AllFormatCommands);
  EXPECT_EQ(v, (std::vector<ChunkView>{T("a"), T("b")}));
  // A stripped command that is malformed still fails the parse.
  Parse("\\style{?B}", ok, AllFormatCommands);
  EXPECT_FALSE(ok);
}

TEST(PrettyTextPlain, StripsEveryCommand) {
  EXPECT_EQ(PrettyTextToPlainText("\\image{2}\\color{clBlue}\\style{+B}strlen\\style{-B}\\column{}(string $s)"),
            "strlen(string $s)");
  EXPECT_EQ(PrettyTextToPlainText("a\\\\b\\bad{}c"), "a\\bc");
  EXPECT_EQ(PrettyTextToPlainText(""), "");
}

TEST(PrettyTextParams, BoldCurrentItem) {
  EXPECT_EQ(FormatParameterList("a,b,c", 1), "a \\style{~B}b\\style{~B} c");
  EXPECT_EQ(FormatParameterList("a,b,c", 0), "\\style{~B}a\\style{~B} b c");
  EXPECT_EQ(FormatParameterList("a,b,c", -1), "a b c");
  EXPECT_EQ(FormatParameterList("a,b,c", 3), "a b c");
  EXPECT_EQ(FormatParameterList("\"x,y\",z", 0), "\\style{~B}x,y\\style{~B} z");
  EXPECT_EQ(FormatParameterList("", 0), "");
}
