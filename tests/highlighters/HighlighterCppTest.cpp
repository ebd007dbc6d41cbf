/*
 * Checks the C/C++ highlighter on single lines, on its own sample text and on colours imported
 * from a registry. The token tests feed a line together with the range left by the line before and
 * compare the tokens and the range handed on, so a construct that spans lines is covered by a
 * chain of cases. In those strings range 0 is plain code, 1 a block comment, 4 and 5 assembler, 10
 * a continued string and 11 a continued directive. The import tests seed a store in a temporary
 * directory first, then ask a new highlighter to load a version by its index.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "highlighters/HighlighterCpp.h"
#include "platform/core/Registry.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Cpp() { return Language("cpp"); }

// One scan: the text, the state it starts in, and the whole outcome as a single string.
struct Case {
  const char* line;
  // State carried in from the line before; -1 starts afresh, as for the first line of a text.
  int range;
  // Each token as [text]Kind, then the range left for the next line. An empty line has no tokens,
  // so only the arrow and the range remain, as in "-> 7".
  const char* expected;
};

}  // namespace

// A malformed number is cut where it stops fitting and the rest is scanned as new tokens: 1LLL
// gives 1LL as Unknown and L as Identifier.
TEST(CppHighlighter, Tokens) {
  const Case cases[] = {
      {"int Int INT", -1, "[int]Key [ ]Space [Int]Identifier [ ]Space [INT]Identifier -> 0"},
      {"0x1F 0x 019 1.5e+3", -1,
       "[0x1F]Hex [ ]Space [0x]Unknown [ ]Space [019]Unknown [ ]Space [1.5e+3]Float -> 0"},
      {"123abc .5 ... 017 0 0.5", -1,
       "[123]Unknown [abc]Identifier [ ]Space [.5]Float [ ]Space [...]Symbol [ ]Space "
       "[017]Octal [ ]Space [0]Number [ ]Space [0.5]Float -> 0"},
      {"1e5 1e+ 1ee 1.0f 10UL 1LL 1LLL 1uu 0xABCDEFul 0x1.5 1e5e 1.5u 09.5 1..2", -1,
       "[1e5]Float [ ]Space [1e+]Unknown [ ]Space [1]Unknown [ee]Identifier [ ]Space "
       "[1.0f]Float [ ]Space [10UL]Number [ ]Space [1LL]Number [ ]Space [1LL]Unknown "
       "[L]Identifier [ ]Space [1u]Unknown [u]Identifier [ ]Space [0xABCDEFul]Hex [ ]Space "
       "[0x1]Unknown [.5]Float [ ]Space [1e5]Unknown [e]Identifier [ ]Space [1.5]Unknown "
       "[u]Identifier [ ]Space [09.5]Float [ ]Space [1]Number [.]Symbol [.2]Float -> 0"},
      {"1e-5-2 0xg", -1,
       "[1e-5]Float [-]Symbol [2]Number [ ]Space [0]Unknown [xg]Identifier -> 0"},
      // "/=" is no operator of its own: a slash and an equals sign.
      {"x /= 2", -1, "[x]Identifier [ ]Space [/]Symbol [=]Symbol [ ]Space [2]Number -> 0"},
      {"@ $ `", -1, "[@]Unknown [ ]Space [$]Unknown [ ]Space [`]Unknown -> 0"},
      {"'a' '\\'' '\\\\' 'open", -1,
       "['a']Char [ ]Space ['\\'']Char [ ]Space ['\\\\']Char [ ]Space ['open]Char -> 0"},
      {"\"a\\\"b\\\\\" c", -1, "[\"a\\\"b\\\\\"]String [ ]Space [c]Identifier -> 0"},
      // Directives: only as the first thing on a line, cut by comments.
      {"  #define A 1 // x", -1, "[  ]Space [#define A 1 ]Directive [// x]Comment -> 0"},
      {"x #y", -1, "[x]Identifier [ ]Space [#]Unknown [y]Identifier -> 0"},
      {"#if a /* b */ c", -1, "[#if a ]Directive [/* b */]Comment [ c]Directive -> 0"},
      {"#if a /* b */", -1, "[#if a ]Directive [/* b */]Comment -> 0"},
      {"#if a /*/ b", -1, "[#if a ]Directive [/*/ b]Comment -> 7"},
      {"b */", 7, "[b */]Comment -> 0"},
      {"b */ c", 7, "[b */]Comment [ c]Directive -> 0"},
      {"", 7, "-> 7"},
      // Continued by a backslash.
      {"#define A \\", -1, "[#define A \\]Directive -> 11"},
      {"  B \\", 11, "[  B \\]Directive -> 11"},
      {"  C", 11, "[  C]Directive -> 0"},
      {"", 11, "-> 0"},
      {"/* x */ y", 11, "[/* x */]Comment [ y]Directive -> 0"},
      {"\"abc\\", -1, "[\"abc\\]String -> 10"},
      {"def\" x", 10, "[def\"]String [ ]Space [x]Identifier -> 0"},
      {"", 10, "-> 0"},
      {"\"a\\\\", -1, "[\"a\\\\]String -> 0"},
      // Comments.
      {"/* a", -1, "[/* a]Comment -> 1"},
      {"", 1, "-> 1"},
      {"a */ b", 1, "[a */]Comment [ ]Space [b]Identifier -> 0"},
      {"/*/ x", -1, "[/*/ x]Comment -> 1"},
      // Assembler parts.
      {"asm mov ax, 1", -1,
       "[asm]Key [ ]Space [mov]Asm [ ]Space [ax]Asm [,]Asm [ ]Space [1]Asm -> 0"},
      {"__asm", -1, "[__asm]Key -> 4"},
      {"{ mov ax, 1", 4,
       "[{]Symbol [ ]Space [mov]Asm [ ]Space [ax]Asm [,]Asm [ ]Space [1]Asm -> 5"},
      {"int 3 /* c", 5, "[int]Asm [ ]Space [3]Asm [ ]Space [/* c]Comment -> 3"},
      {"c */ nop }", 3, "[c */]Comment [ ]Space [nop]Asm [ ]Space [}]Symbol -> 0"},
      {"_asm /* c", -1, "[_asm]Key [ ]Space [/* c]Comment -> 2"},
      {"*/ nop", 2, "[*/]Comment [ ]Space [nop]Asm -> 0"},
      {"x; // c", 4, "[x]Asm [;]Asm [ ]Space [// c]Comment -> 0"},
      {"// only a comment", 4, "[// only a comment]Comment -> 4"},
      {"asm { x }", -1, "[asm]Key [ ]Space [{]Symbol [ ]Space [x]Asm [ ]Space [}]Symbol -> 0"},
      {"x", 200, "[x]Identifier -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Cpp(), c.line, c.range), c.expected) << c.line;
}

// Ties the order of OperatorTexts to the sub-kind numbers: the operator at index i must report i +
// 1, which leaves 0 for tokens that are not operators.
TEST(CppHighlighter, OperatorSubKinds) {
  TCppHighlighter hl(nullptr);
  const auto ops = TCppHighlighter::OperatorTexts();
  std::string line;
  // The blank keeps neighbours apart; without it "+" followed by "=" would be scanned as the
  // single operator "+=".
  for (std::string_view op : ops) (line += op) += ' ';
  hl.ResetRange();
  hl.SetLine(line, 0);
  std::size_t i = 0;
  while (!hl.GetEol()) {
    if (hl.GetTokenKind() == TCppHighlighter::tkSymbol) {
      // Stops the test before ops is read past its end, which would happen if an operator were
      // split into several symbols.
      ASSERT_LT(i, ops.size());
      EXPECT_EQ(hl.GetToken(), ops[i]);
      EXPECT_EQ(hl.ExtTokenID(), static_cast<int>(i + 1)) << ops[i];
      ++i;
    } else {
      EXPECT_EQ(hl.ExtTokenID(), 0);
    }
    hl.Next();
  }
  // Catches operators that came out as some other kind, since the loop skips those without
  // comparing their text.
  EXPECT_EQ(i, ops.size());
}

TEST(CppHighlighter, Properties) {
  TCppHighlighter hl(nullptr);
  EXPECT_EQ(TCppHighlighter::GetLanguageName(), "C/C++");
  EXPECT_EQ(hl.DefaultFilter(), "C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp");
  const TCodeHighlighterCapabilities caps = TCppHighlighter::GetCapabilities();
  EXPECT_TRUE(caps.Contains(TCodeHighlighterCapability::hcUserSettings));
  EXPECT_TRUE(caps.Contains(TCodeHighlighterCapability::hcRegistry));
  EXPECT_EQ(hl.GetAttributeCount(), 14);
  EXPECT_EQ(hl.DirecAttri()->Name(), "Preprocessor");
  EXPECT_EQ(hl.AsmAttri()->Name(), "Assembler");
  EXPECT_EQ(hl.CharAttri()->Name(), "Character");
  EXPECT_EQ(hl.HexAttri()->Name(), "Hexadecimal");
  EXPECT_EQ(hl.OctalAttri()->Name(), "Octal");
  EXPECT_EQ(hl.FloatAttri()->Name(), "Float");
  EXPECT_EQ(hl.InvalidAttri()->Name(), "Illegal Char");
  EXPECT_EQ(hl.SpaceAttri()->Foreground(), clWindow);
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  // Default attributes are asked for by number; 5 is the last one the test finds, and 6 must give
  // null.
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);
  // The attribute follows the effective kind.
  hl.ResetRange();
  // The same "x" would be an Identifier in plain code; the asm keyword before it makes it
  // assembler, and both the kind and the attribute must show that.
  const AnsiString line1 = "asm x";
  hl.SetLine(line1, 0);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.KeyAttri());
  hl.Next();
  EXPECT_EQ(hl.GetTokenAttribute(), hl.SpaceAttri());
  hl.Next();
  EXPECT_EQ(hl.GetTokenKind(), TCppHighlighter::tkAsm);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.AsmAttri());
}

