/*
 * Checks a highlighter base class through a toy scanner: its defaults, attributes, change
 * notifications, scanning, assignment and class registration, then its storage in INI files and
 * the registry. The toy builds three attributes, and a change to one of them travels through the
 * highlighter to the methods hooked on it. The storage tests save with one object and load into a
 * fresh one, so matching values must have come through the store. Each fixture test starts with an
 * empty folder and sets VELLUMAR_REGISTRY to a file inside it, which keeps stored values from
 * passing between tests. The last group loads single attributes from two IDE registry layouts.
 */
#include "editor/CodeEditHighlighter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

namespace {

// A toy language: words of letters are keywords, everything else one symbol
// per character; a "{" opens a comment that runs to "}" across lines.
class TToyHighlighter : public TCodeCustomHighlighter {
  CODE_HIGHLIGHTER_CLASS(TToyHighlighter, TCodeCustomHighlighter)
public:
  // Styles and colours are set before the change handler is installed, and the tests expect them
  // to count as defaults, not as changes. A value set after construction would show up as
  // modified.
  explicit TToyHighlighter(TComponent* AOwner) : TCodeCustomHighlighter(AOwner) {
    // Added out of name order on purpose.
    Symbol = new TCodeHighlighterAttributes("Symbol");
    AddAttribute(Symbol);
    Comment = new TCodeHighlighterAttributes("Comment");
    Comment->SetStyle({fsItalic});
    Comment->SetForeground(clGreen);
    AddAttribute(Comment);
    Key = new TCodeHighlighterAttributes("Reserved Word");
    Key->SetStyle({fsBold});
    AddAttribute(Key);
    // Passes the changed attribute on as the sender, which is how ChangeChain can expect to
    // receive h.Key itself.
    SetAttributesOnChange([this](TObject* s) { HighlightChanged(s); });
    SetDefaultFilter("Toy Files (*.toy)|*.toy");
  }
  static AnsiString GetLanguageName() { return "Toy"; }
  // Adds to the inherited set instead of replacing it, so hcRegistry from the base stays beside
  // hcUserSettings.
  static TCodeHighlighterCapabilities GetCapabilities() {
    return TCodeCustomHighlighter::GetCapabilities() + TCodeHighlighterCapability::hcUserSettings;
  }

  // The indices are the same numbers that Next stores in kind_: 0, 2 and 5. The gaps between them
  // answer nullptr, so a caller has to test the result.
  TCodeHighlighterAttributes* GetDefaultAttribute(int Index) const override {
    switch (Index) {
      case 0: return Comment;
      case 2: return Key;
      case 5: return Symbol;
      default: return nullptr;
    }
  }
  bool GetEol() const override { return eol_; }
  // The range is all that passes from one line to the next: 1 while a comment is still open, 0
  // otherwise. SetRange reads every value other than 1 as outside a comment.
  TCodeEditRange GetRange() const override { return inComment_ ? 1 : 0; }
  void SetRange(TCodeEditRange Value) override { inComment_ = Value == 1; }
  void ResetRange() override { inComment_ = false; }
  // The token is the text from tokenPos_ up to run_. At the end of the line Next makes the two
  // equal, so the result is empty there.
  AnsiString GetToken() const override { return line_.substr(tokenPos_, run_ - tokenPos_); }
  // At the end of the line this still answers for the last token, because Next returns there
  // before it touches kind_. Callers should look at GetEol first.
  TCodeHighlighterAttributes* GetTokenAttribute() const override {
    return kind_ == 0 ? Comment : kind_ == 2 ? Key : Symbol;
  }
  int GetTokenKind() const override { return kind_; }
  int GetTokenPos() const override { return static_cast<int>(tokenPos_); }
  AnsiString GetSampleSource() const override { return sample_; }
  void SetSampleSource(const AnsiString& Value) override { sample_ = Value; }
  // Scans the first token at once, so GetToken is valid before any call to Next; an empty line is
  // at its end immediately. inComment_ is deliberately left alone here, since a comment opened on
  // an earlier line must go on. The line number is not used.
  void SetLine(const AnsiString& NewValue, int) override {
    line_ = NewValue;
    run_ = 0;
    eol_ = false;
    Next();
  }
  // Each call starts where the last token ended and consumes at least one character until the line
  // runs out. For "ab+{c" the tokens are "ab" at 0, "+" at 2 and "{c" at 3.
  void Next() override {
    tokenPos_ = run_;
    if (run_ >= line_.size()) {
      eol_ = true;
      return;
    }
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Tested before the letters, because inside a comment letters are comment text too. A second
    // "{" in a comment has no effect, so one "}" closes it: comments do not nest.
    if (inComment_ || line_[run_] == '{') {
      inComment_ = true;
      kind_ = 0;
      while (run_ < line_.size() && line_[run_] != '}') ++run_;
      // If the loop stopped before the end of the line it stopped at "}", which becomes part of
      // this token and closes the comment. Otherwise inComment_ stays set and the next line
      // continues the comment.
      if (run_ < line_.size()) {
        ++run_;
        inComment_ = false;
      }
    } else if (alpha(line_[run_])) {
      kind_ = 2;
      while (run_ < line_.size() && alpha(line_[run_])) ++run_;
    } else {
      // Takes exactly one character, so spaces, digits and a "}" outside a comment are each a
      // token of their own.
      kind_ = 5;
      ++run_;
    }
  }

