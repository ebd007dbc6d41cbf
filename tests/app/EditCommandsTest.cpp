// The edit commands' text rules: the code-page tables, the date and time
// patterns, the go-to-line value, the parameter hint's name, parameters
// and position, and the shipped hint file against PHP's own reflection.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CodePages.h"
#include "app/ParamHints.h"
#include "app/PosDlg.h"
#include "platform/core/Cp1251.h"

namespace {

// A table's sixteen bytes a row, as hexadecimal text.
std::vector<int> HexRow(const char* Text) {
  std::vector<int> r;
  std::istringstream in(Text);
  std::string h;
  while (in >> h) r.push_back(std::stoi(h, nullptr, 16));
  return r;
}

TEST(CodePages, DosToWinAndBackEveryByte) {
  for (int b = 0; b < 256; ++b) {
    int win = b;
    if (b >= 0x80 && b <= 0xAF) win = b + 0x40;
    if (b >= 0xE0 && b <= 0xEF) win = b + 0x10;
    if (b == 0xF0) win = 0xA8;
    if (b == 0xF1) win = 0xB8;
    EXPECT_EQ(DosToWinByte(static_cast<unsigned char>(b)), win) << std::hex << b;
    int dos = b;
    if (b >= 0xC0 && b <= 0xEF) dos = b - 0x40;
    if (b >= 0xF0) dos = b - 0x10;
    if (b == 0xA8) dos = 0xF0;
    if (b == 0xB8) dos = 0xF1;
    EXPECT_EQ(WinToDosByte(static_cast<unsigned char>(b)), dos) << std::hex << b;
  }
  // The DOS letters come back from Windows as they were.
  std::string letters;
  for (int b = 0x80; b <= 0xAF; ++b) letters += static_cast<char>(b);
  for (int b = 0xE0; b <= 0xF1; ++b) letters += static_cast<char>(b);
  EXPECT_EQ(WinToDos(DosToWin(letters)), letters);
  EXPECT_EQ(DosToWin(std::string("\x80\xA0\xE0\xF0 ok", 8)), std::string("\xC0\xE0\xF0\xA8 ok", 8));
}

TEST(CodePages, Koi8ToWinEveryByte) {
  const char* rows[8] = {
      "80 81 82 83 84 85 86 87 88 89 8A 8B 8C 8D 8E 8F", "90 91 92 93 94 95 96 97 98 99 DA 9B B0 9D B7 9F",
      "A0 A1 A2 B8 BA A5 A6 BF A8 A9 AA AB AC AD AE AF", "9C B1 B2 A8 AA B5 B6 AF B8 B9 BA BB BC BD BE B9",
      "FE E0 E1 F6 E4 E5 F4 E3 F5 E8 E9 EA EB EC ED EE", "EF FF F0 F1 F2 F3 E6 E2 FC FB E7 F8 FD F9 F7 FA",
      "DE C0 C1 D6 C4 C5 D4 C3 D5 C8 C9 CA CB CC CD CE", "CF DF D0 D1 D2 D3 C6 C2 DC DB C7 D8 DD D9 D7 DA"};
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(Koi8ToWinByte(static_cast<unsigned char>(b)), b);
  for (int r = 0; r < 8; ++r) {
    const std::vector<int> row = HexRow(rows[r]);
    ASSERT_EQ(row.size(), 16u);
    for (int c = 0; c < 16; ++c)
      EXPECT_EQ(Koi8ToWinByte(static_cast<unsigned char>(0x80 + r * 16 + c)), row[static_cast<std::size_t>(c)])
          << std::hex << 0x80 + r * 16 + c;
  }
  EXPECT_EQ(Koi8ToWin("x\xC1\xC2y"), "x\xE0\xE1y");
}

TEST(DateTimePatterns, FieldsWithLeadingZeros) {
  const TLocalTime t{2026, 3, 2, 3, 9, 5, 7};
  const struct {
    const char* pattern;
    const char* result;
  } cases[] = {{"D:M:Y", "03:03:2026"}, {"h:m:s", "09:05:07"}, {"W D", "02 03"},
               {"DD", "03D"},           {"none", "none"},      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(FormatByLetters(c.pattern, t), c.result) << c.pattern;
  EXPECT_EQ(FormatByLetters("h:m:s", TLocalTime{1999, 12, 6, 31, 23, 59, 10}), "23:59:10");
}

TEST(GoToLine, ValuesAreClampedAndNonNumbersKeepTheLine) {
  const struct {
    const char* value;
    int line;
  } cases[] = {{"5", 5},   {" 12 ", 12}, {"1,000", 20}, {"0", 1},          {"-3", 1}, {"(7)", 1},
               {"", 4},    {"abc", 4},   {"3x", 4},     {"99999999999999", 20}, {"20", 20}, {"21", 20}};
  for (const auto& c : cases) EXPECT_EQ(LineOfValue(c.value, 20, 4), c.line) << c.value;
  EXPECT_EQ(LineOfValue("5", 0, 1), 1);
}

TEST(ParamHintRules, NameLeftOfTheCaret) {
  const struct {
    const char* line;
    int caretX;
    const char* name;
  } cases[] = {{"strlen(", 8, "strlen"},
               {"  $n = strlen($s", 16, "strlen"},
               {"f(a, g(b", 9, "g"},
               {"strlen(", 40, "strlen"},  // past the line's end: from its last character
               {"x", 5, ""},
               {"(", 2, ""},
               {"", 1, ""},
               {"", 30, ""},
               {"a(", 3, "a"},
               {"$o->get_x (", 12, ""},
               {"echo \xE8\xEC\xFF(", 10, "\xE8\xEC\xFF"},
               {"no bracket here", 10, ""}};
  for (const auto& c : cases) EXPECT_EQ(HintNameBeforeCaret(c.line, c.caretX), c.name) << c.line << " " << c.caretX;
}

TEST(ParamHintRules, ParametersWithoutTheirBrackets) {
  using V = std::vector<AnsiString>;
  const struct {
    const char* hint;
    V params;
  } cases[] = {
      {"int strlen(string $string) - Length", V{"string $string"}},
      {"string substr(string $s, int $o [, ?int $l = NULL]) - x", V{"string $s", " int $o", " ?int $l = NULL"}},
      {"f(a [, b [, c]]) - x", V{"a", " b", " c"}},
      {"f([a [, b]]) - x", V{"a", " b"}},
      {"f(a [, b] [, c]) - x", V{"a", " b", " c"}},
      {"f() - x", V{}},
      {"f( ) - x", V{}},
      {"no list - x", V{}},
      {"f(a, b - x", V{"a", " b - x"}},
      {"f(a]) - x", V{"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(HintParams(c.hint), c.params) << c.hint;
}

TEST(ParamHintRules, ParameterIndexAtTheCaret) {
  const struct {
    const char* line;
    int caretX;
    int index;
  } cases[] = {{"f(", 3, 0}, {"f(a, b", 7, 1}, {"f(a, b, c", 5, 1}, {"f(a, b)", 8, -1},
               {"f(a)", 4, 0}, {"x", 2, -1}, {"", 1, -1}, {"f(a,", 99, 1}, {"g(x, f(y", 9, 0}};
  for (const auto& c : cases) EXPECT_EQ(HintParamIndex(c.line, c.caretX), c.index) << c.line << " " << c.caretX;
}

// The shipped hint file: every line a name, "=", a signature with its
// parameter list and " - " before a description, in plain ASCII; with PHP
// installed, the parameters of every function both know as many as PHP's
// reflection counts. Which extensions this PHP has is no concern of the
// data: functions only one side knows are passed over.
TEST(ParamHintData, EveryLineParsesIntoReflectionsParameterCount) {
  const char* testData = std::getenv("VELLUMAR_TEST_DATA");
  ASSERT_NE(testData, nullptr);
  const std::string path = std::string(testData) + "/../../data/Patterns/phphints.dat";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::map<std::string, std::size_t> counts;
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    ASSERT_FALSE(line.empty()) << lines;
    ASSERT_EQ(line.back(), '\r') << lines;
    line.pop_back();
    for (char ch : line) ASSERT_TRUE(ch >= 0x20 && ch < 0x7F) << line;
    const auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    const std::string name = line.substr(0, eq), hint = line.substr(eq + 1);
    for (char ch : name) ASSERT_TRUE(IsHintNameChar(ch)) << line;
    // The description's " -" is the first in the text, after the list.
    const auto dash = hint.find(" -");
    ASSERT_NE(dash, std::string::npos) << line;
    EXPECT_EQ(hint.find('-'), dash + 1) << line;
    EXPECT_LT(hint.find(')'), dash) << line;
    EXPECT_NE(hint.find(" " + name + "("), std::string::npos) << line;
    counts[name] = HintParams(hint).size();
  }
  EXPECT_GT(lines, 500);

  FILE* php = popen("php -r 'foreach (get_defined_functions()[\"internal\"] as $n) "
                    "echo $n, \" \", (new ReflectionFunction($n))->getNumberOfParameters(), \"\\n\";' 2>/dev/null",
                    "r");
  ASSERT_NE(php, nullptr);
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, php)) > 0;) out.append(buf, n);
  if (pclose(php) != 0 || out.empty()) GTEST_SKIP() << "php-cli is not installed";
  // A function of an extension the data was not made with.
  out += "vellumar_test_extension_function 2\n";
  std::istringstream reflected(out);
  std::string name;
  std::size_t count = 0;
  std::set<std::string> checked;
  while (reflected >> name >> count) {
    const auto found = counts.find(name);
    if (found == counts.end()) continue;
    EXPECT_EQ(found->second, count) << name;
    checked.insert(name);
  }
  // The core every PHP has was compared.
  for (const char* core : {"strlen", "str_replace", "array_map", "count", "implode"})
    EXPECT_TRUE(checked.count(core)) << core;
}

}  // namespace