TEST(CppHighlighter, SampleSource) {
  TCppHighlighter hl(nullptr);
  const auto lines = SplitLines(hl.GetSampleSource());
  // The fixed indexes below rely on this count, so a changed sample stops the test here.
  ASSERT_EQ(lines.size(), 21u);
  const auto scans = ScanText(hl, lines);
  EXPECT_EQ(Brief(Cpp(), scans[11]),
            "[    ]Space [x]Identifier [ ]Space [+=]Symbol [ ]Space [@]Unknown [;]Symbol [ ]Space "
            "[/* illegal character */]Comment -> 0");
  // The keyword alone leaves 4, waiting for assembler on a later line. By index 16 the block is
  // open (5), so even 0x1234 is Asm and not Hex, and the brace at index 18 returns to 0.
  EXPECT_EQ(Brief(Cpp(), scans[14]), "[    ]Space [asm]Key -> 4");
  EXPECT_EQ(Brief(Cpp(), scans[16]),
            "[      ]Space [ASM]Asm [ ]Space [MOV]Asm [ ]Space [AX]Asm [,]Asm [ ]Space "
            "[0x1234]Asm -> 5");
  EXPECT_EQ(Brief(Cpp(), scans[18]), "[    ]Space [}]Symbol -> 0");
  EXPECT_EQ(Brief(Cpp(), scans[19]), "[  ]Space [#endif]Directive -> 0");
}