  // Public so that the tests can change one attribute directly and then look at what the
  // highlighter reports or stores.
  TCodeHighlighterAttributes* Symbol;
  TCodeHighlighterAttributes* Comment;
  TCodeHighlighterAttributes* Key;

private:
  AnsiString line_;
  AnsiString sample_;
  size_t run_ = 0, tokenPos_ = 0;
  int kind_ = 5;
  // Starts true so that a scan loop on an object without a line ends at once.
  bool eol_ = true;
  bool inComment_ = false;
};

// Adds nothing of its own; it exists so that Assign and InheritsFrom can be tested with a real
// descendant.
class TToyChild : public TToyHighlighter {
  CODE_HIGHLIGHTER_CLASS(TToyChild, TToyHighlighter)
public:
  using TToyHighlighter::TToyHighlighter;
};

// A scratch folder and registry store per test.
class HighlighterTest : public ::testing::Test {
protected:
  // The process id keeps parallel runs apart and the test name keeps tests apart. The folder is
  // removed before it is created because an earlier run that broke off may have left files under
  // the same name.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("e1b-hl-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::setenv("VELLUMAR_REGISTRY", (dir_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELLUMAR_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  // Only builds a path inside the scratch folder; the file itself need not exist, which the
  // missing-file checks use.
  AnsiString File(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

// Counts the notifications a subscriber of the change chain receives.
struct Listener {
  void Changed(TObject* Sender) {
    ++count;
    last = Sender;
  }
  // Builds a new method value on each call. Unhooking with a second value must still find the
  // first, so the chain has to match by object and function.
  TMethod<void(TObject*)> Method() { return MakeMethod<&Listener::Changed>(this); }
  int count = 0;
  TObject* last = nullptr;
};

TEST_F(HighlighterTest, BaseDefaults) {
  TToyHighlighter h(nullptr);
  EXPECT_TRUE(h.Enabled());
  EXPECT_EQ(h.WordBreakChars(), TCodeCharSet("!\"'()*+,-./:;=?[\\]^{|}"));
  EXPECT_FALSE(h.WordBreakChars().Contains('_'));
  // Called on the base class this gives the base's own answer, while HighlighterClass() below must
  // lead to the toy's, even though these functions are static.
  EXPECT_EQ(TCodeCustomHighlighter::GetLanguageName(), "<Unknown>");
  EXPECT_EQ(TCodeCustomHighlighter::GetCapabilities(),
            TCodeHighlighterCapabilities{TCodeHighlighterCapability::hcRegistry});
  EXPECT_EQ(h.HighlighterClass()->GetLanguageName(), "Toy");
  EXPECT_TRUE(h.HighlighterClass()->GetCapabilities().Contains(
      TCodeHighlighterCapability::hcUserSettings));
  const TCodeCharSet ident = h.GetIdentChars();
  EXPECT_FALSE(ident.Contains(' '));
  EXPECT_TRUE(ident.Contains('!'));
  // Where char is signed this character is negative, so the check also covers how the set indexes
  // bytes above 127.
  EXPECT_TRUE(ident.Contains('\xFF'));
  EXPECT_EQ(h.GetRange(), 0);
  EXPECT_FALSE(h.UnusedQuery());
  EXPECT_FALSE(h.UseUserSettings(0));
  // The list starts with one entry, so a count of 0 afterwards shows that EnumUserSettings empties
  // the list it is given and does not merely add nothing.
  TStringList settings;
  settings.Add("x");
  h.EnumUserSettings(&settings);
  EXPECT_EQ(settings.Count(), 0);
  EXPECT_TRUE(h.IsFilterStored());
}

TEST_F(HighlighterTest, AttributesInNameOrderAndDefaults) {
  TToyHighlighter h(nullptr);
  // Fatal on purpose: with fewer attributes the lookups below would dereference nullptr.
  ASSERT_EQ(h.GetAttributeCount(), 3);
  EXPECT_EQ(h.GetAttribute(0)->Name(), "Comment");
  EXPECT_EQ(h.GetAttribute(1)->Name(), "Reserved Word");
  EXPECT_EQ(h.GetAttribute(2)->Name(), "Symbol");
  // One step outside either end of the valid range 0 to 2 answers nullptr instead of raising.
  EXPECT_EQ(h.GetAttribute(-1), nullptr);
  EXPECT_EQ(h.GetAttribute(3), nullptr);
  // A fresh attribute has no colours; the constructor's values are the defaults.
  EXPECT_EQ(h.Symbol->Background(), clNone);
  EXPECT_EQ(h.Symbol->Foreground(), clNone);
  EXPECT_EQ(h.Comment->ForegroundDefault(), clGreen);
  EXPECT_EQ(h.Comment->StyleDefault(), TFontStyles{fsItalic});
  EXPECT_FALSE(h.Comment->IsForegroundStored());
  // Red differs from the default green, and that difference alone makes the value one to be
  // stored. The default itself must not move with it.
  h.Comment->SetForeground(clRed);
  EXPECT_TRUE(h.Comment->IsForegroundStored());
  EXPECT_EQ(h.Comment->ForegroundDefault(), clGreen);
}

TEST_F(HighlighterTest, DuplicateAttributeNameRaises) {
  TToyHighlighter h(nullptr);
  // Names compare without regard to case; the refused attribute is freed.
  EXPECT_THROW(h.AddAttribute(new TCodeHighlighterAttributes("symbol")), EStringListError);
  EXPECT_EQ(h.GetAttributeCount(), 3);
}

TEST_F(HighlighterTest, StyleAsInteger) {
  // The integer is a sum of bits: bold 1, italic 2, underline 4, strikeout 8. So 3 is bold and
  // italic, and 20 is 16 + 4, of which only the 4 survives and gives underline.
  struct {
    int value;
    TFontStyles style;
  } cases[] = {
      {0, {}},
      {1, {fsBold}},
      {3, {fsBold, fsItalic}},
      {8, {fsStrikeOut}},
      {15, {fsBold, fsItalic, fsUnderline, fsStrikeOut}},
      {16 + 4, {fsUnderline}},  // bits above 8 are ignored
  };
  TCodeHighlighterAttributes a("A");
  for (const auto& c : cases) {
    // Starts from italic and underline, 6 as an integer, which is none of the expected results. A
    // call that did nothing, or only added styles, would therefore fail, most plainly for the
    // value 0.
    a.SetStyle({fsItalic, fsUnderline});
    a.SetStyleFromInteger(c.value);
    EXPECT_EQ(a.Style(), c.style) << c.value;
    EXPECT_EQ(a.GetStyleAsInteger(), c.value & 15) << c.value;
  }
}

TEST_F(HighlighterTest, AttributeChangeEvents) {
  TCodeHighlighterAttributes a("A");
  int changes = 0;
  a.OnChange = [&](TObject* s) {
    EXPECT_EQ(s, &a);
    ++changes;
  };
  a.SetForeground(clNone);  // the same value: nothing
  EXPECT_EQ(changes, 0);
  a.SetForeground(clRed);
  a.SetBackground(clBlue);
  a.SetStyle({fsBold});
  EXPECT_EQ(changes, 3);

  // AssignColorAndStyle: one event however many values differ, the name stays.
  TCodeHighlighterAttributes b("B");
  b.SetForeground(clLime);
  b.SetStyle({fsItalic});
  changes = 0;
  // All three values differ here: red becomes lime, blue becomes clNone and bold becomes italic. b
  // has no OnChange handler, so its own setters above did not add to the count.
  a.AssignColorAndStyle(&b);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(a.Name(), "A");
  EXPECT_EQ(a.Background(), clNone);
  // Nothing differs any more, so the second copy must stay silent and the count stays at 1.
  a.AssignColorAndStyle(&b);
  EXPECT_EQ(changes, 1);
  // Assign takes the name as well.
  a.Assign(&b);
  EXPECT_EQ(a.Name(), "B");
  // Another kind of source: the class library's error.
  TStringList list;
  EXPECT_THROW(a.Assign(&list), EConvertError);
}

TEST_F(HighlighterTest, ChangeChain) {
  TToyHighlighter h(nullptr);
  Listener l1, l2;
  h.HookChangeEvent(l1.Method());
  h.HookChangeEvent(l2.Method());
  h.Key->SetForeground(clRed);
  EXPECT_EQ(l1.count, 1);
  EXPECT_EQ(l2.count, 1);
  EXPECT_EQ(l1.last, h.Key);  // the changed attribute is the sender

  h.SetEnabled(true);  // unchanged: nothing
  EXPECT_EQ(l1.count, 1);
  h.SetEnabled(false);
  EXPECT_EQ(l1.count, 2);
  // A null sender means that the highlighter as a whole changed and not one attribute, so a
  // subscriber must not dereference the sender unchecked.
  EXPECT_EQ(l1.last, nullptr);

  // While loading from a form stream nothing is told; Loaded tells once.
  h.BeginLoading();
  // This change is held back: the count stays at 2 here and reaches 3 only through Loaded.
  h.Key->SetForeground(clBlue);
  EXPECT_EQ(l1.count, 2);
  h.Loaded();
  EXPECT_EQ(l1.count, 3);

  h.UnhookChangeEvent(l1.Method());
  h.Symbol->SetStyle({fsBold});
  EXPECT_EQ(l1.count, 3);
  // The second listener heard the colour, the enabled flag, the end of loading and this style,
  // which makes 4. The first was unhooked before the style and stays at 3.
  EXPECT_EQ(l2.count, 4);
  // An empty method is refused when it is hooked, so the error appears here and not at some later
  // notification.
  EXPECT_THROW(h.HookChangeEvent({}), ECodeMethodChain);
}

// An editor-like subscriber still hooked when the highlighter is freed: it
// is told through its free notification and only forgets the highlighter.
class TSubscriber : public TComponent {
public:
  // Two separate registrations: the hook brings attribute changes, while FreeNotification brings
  // the news that the highlighter is being destroyed. Without the second, hl would be left
  // pointing at a freed object.
  explicit TSubscriber(TCodeCustomHighlighter* h) : TComponent(nullptr), hl(h) {
    hl->HookChangeEvent(MakeMethod<&TSubscriber::Changed>(this));
    hl->FreeNotification(this);
  }
  void Changed(TObject*) { ++count; }
  TCodeCustomHighlighter* hl;
  int count = 0;
  bool told = false;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Both tests are needed, since a component can be told about other components and other
    // operations. Clearing hl makes a later notification for the same address harmless to this
    // object.
    if (AComponent == hl && Operation == TOperation::opRemove) {
      hl = nullptr;
      told = true;
    }
  }
};

TEST_F(HighlighterTest, HighlighterFreedWhileHooked) {
  auto* h = new TToyHighlighter(nullptr);
  TSubscriber s(h);
  // Going from bold to no style is a real change, so the count of 1 proves that the hook is live
  // before the highlighter is deleted.
  h->Key->SetStyle({});
  EXPECT_EQ(s.count, 1);
  delete h;
  EXPECT_TRUE(s.told);
}

TEST_F(HighlighterTest, ScanningInterface) {
  TToyHighlighter h(nullptr);
  h.ResetRange();
  h.SetLine("ab+{c", 1);
  std::vector<std::pair<AnsiString, int>> tokens;
  // Reads the token before calling Next, because SetLine has already scanned the first one.
  // Calling Next first would lose "ab".
  while (!h.GetEol()) {
    tokens.emplace_back(h.GetToken(), h.GetTokenPos());
    h.Next();
  }
  EXPECT_EQ(tokens, (std::vector<std::pair<AnsiString, int>>{{"ab", 0}, {"+", 2}, {"{c", 3}}));
  EXPECT_EQ(h.GetRange(), 1);
  // The first line left the comment open, so "x}" is still comment text and closes it, and "y"
  // follows as a keyword. NextToEol skips that word and the range ends at 0.
  h.SetLine("x}y", 2);
  EXPECT_EQ(h.GetTokenAttribute(), h.Comment);
  h.NextToEol();
  EXPECT_TRUE(h.GetEol());
  EXPECT_EQ(h.GetRange(), 0);
}

TEST_F(HighlighterTest, AssignFromAnotherHighlighter) {
  // Everything set on b differs from what a starts with, so each comparison after the Assign fails
  // if that property is not copied.
  TToyHighlighter a(nullptr), b(nullptr);
  b.Key->SetForeground(clRed);
  b.Key->SetStyle({fsUnderline});
  b.SetSampleSource("sample");
  b.SetDefaultFilter("other");
  b.SetEnabled(false);
  b.SetWordBreakChars(TCodeCharSet(".,"));
  a.Assign(&b);
  EXPECT_EQ(a.Key->Foreground(), clRed);
  EXPECT_EQ(a.Key->Style(), TFontStyles{fsUnderline});
  EXPECT_EQ(a.GetSampleSource(), "sample");
  EXPECT_EQ(a.DefaultFilter(), "other");
  EXPECT_FALSE(a.Enabled());
  EXPECT_EQ(a.WordBreakChars(), TCodeCharSet(".,"));

  // The sample source comes only from the same class or a descendant.
  TToyChild child(nullptr);
  child.SetSampleSource("child");
  a.Assign(&child);
  EXPECT_EQ(a.GetSampleSource(), "child");
  a.SetSampleSource("a");
  child.Assign(&a);
  EXPECT_EQ(child.GetSampleSource(), "child");
  EXPECT_TRUE(TToyChild::StaticClass()->InheritsFrom(TCodeCustomHighlighter::StaticClass()));
  EXPECT_FALSE(TToyHighlighter::StaticClass()->InheritsFrom(TToyChild::StaticClass()));
}

TEST_F(HighlighterTest, RegisteredClasses) {
  // The list is shared by the whole process, so the test compares with the count it found and not
  // with a fixed number.
  const int before = RegisteredHighlighters().Count();
  RegisterHighlighter(TToyHighlighter::StaticClass());
  RegisterHighlighter(TToyHighlighter::StaticClass());
  RegisterHighlighter(TToyChild::StaticClass());
  const TCodeHighlighterList& list = RegisteredHighlighters();
  const int toy = list.IndexOfClass(TToyHighlighter::StaticClass());
  ASSERT_GE(toy, 0);
  // Three registrations may add at most two entries, since the repeated class must not be listed
  // twice. An upper bound is used because the classes are already present if the test runs again
  // in the same process.
  EXPECT_LE(list.Count(), before + 2);
  EXPECT_STREQ(list.Classes(toy)->ClassName, "TToyHighlighter");
  // A class reference creates objects of its class.
  std::unique_ptr<TCodeCustomHighlighter> made(list.Classes(toy)->Create(nullptr));
  EXPECT_NE(dynamic_cast<TToyHighlighter*>(made.get()), nullptr);
  // The base class has no creating function, so code that holds any class reference must check
  // Create before calling it.
  EXPECT_EQ(TCodeCustomHighlighter::StaticClass()->Create, nullptr);
}

TEST_F(HighlighterTest, IniRoundTrip) {
  const AnsiString path = File("Toy.ini");
  {
    TToyHighlighter h(nullptr);
    h.Comment->SetBackground(clWindow);
    h.Comment->SetForeground(clNavy);
    h.Key->SetStyle({fsBold, fsStrikeOut});
    h.Symbol->SetForeground(RGB(1, 2, 3));
    EXPECT_TRUE(h.SaveToFile(path));
  }
  // The sections in name order, keys in their fixed order, decimal values.
  EXPECT_EQ(ReadFileBytes(path),
            "[Comment]\r\nBackground=-16777211\r\nForeground=8388608\r\nStyle=2\r\n\r\n"
            "[Reserved Word]\r\nBackground=536870911\r\nForeground=536870911\r\nStyle=9\r\n\r\n"
            "[Symbol]\r\nBackground=536870911\r\nForeground=197121\r\nStyle=0\r\n");
  TToyHighlighter h(nullptr);
  Listener l;
  h.HookChangeEvent(l.Method());
  EXPECT_TRUE(h.LoadFromFile(path));
  EXPECT_EQ(h.Comment->Background(), clWindow);
  EXPECT_EQ(h.Comment->Foreground(), clNavy);
  EXPECT_EQ(h.Comment->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(h.Key->Style(), (TFontStyles{fsBold, fsStrikeOut}));
  EXPECT_EQ(h.Symbol->Foreground(), RGB(1, 2, 3));
  // Only asks for some notification, so the number of events that one load sends is left open.
  EXPECT_GT(l.count, 0);
  // Loading changes the current values, not the defaults.
  EXPECT_EQ(h.Comment->ForegroundDefault(), clGreen);
}

TEST_F(HighlighterTest, IniPartialFile) {
  const AnsiString path = File("Partial.ini");
  WriteFileAtomic(path, "[Symbol]\r\nStyle=3\r\n[Comment]\r\n");
  TToyHighlighter h(nullptr);
  // Comment's section is empty and Reserved Word has none: False, yet the
  // Symbol section is applied and only its style changes.
  EXPECT_FALSE(h.LoadFromFile(path));
  EXPECT_EQ(h.Symbol->Style(), (TFontStyles{fsBold, fsItalic}));
  EXPECT_EQ(h.Symbol->Foreground(), clNone);
  EXPECT_EQ(h.Comment->Foreground(), clGreen);
  EXPECT_EQ(h.Comment->Style(), TFontStyles{fsItalic});
  // A missing file answers False and raises nothing.
  EXPECT_FALSE(h.LoadFromFile(File("missing.ini")));
  // Numbers that are no colour (past red, green and blue; a system colour
  // past the table) leave the colours as they were.
  WriteFileAtomic(path, "[Symbol]\r\nForeground=16777216\r\nBackground=-16777185\r\n");
  // 16777216 is one more than the largest RGB value, 0xFFFFFF, and -16777185 lies 31 above
  // -16777216, where clWindow lies 5 above it. Setting clWindow first makes a refused value
  // distinguishable from a reset to clNone.
  h.Symbol->SetBackground(clWindow);
  h.LoadFromFile(path);
  EXPECT_EQ(h.Symbol->Foreground(), clNone);
  EXPECT_EQ(h.Symbol->Background(), clWindow);
}

TEST_F(HighlighterTest, IniSaveKeepsOtherSectionsAndFailsLoudly) {
  const AnsiString path = File("Keep.ini");
  WriteFileAtomic(path, "[Other]\r\nx=1\r\n");
  TToyHighlighter h(nullptr);
  EXPECT_TRUE(h.SaveToFile(path));
  TMemIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Other", "x", ""), "1");
  // The fallback of -1 cannot be confused with the stored 0, so this fails if the save wrote no
  // Symbol section.
  EXPECT_EQ(ini.ReadInteger("Symbol", "Style", -1), 0);
  // A file in a folder that does not exist cannot be written: raised, not
  // answered True.
  EXPECT_ANY_THROW(h.SaveToFile(File("no/such/dir/Toy.ini")));
}

TEST_F(HighlighterTest, RegistryRoundTrip) {
  {
    TToyHighlighter h(nullptr);
    h.Key->SetForeground(clMaroon);
    h.Key->SetStyle({fsItalic});
    h.Comment->SetBackground(clYellow);
    EXPECT_TRUE(h.SaveToRegistry(HKEY_CURRENT_USER, "Software\\Vellumar\\Toy"));
  }
  TRegistry reg;
  // Each attribute has a sub-key under its own name, spaces included, below the key that was
  // passed to SaveToRegistry.
  ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Vellumar\\Toy\\Reserved Word"));
  EXPECT_EQ(reg.ReadInteger("Foreground"), clMaroon);
  EXPECT_EQ(reg.ReadInteger("Style"), 2);
  reg.CloseKey();

  TToyHighlighter h(nullptr);
  EXPECT_TRUE(h.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Vellumar\\Toy"));
  EXPECT_EQ(h.Key->Foreground(), clMaroon);
  EXPECT_EQ(h.Key->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(h.Comment->Background(), clYellow);
  EXPECT_FALSE(h.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Vellumar\\Missing"));

  // One attribute without a sub-key: False, the others still load, and the
  // registry's current key is the same after each attribute.
  ASSERT_TRUE(reg.OpenKey("Software\\Vellumar\\Toy", false));
  ASSERT_TRUE(reg.DeleteKey("Symbol"));
  reg.CloseKey();
  TToyHighlighter h2(nullptr);
  EXPECT_FALSE(h2.LoadFromRegistry(HKEY_CURRENT_USER, "Software\\Vellumar\\Toy"));
  EXPECT_EQ(h2.Key->Foreground(), clMaroon);
  TRegistry r2;
  ASSERT_TRUE(r2.OpenKey("Software\\Vellumar\\Toy", false));
  // An attribute opens its sub-key relative to the registry's current key. If it did not go back
  // afterwards, on failure as well as on success, the next attribute would be looked up below the
  // wrong key.
  EXPECT_TRUE(h2.Comment->LoadFromRegistry(&r2));
  EXPECT_EQ(r2.CurrentPath(), "Software\\Vellumar\\Toy");
  EXPECT_FALSE(h2.Symbol->LoadFromRegistry(&r2));
  EXPECT_EQ(r2.CurrentPath(), "Software\\Vellumar\\Toy");
}

// Writes the two layouts that LoadFromIdeRegistry reads, chosen by its last argument: the old one
// keeps an element in a single comma-separated string, the new one gives it a key of its own with
// named values.
class IdeRegistryTest : public HighlighterTest {
protected:
  // A failed ASSERT here leaves only this helper; the calling test goes on and reports its own
  // failures too.
  void PutOld(const AnsiString& value) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Ide\\Old", true));
    reg.WriteString("Comment", value);
  }
  // Opens the same key on every call and keeps what is already in it, so a second call changes
  // only the values its function touches.
  void WithNewKey(const std::function<void(TRegistry&)>& f) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Ide\\New\\Comment", true));
    f(reg);
  }
};

TEST_F(IdeRegistryTest, OldLayout) {
  TCodeHighlighterAttributes a("Comment");
  // The third field holds style letters, the next two say whether to use the default foreground
  // and background, and the last two are palette indices. Here foreground flag 1 gives
  // clWindowText and index 3 is ignored, while background flag 0 lets index 12 give clBlue.
  PutOld("x,y,BU,1,0,3,12");
  EXPECT_TRUE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\Old", "Comment", true));
  EXPECT_EQ(a.Style(), (TFontStyles{fsBold, fsUnderline}));
  EXPECT_EQ(a.Foreground(), clWindowText);
  EXPECT_EQ(a.Background(), clBlue);

  PutOld("x,y,I,0,1,9,0");
  EXPECT_TRUE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\Old", "Comment", true));
  EXPECT_EQ(a.Style(), TFontStyles{fsItalic});
  EXPECT_EQ(a.Foreground(), clRed);
  EXPECT_EQ(a.Background(), clWindow);
}

// Bad stored values answer False and leave the attribute as it was.
TEST_F(IdeRegistryTest, OldLayoutBadValues) {
  const char* bad[] = {
      "x,y,B,0,0,16,1",   // foreground index past the palette
      "x,y,B,0,0,1,-1",   // negative background index
      "x,y,B,0,0,abc,1",  // not a number
      "x,y,B,0,0,1",      // too few fields
      "",
  };
  for (const char* value : bad) {
    TCodeHighlighterAttributes a("Comment");
    // Sets a colour and a style that no row contains. The first three rows carry a valid "B", so a
    // loader that applied fields before checking all of them would be caught here.
    a.SetForeground(clTeal);
    a.SetStyle({fsStrikeOut});
    PutOld(value);
    EXPECT_FALSE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\Old", "Comment", true))
        << value;
    EXPECT_EQ(a.Foreground(), clTeal) << value;
    EXPECT_EQ(a.Background(), clNone) << value;
    EXPECT_EQ(a.Style(), TFontStyles{fsStrikeOut}) << value;
  }
  TCodeHighlighterAttributes a("Comment");
  // The key exists but holds no such value; the next call names a key that does not exist. Both
  // are plain failures, not exceptions.
  EXPECT_FALSE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\Old", "Nothing", true));
  EXPECT_FALSE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\None", "Comment", true));
}

TEST_F(IdeRegistryTest, NewLayout) {
  // The foreground comes as a palette index, 4 for clNavy, and the background as a colour name.
  // The flags are text in several spellings: "True" and "1" switch a style on, "false", "0" and
  // "FALSE" mean no.
  WithNewKey([](TRegistry& reg) {
    reg.WriteInteger("Foreground Color", 4);
    reg.WriteString("Background Color New", "clCream");
    reg.WriteString("Bold", "True");
    reg.WriteString("Italic", "false");
    reg.WriteString("Underline", "1");
    reg.WriteString("Default Foreground", "0");
    reg.WriteString("Default Background", "FALSE");
  });
  TCodeHighlighterAttributes a("Comment");
  EXPECT_TRUE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\New", "Comment", false));
  EXPECT_EQ(a.Foreground(), clNavy);
  EXPECT_EQ(a.Background(), clCream);
  EXPECT_EQ(a.Style(), (TFontStyles{fsBold, fsUnderline}));

  // The colours of the first call are still stored, so this shows that the default flags win over
  // them.
  WithNewKey([](TRegistry& reg) {
    reg.WriteString("Default Foreground", "yes");
    reg.WriteString("Default Background", "True");
  });
  EXPECT_TRUE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\New", "Comment", false));
  EXPECT_EQ(a.Foreground(), clWindowText);
  EXPECT_EQ(a.Background(), clWindow);
}

TEST_F(IdeRegistryTest, NewLayoutMissingOrBadValues) {
  // A complete record that would load, so each case below fails only because of the one thing it
  // spoils.
  auto fill = [](TRegistry& reg) {
    reg.WriteInteger("Foreground Color", 1);
    reg.WriteInteger("Background Color", 2);
    for (const char* n : {"Bold", "Italic", "Underline", "Default Foreground", "Default Background"})
      reg.WriteString(n, "0");
  };
  struct {
    const char* what;
    std::function<void(TRegistry&)> spoil;
  } cases[] = {
      {"no foreground", [](TRegistry& r) { r.DeleteValue("Foreground Color"); }},
      {"no background", [](TRegistry& r) { r.DeleteValue("Background Color"); }},
      {"no Underline", [](TRegistry& r) { r.DeleteValue("Underline"); }},
      {"no Default Background", [](TRegistry& r) { r.DeleteValue("Default Background"); }},
      {"index past the palette", [](TRegistry& r) { r.WriteInteger("Foreground Color", 16); }},
      {"huge index", [](TRegistry& r) { r.WriteInteger("Background Color", 0x7FFFFFFF); }},
      {"negative index", [](TRegistry& r) { r.WriteInteger("Background Color", -1); }},
      {"index stored as text", [](TRegistry& r) { r.WriteString("Foreground Color", "3"); }},
      {"unknown colour name",
       [](TRegistry& r) {
         // The index has to go first, so that the unknown name is the only foreground value left
         // in the key.
         r.DeleteValue("Foreground Color");
         r.WriteString("Foreground Color New", "clNoSuchColour");
       }},
  };
  for (const auto& c : cases) {
    // Starts every case from an empty store. Otherwise a value added by one case, such as a text
    // index, could decide the result of the next.
    std::filesystem::remove(dir_ / "registry.dat");
    WithNewKey(fill);
    WithNewKey(c.spoil);
    TCodeHighlighterAttributes a("Comment");
    // Aqua is set while the foreground stays clNone, so a load that applied only one of the
    // colours before failing would show.
    a.SetBackground(clAqua);
    EXPECT_FALSE(a.LoadFromIdeRegistry(HKEY_CURRENT_USER, "Software\\Ide\\New", "Comment", false))
        << c.what;
    EXPECT_EQ(a.Background(), clAqua) << c.what;
    EXPECT_EQ(a.Foreground(), clNone) << c.what;
  }
}

}  // namespace
