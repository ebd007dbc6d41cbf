/*
 * Checks the Object Pascal highlighter by turning scanned lines into text and comparing it with an
 * expected string. That string lists each token as its text in brackets plus its kind, then "->"
 * and the range number left for the next line. Table cases feed single lines with a chosen start
 * range, while other tests keep one highlighter so that dialect settings or multi-line state carry
 * over. The fixture at the end points the registry at a temporary store, seeds colour keys there,
 * and checks which attributes pick them up.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "highlighters/HighlighterPas.h"
#include "platform/core/Registry.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Pas() { return Language("pas"); }

struct Case {
  const char* line;
  // Range the line starts in, standing for what an earlier line left open. Cases that pass -1 and
  // leave nothing open end in range 10.
  int range;
  const char* expected;
};

// Uses the caller's highlighter, so dialect and package settings made earlier in a test affect the
// tokens. The table cases pass only the language entry to BriefScan and cannot express that.
std::string Scan(TPasHighlighter& hl, const std::string& line, int range = -1) {
  return Brief(Pas(), ScanLine(hl, line, range));
}

// Counts change notifications.
struct Listener {
  void Changed(TObject*) { ++count; }
  int count = 0;
};

}  // namespace

// Several words are keywords only in context: "read" is an identifier alone but a key after
// "property", and the ";" that ends the declaration makes it an identifier again. "index" and
// "name" behave likewise after "exports".
TEST(PasHighlighter, Tokens) {
  // Comment ranges also record what surrounds them. "{ comment" from plain text ends in 4, and
  // "still } x" started in 4 returns to 10. Inside asm, range 3, "{ a" ends in 5 instead, and "*)
  // b" started in 2 returns to 3, so b is Asm. An empty line keeps its range. "(*)" stays open
  // because the star of the opener cannot also close the comment. In "1..10" the number must stop
  // before the two dots, or the subrange would be read as a float.
  const Case cases[] = {
      {"BEGIN begin Begin Begin1 begin_x", -1,
       "[BEGIN]Key [ ]Space [begin]Key [ ]Space [Begin]Key [ ]Space [Begin1]Identifier [ ]Space "
       "[begin_x]Identifier -> 10"},
      {"property X: Integer read FX;", -1,
       "[property]Key [ ]Space [X]Identifier [:]Symbol [ ]Space [Integer]Identifier [ ]Space "
       "[read]Key [ ]Space [FX]Identifier [;]Symbol -> 10"},
      {"read", -1, "[read]Identifier -> 10"},
      {"property X: Integer", -1,
       "[property]Key [ ]Space [X]Identifier [:]Symbol [ ]Space [Integer]Identifier -> 6"},
      {"  read FX write FX; read", 6,
       "[  ]Space [read]Key [ ]Space [FX]Identifier [ ]Space [write]Key [ ]Space [FX]Identifier "
       "[;]Symbol [ ]Space [read]Identifier -> 10"},
      {"exports F index 1 name 'F'; name", -1,
       "[exports]Key [ ]Space [F]Identifier [ ]Space [index]Key [ ]Space [1]Number [ ]Space "
       "[name]Key [ ]Space ['F']String [;]Symbol [ ]Space [name]Identifier -> 10"},
      {"asm mov AX, 1 end", -1,
       "[asm]Key [ ]Space [mov]Asm [ ]Space [AX]Asm [,]Asm [ ]Space [1]Asm [ ]Space "
       "[end]Key -> 10"},
      {"mov { c } {$R+} (* d *) // e", 3,
       "[mov]Asm [ ]Space [{ c }]Comment [ ]Space [{$R+}]Directive [ ]Space [(* d *)]Comment "
       "[ ]Space [// e]Comment -> 3"},
      {"{$R+}", -1, "[{$R+}]Directive -> 10"},
      {"{ comment", -1, "[{ comment]Comment -> 4"},
      {"", 4, "-> 4"},
      {"still } x", 4, "[still }]Comment [ ]Space [x]Identifier -> 10"},
      {"{$IF x", 3, "[{$IF x]Directive -> 9"},
      {"y } z", 9, "[y }]Directive [ ]Space [z]Asm -> 3"},
      {"{ a", 3, "[{ a]Comment -> 5"},
      {"(* a *) x", -1, "[(* a *)]Comment [ ]Space [x]Identifier -> 10"},
      {"(*", -1, "[(*]Comment -> 1"},
      {"(*)", -1, "[(*)]Comment -> 1"},
      {"a *) b", 1, "[a *)]Comment [ ]Space [b]Identifier -> 10"},
      {"(* a", 3, "[(* a]Comment -> 2"},
      {"*) b", 2, "[*)]Comment [ ]Space [b]Asm -> 3"},
      {"1..10 1.5E-3 $FF #13#10 #$0D 2e+ 4-5", -1,
       "[1]Number [..]Symbol [10]Number [ ]Space [1.5E-3]Float [ ]Space [$FF]Hex [ ]Space "
       "[#13]Char [#10]Char [ ]Space [#$0D]Char [ ]Space [2e+]Float [ ]Space [4]Number [-]Symbol "
       "[5]Number -> 10"},
      {"'it''s' 'open", -1, "['it''s']String [ ]Space ['open]String -> 10"},
      {":= >= <= <> < (. .) .. @@ @ | \xC0 \"", -1,
       "[:=]Symbol [ ]Space [>=]Symbol [ ]Space [<=]Symbol [ ]Space [<>]Symbol [ ]Space "
       "[<]Symbol [ ]Space [(.]Symbol [ ]Space [.)]Symbol [ ]Space [..]Symbol [ ]Space "
       "[@@]Symbol [ ]Space [@]Symbol [ ]Space [|]Unknown [ ]Space [\xC0]Unknown [ ]Space "
       "[\"]Symbol -> 10"},
      {"x // c", -1, "[x]Identifier [ ]Space [// c]Comment -> 10"},
      // A range the scanner never produces stays as it is.
      {"x", 0, "[x]Identifier -> 0"},
  };
  // EXPECT_EQ lets the remaining cases run after a mismatch, and the streamed line tells which
  // entry failed.
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Pas(), c.line, c.range), c.expected) << c.line;
}

// The steps build on each other: one highlighter moves through the dialects, and the listener's
// total is compared along the way, so inserting or reordering a setter call shifts the later
// counts.
TEST(PasHighlighter, DialectVersionAndPackageSource) {
  TPasHighlighter hl(nullptr);
  EXPECT_EQ(hl.DialectVersion(), dvVersion2005);
  EXPECT_TRUE(hl.PackageSource());
  EXPECT_EQ(Scan(hl, "Cdecl Safecall overload platform Sealed package"),
            "[Cdecl]Key [ ]Space [Safecall]Key [ ]Space [overload]Key [ ]Space [platform]Key "
            "[ ]Space [Sealed]Key [ ]Space [package]Key -> 10");

  Listener listener;
  hl.HookChangeEvent(MakeMethod<&Listener::Changed>(&listener));
  // Going to version 1 also clears the package flag, yet only one notification is sent for both
  // changes. Setting the same version again sends none.
  hl.SetDialectVersion(dvVersion1);
  EXPECT_FALSE(hl.PackageSource());
  EXPECT_EQ(listener.count, 1);
  hl.SetDialectVersion(dvVersion1);
  EXPECT_EQ(listener.count, 1);
  // In this dialect "//" does not open a comment, so it gives two Symbol tokens and y is still
  // scanned as an identifier.
  EXPECT_EQ(Scan(hl, "Cdecl x // y"),
            "[Cdecl]Identifier [ ]Space [x]Identifier [ ]Space [/]Symbol [/]Symbol [ ]Space "
            "[y]Identifier -> 10");
  hl.SetDialectVersion(dvVersion2);
  EXPECT_EQ(Scan(hl, "Cdecl Safecall package"),
            "[Cdecl]Key [ ]Space [Safecall]Identifier [ ]Space [package]Identifier -> 10");
  // Turning the package flag on at version 2 raises the dialect to version 3, again with a single
  // notification: one each for version 1, version 2 and this call makes three. Turning it off
  // later leaves the version at 3.
  hl.SetPackageSource(true);
  EXPECT_EQ(hl.DialectVersion(), dvVersion3);
  EXPECT_EQ(listener.count, 3);
  EXPECT_EQ(Scan(hl, "Safecall overload package"),
            "[Safecall]Key [ ]Space [overload]Identifier [ ]Space [package]Key -> 10");
  // "readonly" is already a key in version 3 but "implements" is not. With no ";" the line ends in
  // the property range, 6.
  EXPECT_EQ(Scan(hl, "property P: T readonly implements"),
            "[property]Key [ ]Space [P]Identifier [:]Symbol [ ]Space [T]Identifier [ ]Space "
            "[readonly]Key [ ]Space [implements]Identifier -> 6");
  hl.SetPackageSource(false);
  EXPECT_EQ(hl.DialectVersion(), dvVersion3);
  EXPECT_EQ(listener.count, 4);
  // The listener is declared after hl and therefore destroyed first, so the hook is removed while
  // both still exist.
  hl.UnhookChangeEvent(MakeMethod<&Listener::Changed>(&listener));
}

TEST(PasHighlighter, Properties) {
  TPasHighlighter hl(nullptr);
  EXPECT_EQ(TPasHighlighter::GetLanguageName(), "Object Pascal");
  EXPECT_EQ(hl.DefaultFilter(),
            "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc");
  EXPECT_TRUE(
      TPasHighlighter::GetCapabilities().Contains(TCodeHighlighterCapability::hcUserSettings));
  EXPECT_EQ(hl.GetRange(), TPasHighlighter::rsUnknown);
  // Moves away from the initial range first, since ResetRange would otherwise have nothing to
  // undo.
  hl.SetRange(TPasHighlighter::rsAsm);
  hl.ResetRange();
  EXPECT_EQ(hl.GetRange(), TPasHighlighter::rsUnknown);
  EXPECT_EQ(hl.GetAttributeCount(), 12);
  EXPECT_EQ(hl.DirectiveAttri()->Name(), "Preprocessor");
  EXPECT_EQ(hl.DirectiveAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.AsmAttri()->Name(), "Assembler");
  EXPECT_EQ(hl.CharAttri()->Name(), "Character");
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  // Unknown characters take the symbol style.
  const AnsiString line1 = "|";
  // SetLine already stands on the first token, so its kind and attribute can be read without
  // advancing.
  hl.SetLine(line1, 0);
  EXPECT_EQ(hl.GetTokenKind(), TPasHighlighter::tkUnknown);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.SymbolAttri());
  // The hash runs over letters only.
  int len = 0;
  // Letters count by alphabet position regardless of case: E is 5, n is 14, d is 4, total 23. The
  // digit in "End1" adds nothing to the hash but does count in the length, giving 4, while the
  // blank in "End x" ends the word at 3.
  EXPECT_EQ(TPasHighlighter::HashIdent("End1", len), 5 + 14 + 4);
  EXPECT_EQ(len, 4);
  EXPECT_EQ(TPasHighlighter::HashIdent("End x", len), 5 + 14 + 4);
  EXPECT_EQ(len, 3);
}

TEST(PasHighlighter, SampleSource) {
  TPasHighlighter hl(nullptr);
  const auto lines = SplitLines(hl.GetSampleSource());
  ASSERT_EQ(lines.size(), 21u);
  // Ranges must carry from line to line here: "mov" in scans[16] is Asm only because scans[15]
  // ended in range 3. Indexes count from zero, hence the size check before they are used.
  const auto scans = ScanText(hl, lines);
  EXPECT_EQ(Brief(Pas(), scans[15]), "[  ]Space [asm]Key -> 3");
  EXPECT_EQ(Brief(Pas(), scans[16]),
            "[    ]Space [mov]Asm [ ]Space [AX]Asm [,]Asm [ ]Space [1234]Asm [H]Asm -> 3");
  EXPECT_EQ(Brief(Pas(), scans[18]), "[  ]Space [end]Key [;]Symbol -> 10");
  EXPECT_EQ(Brief(Pas(), scans[19]), "[  ]Space [{$R-}]Directive -> 10");
}

// The colours of the other IDE, read from a registry store the test seeds.
class PasUserSettingsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Process id and test name keep parallel runs and neighbouring tests in separate directories.
    // The directory is cleared first, because a process id can be reused after a run that never
    // reached TearDown.
    dir_ = std::filesystem::temp_directory_path() /
           ("h3-pas-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("VELLUMAR_REGISTRY", (dir_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELLUMAR_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  static AnsiString Base() { return "\\SOFTWARE\\" + TPasHighlighter::IdeProductPath(); }
  // Creates the version key under the machine root, whereas the colour helpers below leave the
  // root key at its default. A test needs both parts. The ASSERT inside these helpers returns only
  // from the helper, so the calling test continues after a failure.
  static void AddVersion(const AnsiString& version) {
    TRegistry reg;
    reg.SetRootKey(HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(Base() + "\\" + version, true));
  }
  // The old layout keeps one string value per attribute, all under a single Highlight key.
  static void PutOld(const AnsiString& version, const AnsiString& name, const AnsiString& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base() + "\\" + version + "\\Highlight", true));
    reg.WriteString(name, value);
  }
  // The new layout gives each attribute its own key holding separate values. Writing the same name
  // twice replaces the earlier values, which lets a test fill in all attributes and then override
  // a few.
  static void PutNew(const AnsiString& version, const AnsiString& name, const char* fore,
                     const char* italic) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(Base() + "\\" + version + "\\Editor\\Highlight\\" + name, true));
    reg.WriteString("Foreground Color New", fore);
    reg.WriteString("Background Color New", "clWhite");
    reg.WriteString("Bold", "False");
    reg.WriteString("Italic", italic);
    reg.WriteString("Underline", "False");
    // The stored background is clWhite, but "Default Background" is True, so the loaded attribute
    // is expected to have clWindow instead. The foreground flag is False, so the stored colour is
    // used.
    reg.WriteString("Default Foreground", "False");
    reg.WriteString("Default Background", "True");
  }
  // A load needs the whole set: leaving out "Whitespace" alone makes it fail. The old layout
  // spells the keyword entry "Reserved_word".
  static constexpr const char* kNames[] = {"Assembler",  "Comment", "Identifier", "Reserved word",
                                           "Number",     "Whitespace", "String",  "Symbol"};

  std::filesystem::path dir_;
};

TEST_F(PasUserSettingsTest, NewLayoutSharesColoursBetweenAttributes) {
  AddVersion("7.0");
  for (const char* name : kNames) PutNew("7.0", name, "clBlack", "False");
  PutNew("7.0", "Comment", "clGreen", "True");
  PutNew("7.0", "Number", "clBlue", "False");
  PutNew("7.0", "String", "clPurple", "False");
  TPasHighlighter hl(nullptr);
  TStringList versions;
  hl.EnumUserSettings(&versions);
  ASSERT_EQ(versions.Count(), 1);
  EXPECT_TRUE(hl.UseUserSettings(0));
  EXPECT_EQ(hl.CommentAttri()->Foreground(), clGreen);
  EXPECT_EQ(hl.CommentAttri()->Background(), clWindow);
  // The store has no entry for directives, floats, hex numbers or characters. They take their
  // colours from Comment, Number and String.
  EXPECT_EQ(hl.DirectiveAttri()->Foreground(), clGreen);
  EXPECT_EQ(hl.DirectiveAttri()->Style(), TFontStyles{fsItalic});
  for (TCodeHighlighterAttributes* a : {hl.NumberAttri(), hl.FloatAttri(), hl.HexAttri()})
    EXPECT_EQ(a->Foreground(), clBlue) << a->Name();
  EXPECT_EQ(hl.StringAttri()->Foreground(), clPurple);
  EXPECT_EQ(hl.CharAttri()->Foreground(), clPurple);
  EXPECT_EQ(hl.KeyAttri()->Foreground(), clBlack);
  // Keywords are bold by default, so an empty style shows that the stored "False" replaced it.
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{});
  EXPECT_EQ(hl.KeyAttri()->Name(), "Reserved Word");
}

TEST_F(PasUserSettingsTest, OldLayoutForVersionsTwoAndThree) {
  AddVersion("3.0");
  for (const char* name : {"Assembler", "Comment", "Identifier", "Reserved_word", "Number",
                           "Whitespace", "String", "Symbol"})
    PutOld("3.0", name, "x,y,B,0,0,9,15");
  TPasHighlighter hl(nullptr);
  // The index is used without calling EnumUserSettings first.
  EXPECT_TRUE(hl.UseUserSettings(0));
  EXPECT_EQ(hl.KeyAttri()->Foreground(), clRed);
  EXPECT_EQ(hl.KeyAttri()->Background(), clWhite);
  EXPECT_EQ(hl.SymbolAttri()->Style(), TFontStyles{fsBold});
}

TEST_F(PasUserSettingsTest, AMissingAttributeChangesNothing) {
  AddVersion("7.0");
  for (const char* name : kNames)
    if (std::string(name) != "Whitespace") PutNew("7.0", name, "clRed", "True");
  TPasHighlighter hl(nullptr);
  // Seven of the eight entries are present in red italic, yet none may be applied: Comment keeps
  // clNone and keywords stay bold. Index 1 fails because only one version exists.
  EXPECT_FALSE(hl.UseUserSettings(0));
  EXPECT_FALSE(hl.UseUserSettings(1));
  EXPECT_EQ(hl.CommentAttri()->Foreground(), clNone);
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
}