// The colours of the other IDE, read from a registry store the test seeds.
class CppUserSettingsTest : public ::testing::Test {
protected:
  // Runs before each test body, so the store's path is in the environment before the test opens a
  // registry. The process id and test name give each test its own directory, even when several run
  // at once.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("h3-cpp-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id can be reused, so a directory left by an earlier run is emptied first.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("VELLUMAR_REGISTRY", (dir_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELLUMAR_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  static AnsiString Product() { return TCppHighlighter::IdeProductPath(); }
  // Registers a version under the local machine root, whereas the colour helpers below leave the
  // registry object's root key as it is. Passing true creates the missing key.
  static void AddVersion(const AnsiString& version) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + Product() + "\\" + version, true));
  }
  // The old layout: one comma-separated value per attribute.
  static void PutOld(const AnsiString& version, const AnsiString& name, const AnsiString& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\" + Product() + "\\" + version + "\\Highlight", true));
    reg.WriteString(name, value);
  }
  // The new layout: one key per attribute.
  static void PutNew(const AnsiString& version, const AnsiString& name, int fore, int back,
                     const char* bold) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(
        "\\Software\\" + Product() + "\\" + version + "\\Editor\\Highlight\\" + name, true));
    // Colours are stored as palette indexes, not RGB values: the tests expect 4 to become clNavy,
    // 9 clRed, 14 clAqua and 15 clWhite.
    reg.WriteInteger("Foreground Color", fore);
    reg.WriteInteger("Background Color", back);
    reg.WriteString("Bold", bold);
    reg.WriteString("Italic", "False");
    reg.WriteString("Underline", "False");
    // With both default flags off, the two colour indexes above are used.
    reg.WriteString("Default Foreground", "False");
    reg.WriteString("Default Background", "False");
  }
  // The attribute names of the new layout. All of them must be present for an import to succeed,
  // so a test that expects success writes the complete set.
  static constexpr const char* kNewNames[] = {
      "Assembler", "Comment",    "Identifier", "Illegal Char", "Reserved word",
      "Integer",   "Float",      "Hex",        "Octal",        "Whitespace",
      "String",    "Character",  "Symbol",     "Preprocessor"};

  std::filesystem::path dir_;
};

TEST_F(CppUserSettingsTest, ListsTheInstalledVersions) {
  TCppHighlighter hl(nullptr);
  TStringList list;
  // An entry already in the list must be gone afterwards, even when no version is installed.
  list.Add("stale");
  hl.EnumUserSettings(&list);
  EXPECT_EQ(list.Count(), 0);
  AddVersion("5.0");
  AddVersion("1.0");
  hl.EnumUserSettings(&list);
  ASSERT_EQ(list.Count(), 2);
  // Sorted, although 5.0 was added first. UseUserSettings takes a position in this list, so with
  // two versions 0 and 1 are valid and 2 and -1 are refused.
  EXPECT_EQ(list[0], "1.0");
  EXPECT_EQ(list[1], "5.0");
  EXPECT_FALSE(hl.UseUserSettings(2));
  EXPECT_FALSE(hl.UseUserSettings(-1));
}

TEST_F(CppUserSettingsTest, NewLayout) {
  AddVersion("6.0");
  for (const char* name : kNewNames) PutNew("6.0", name, 4, 14, "False");
  // Overwrites one entry of the uniform set, which shows that each attribute gets its own values.
  PutNew("6.0", "Reserved word", 9, 15, "True");
  TCppHighlighter hl(nullptr);
  EXPECT_TRUE(hl.UseUserSettings(0));
  EXPECT_EQ(hl.KeyAttri()->Foreground(), clRed);
  EXPECT_EQ(hl.KeyAttri()->Background(), clWhite);
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.DirecAttri()->Foreground(), clNavy);
  EXPECT_EQ(hl.DirecAttri()->Background(), clAqua);
  // The highlighter starts with italic comments; the stored "False" must remove that style.
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{});
  EXPECT_EQ(hl.SpaceAttri()->Foreground(), clNavy);
}

TEST_F(CppUserSettingsTest, OldLayoutWithPlainTextForAssembler) {
  AddVersion("1.0");
  for (const char* name : {"Plain_text", "Comment", "Identifier", "Illegal_Char", "Reserved_word",
                           "Integer", "Float", "Hex", "Octal", "Whitespace", "String", "Character",
                           "Symbol", "Preprocessor"})
    PutOld("1.0", name, "x,y,,0,0,1,15");
  // The fields used are style letters, default-foreground flag, default-background flag,
  // foreground index and background index. Here IU gives italic and underline, 12 gives clBlue,
  // and the set background flag gives clWindow in place of index 0.
  PutOld("1.0", "Plain_text", "x,y,IU,0,1,12,0");
  TCppHighlighter hl(nullptr);
  EXPECT_TRUE(hl.UseUserSettings(0));
  EXPECT_EQ(hl.AsmAttri()->Foreground(), clBlue);
  EXPECT_EQ(hl.AsmAttri()->Background(), clWindow);
  EXPECT_EQ(hl.AsmAttri()->Style(), (TFontStyles{fsItalic, fsUnderline}));
  EXPECT_EQ(hl.InvalidAttri()->Foreground(), clMaroon);
  EXPECT_EQ(hl.InvalidAttri()->Background(), clWhite);
}

// One attribute the IDE does not have: nothing changes.
TEST_F(CppUserSettingsTest, AMissingAttributeChangesNothing) {
  AddVersion("6.0");
  for (const char* name : kNewNames)
    if (std::string(name) != "Symbol") PutNew("6.0", name, 4, 14, "True");
  TCppHighlighter hl(nullptr);
  // A colour that is in neither the defaults nor the store, so both a partial import and a reset
  // would show up below.
  hl.CommentAttri()->SetForeground(clLime);
  EXPECT_FALSE(hl.UseUserSettings(0));
  EXPECT_EQ(hl.CommentAttri()->Foreground(), clLime);
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Foreground(), clNone);
  EXPECT_EQ(hl.AsmAttri()->Background(), clNone);
}
