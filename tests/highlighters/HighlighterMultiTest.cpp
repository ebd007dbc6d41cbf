// The multi-language highlighter with small toy scanners: markers and the
// pieces between them, the packing of the ranges, restoring a line's state
// from its range, the schemes' properties and events, and the faults it
// must not have (hanging on empty matches, recursing into itself, raising
// on out-of-range states while painting).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "highlighters/HighlighterMulti.h"
#include "tests/highlighters/ScanHelpers.h"

namespace {

// Words, runs of blanks and single symbols; "(" and ")" count a depth that
// is carried to the next line as the range.
class TToyHighlighter : public TCodeCustomHighlighter {
  CODE_HIGHLIGHTER_CLASS(TToyHighlighter, TCodeCustomHighlighter)
public:
  explicit TToyHighlighter(TComponent* AOwner, const std::string& prefix = "Toy")
      : TCodeCustomHighlighter(AOwner) {
    word = new TCodeHighlighterAttributes(prefix + "Word");
    AddAttribute(word);
    space = new TCodeHighlighterAttributes(prefix + "Space");
    AddAttribute(space);
    symbol = new TCodeHighlighterAttributes(prefix + "Symbol");
    AddAttribute(symbol);
    SetAttributesOnChange([this](TObject* s) { HighlightChanged(s); });
  }
  static AnsiString GetLanguageName() { return "Toy"; }
  TCodeHighlighterAttributes* GetDefaultAttribute(int) const override { return nullptr; }
  bool GetEol() const override { return kind_ == 0; }
  TCodeEditRange GetRange() const override { return depth_; }
  void SetRange(TCodeEditRange Value) override { depth_ = Value; }
  void ResetRange() override { depth_ = 0; }
  AnsiString GetToken() const override { return line_.substr(pos_, run_ - pos_); }
  TCodeHighlighterAttributes* GetTokenAttribute() const override {
    switch (kind_) {
      case 1: return word;
      case 2: return space;
      case 3: return symbol;
      default: return nullptr;
    }
  }
  int GetTokenKind() const override { return kind_; }
  int GetTokenPos() const override { return static_cast<int>(pos_); }
  void SetLine(const AnsiString& NewValue, int) override {
    line_ = NewValue;
    run_ = 0;
    ++lines;
    Next();
  }
  void Next() override {
    pos_ = run_;
    if (run_ >= line_.size()) {
      kind_ = 0;
      return;
    }
    const unsigned char c = static_cast<unsigned char>(line_[run_]);
    if (std::isalnum(c)) {
      while (run_ < line_.size() && std::isalnum(static_cast<unsigned char>(line_[run_]))) ++run_;
      kind_ = 1;
    } else if (c == ' ') {
      while (run_ < line_.size() && line_[run_] == ' ') ++run_;
      kind_ = 2;
    } else {
      if (c == '(') ++depth_;
      if (c == ')' && depth_ > 0) --depth_;
      ++run_;
      kind_ = 3;
    }
  }

  TCodeHighlighterAttributes* word;
  TCodeHighlighterAttributes* space;
  TCodeHighlighterAttributes* symbol;
  int lines = 0;

private:
  std::string line_;
  std::size_t pos_ = 0;
  std::size_t run_ = 0;
  int kind_ = 0;
  int depth_ = 0;
};

// "[text]kind" for each token, then "-> range".
std::string Brief(TCodeCustomHighlighter& hl, const std::string& line, int range = -1) {
  const scan_test::TLineScan scan = scan_test::ScanLine(hl, line, range);
  std::string s;
  for (const scan_test::TToken& t : scan.Tokens)
    s += "[" + t.Text + "]" + std::to_string(t.Kind) + " ";
  return s + "-> " + std::to_string(scan.Range);
}

class Counter : public TObject {
public:
  void Changed(TObject* Sender) {
    ++count;
    last = Sender;
  }
  int count = 0;
  TObject* last = nullptr;
};

class MultiTest : public ::testing::Test {
protected:
  TScheme* AddScheme(const std::string& name, const std::string& start, const std::string& end,
                     TCodeCustomHighlighter* hl) {
    TScheme* s = multi.Schemes()->Add();
    s->SetSchemeName(name);
    s->SetCaseSensitive(false);
    s->SetStartExpr(start);
    s->SetEndExpr(end);
    s->SetHighlighter(hl);
    return s;
  }
  // Style, script and PHP blocks, in this order (schemes 0, 1, 2).
  void HtmlLikeSchemes() {
    AddScheme("Css", "<style[^>]*>", "</style>", &css);
    AddScheme("Script", "<script[^>]*>", "</script>", &js);
    AddScheme("Php", "<\\?(php)?", "\\?>", &php);
    multi.SetDefaultHighlighter(&def);
  }

  // The markers of Line searched the plain way, from the state Scheme (-1
  // outside any block): a fresh engine for each try, every scheme in order.
  std::vector<TMarker> PlainMarkers(const std::string& line, int scheme) {
    std::vector<TMarker> markers;
    std::string rest = line;
    int offset = 0;
    while (!rest.empty()) {
      TRegexEngine re;
      int pos = 0, len = 0;
      if (scheme < 0) {
        for (int i = 0; i < multi.Schemes()->Count(); ++i) {
          TScheme* s = multi.Schemes()->Items(i);
          TRegexEngine fresh;
          fresh.SetExpression(s->StartExpr());
          fresh.SetModifierI(!s->CaseSensitive());
          if (!fresh.Exec(rest)) continue;
          pos = fresh.MatchStart(0);
          len = fresh.MatchLength(0);
          if (len > 0) markers.push_back({i, pos + offset, len, fresh.Match(0), true});
          scheme = i;
          break;
        }
        if (pos == 0) break;
      } else {
        TScheme* s = multi.Schemes()->Items(scheme);
        re.SetExpression(s->EndExpr());
        re.SetModifierI(!s->CaseSensitive());
        if (!re.Exec(rest)) break;
        pos = re.MatchStart(0);
        len = re.MatchLength(0);
        if (len > 0) markers.push_back({scheme, pos + offset, len, re.Match(0), false});
        scheme = -1;
      }
      const int consumed = std::max(1, pos - 1 + len);
      rest.erase(0, static_cast<std::size_t>(consumed));
      offset += consumed;
    }
    return markers;
  }

  TToyHighlighter def{nullptr, "Html"};
  TToyHighlighter css{nullptr, "Css"};
  TToyHighlighter js{nullptr, "Js"};
  TToyHighlighter php{nullptr, "Php"};
  TMultiHighlighter multi{nullptr};
};

TEST_F(MultiTest, MarkersAndPiecesAtWholeLinePositions) {
  HtmlLikeSchemes();
  multi.SetLine("a <?php echo 1; ?> b", 0);
  std::vector<std::string> got;
  std::vector<TCodeHighlighterAttributes*> attrs;
  while (!multi.GetEol()) {
    got.push_back(std::to_string(multi.GetTokenPos()) + ":" + multi.GetToken());
    attrs.push_back(multi.GetTokenAttribute());
    multi.Next();
  }
  EXPECT_EQ(got, (std::vector<std::string>{"0:a", "1: ", "2:<?php", "7: ", "8:echo", "12: ", "13:1",
                                           "14:;", "15: ", "16:?>", "18: ", "19:b"}));
  EXPECT_EQ(attrs[0], def.word);
  EXPECT_EQ(attrs[2], multi.Schemes()->Items(2)->MarkerAttri());
  EXPECT_EQ(attrs[4], php.word);
  EXPECT_EQ(attrs[9], multi.Schemes()->Items(2)->MarkerAttri());
  EXPECT_EQ(attrs[11], def.word);
  EXPECT_EQ(multi.GetTokenPos(), 20);

  EXPECT_EQ(Brief(multi, "a <?php echo 1; ?> b"),
            "[a]1 [ ]2 [<?php]0 [ ]2 [echo]1 [ ]2 [1]1 [;]3 [ ]2 [?>]0 [ ]2 [b]1 -> 0");
  // Markers one after the other, and markers at both ends of the line.
  EXPECT_EQ(Brief(multi, "<?\?><?x?>"), "[<?]0 [?>]0 [<?]0 [x]1 [?>]0 -> 0");
  EXPECT_EQ(Brief(multi, ""), "-> 0");
}

TEST_F(MultiTest, ABlockLeftOpenCarriesToTheNextLine) {
  HtmlLikeSchemes();
  // Inside PHP (scheme 2, code 3), the PHP scanner's depth 1, the default's 0.
  EXPECT_EQ(Brief(multi, "x <?php ("), "[x]1 [ ]2 [<?php]0 [ ]2 [(]3 -> 11");
  EXPECT_EQ(multi.CurrScheme(), 2);
  const TCodeEditRange inside = multi.GetRange();
  EXPECT_EQ(inside, (1 * 8) + 3);
  // The next line starts in the PHP scanner with its depth.
  multi.SetRange(inside);
  multi.SetLine("a ?> (", 1);
  EXPECT_EQ(multi.GetTokenAttribute(), php.word);
  EXPECT_EQ(Brief(multi, "a ?> (", inside), "[a]1 [ ]2 [?>]0 [ ]2 [(]3 -> 8");
  EXPECT_EQ(Brief(multi, "b", 8), "[b]1 -> 8");
  // The default scanner's range is restored after the end marker.
  EXPECT_EQ(Brief(multi, "( <?php ) ?> )"), "[(]3 [ ]2 [<?php]0 [ ]2 [)]3 [ ]2 [?>]0 [ ]2 [)]3 -> 0");
}

TEST_F(MultiTest, TheFirstSchemeInOrderWins) {
  HtmlLikeSchemes();
  // PHP matches further left, but the style scheme comes first.
  EXPECT_EQ(Brief(multi, "<?php ?><style>"), "[<]3 [?]3 [php]1 [ ]2 [?]3 [>]3 [<style>]0 -> 1");
  EXPECT_EQ(multi.Markers().size(), 1u);
  // Case-insensitive schemes; "^" matches right after a marker.
  multi.Schemes()->Items(0)->SetEndExpr("^x");
  EXPECT_EQ(Brief(multi, "<STYLE a>x y"), "[<STYLE a>]0 [x]0 [ ]2 [y]1 -> 0");
  EXPECT_EQ(Brief(multi, "<style>ax"), "[<style>]0 [ax]1 -> 1");
}

TEST_F(MultiTest, DisabledOrIncompleteSchemesAreNeverEntered) {
  HtmlLikeSchemes();
  php.SetEnabled(false);
  EXPECT_EQ(Brief(multi, "<?x?>"), "[<]3 [?]3 [x]1 [?]3 [>]3 -> 0");
  php.SetEnabled(true);
  multi.Schemes()->Items(2)->SetEndExpr("");
  EXPECT_EQ(Brief(multi, "<?x?>"), "[<]3 [?]3 [x]1 [?]3 [>]3 -> 0");
  multi.Schemes()->Items(2)->SetEndExpr("\\?>");
  multi.Schemes()->Items(2)->SetHighlighter(nullptr);
  EXPECT_EQ(Brief(multi, "<?x?>"), "[<]3 [?]3 [x]1 [?]3 [>]3 -> 0");
}

TEST_F(MultiTest, CheckHandlersMoveOrDropMarkers) {
  HtmlLikeSchemes();
  TScheme* s = multi.Schemes()->Items(2);
  std::vector<int> lines;
  s->OnCheckStartMarker = [&](TObject* Sender, int& StartPos, int& Len, AnsiString& Text,
                              int Line) {
    EXPECT_EQ(Sender, &multi);
    lines.push_back(Line);
    if (Text == "<?") Text.clear();  // short tags are not PHP here
    (void)StartPos;
    (void)Len;
  };
  multi.SetLine("a <? b", 7);
  EXPECT_TRUE(multi.Markers().empty());
  EXPECT_EQ(lines, std::vector<int>{7});
  EXPECT_EQ(Brief(multi, "a <? b"), "[a]1 [ ]2 [<]3 [?]3 [ ]2 [b]1 -> 0");
  EXPECT_EQ(Brief(multi, "a <?php b"), "[a]1 [ ]2 [<?php]0 [ ]2 [b]1 -> 3");
  // An end marker made one character longer.
  s->OnCheckEndMarker = [](TObject*, int&, int& Len, AnsiString& Text, int) {
    ++Len;
    Text += "!";
  };
  EXPECT_EQ(Brief(multi, "<?php x?>!y"), "[<?php]0 [ ]2 [x]1 [?>!]0 [y]1 -> 0");
}

TEST_F(MultiTest, WithoutDefaultHighlighterTheLineIsOneToken) {
  AddScheme("Php", "<\\?(php)?", "\\?>", &php);
  multi.SetLine("a <?php b ?> c", 0);
  ASSERT_FALSE(multi.GetEol());
  EXPECT_EQ(multi.GetToken(), "a <?php b ?> c");
  EXPECT_EQ(multi.GetTokenPos(), 0);
  EXPECT_EQ(multi.GetTokenKind(), 0);
  EXPECT_EQ(multi.GetTokenAttribute(), nullptr);
  multi.Next();
  EXPECT_TRUE(multi.GetEol());
  EXPECT_EQ(php.lines, 0);
  EXPECT_EQ(multi.GetRange(), 0);
}

// An expression that matches the empty string used to make the marker search
// delete nothing from the rest of the line and never end.
TEST_F(MultiTest, EmptyMatchesDoNotHang) {
  AddScheme("Empty", "x*", "y*", &php);
  multi.SetDefaultHighlighter(&def);
  EXPECT_EQ(Brief(multi, "abc"), "[abc]1 -> 0");
  multi.SetLine("axxb", 0);
  ASSERT_EQ(multi.Markers().size(), 1u);
  EXPECT_EQ(multi.Markers()[0].fStartPos, 3);
  EXPECT_EQ(multi.Markers()[0].fMarkerText, "x");
  EXPECT_EQ(Brief(multi, "axxb"), "[ax]1 [x]0 [b]1 -> 1");
  // A start expression that can only match empty, and one anchored at the end.
  multi.Schemes()->Items(0)->SetStartExpr("\\b");
  EXPECT_EQ(Brief(multi, "ab cd"), "[ab]1 [ ]2 [cd]1 -> 0");
  multi.Schemes()->Items(0)->SetStartExpr("$");
  EXPECT_EQ(Brief(multi, "ab"), "[ab]1 -> 0");
}

TEST_F(MultiTest, AHighlighterCannotUseItself) {
  HtmlLikeSchemes();
  try {
    multi.SetDefaultHighlighter(&multi);
    FAIL() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "A MultiHighlighter cannot be its own DefaultHighlighter.");
  }
  EXPECT_EQ(multi.DefaultHighlighter(), &def);
  EXPECT_THROW(multi.Schemes()->Items(0)->SetHighlighter(&multi), Exception);
  EXPECT_EQ(multi.Schemes()->Items(0)->Highlighter(), &css);
  // Nor through another multi-language highlighter.
  TMultiHighlighter inner(nullptr);
  TScheme* s = inner.Schemes()->Add();
  s->SetHighlighter(&multi);
  EXPECT_THROW(multi.Schemes()->Items(1)->SetHighlighter(&inner), Exception);
  EXPECT_THROW(multi.SetDefaultHighlighter(&inner), Exception);
  EXPECT_EQ(Brief(multi, "<?php ?>"), "[<?php]0 [ ]2 [?>]0 -> 0");
}

TEST_F(MultiTest, RangePackingRoundTrip) {
  HtmlLikeSchemes();
  // Default range 5, inside scheme 1 whose scanner has range 3.
  const TCodeEditRange packed = ((5 * 16 + 3) * 8) + 2;
  multi.SetRange(packed);
  EXPECT_EQ(multi.CurrScheme(), 1);
  EXPECT_EQ(js.GetRange(), 3);
  EXPECT_EQ(def.GetRange(), 5);
  EXPECT_EQ(multi.GetRange(), packed);
  multi.SetRange(5 * 8);
  EXPECT_EQ(multi.CurrScheme(), -1);
  EXPECT_EQ(def.GetRange(), 5);
  EXPECT_EQ(multi.GetRange(), 40);
  multi.ResetRange();
  EXPECT_EQ(multi.GetRange(), 0);
}

// States that do not fit the packing are cut to fit instead of raising while
// a line is painted.
TEST_F(MultiTest, OutOfRangeStatesAreMasked) {
  HtmlLikeSchemes();
  std::string deep = "<?php ";
  for (int i = 0; i < 20; ++i) deep += "(";
  multi.ResetRange();
  multi.SetLine(deep, 0);
  multi.NextToEol();
  EXPECT_EQ(php.GetRange(), 20);
  TCodeEditRange range = 0;
  EXPECT_NO_THROW(range = multi.GetRange());
  EXPECT_EQ(range, (20 & 15) * 8 + 3);

  // Eight schemes: the eighth cannot be numbered in three bits.
  for (int i = 3; i < 8; ++i)
    AddScheme("S" + std::to_string(i), "<s" + std::to_string(i) + ">", "</s>", &css);
  multi.ResetRange();
  multi.SetLine("<s7>(", 0);
  multi.NextToEol();
  EXPECT_EQ(multi.CurrScheme(), 7);
  EXPECT_NO_THROW(range = multi.GetRange());
  EXPECT_EQ(range & 7, 0);
  // A stored range naming a scheme that is gone restores the default.
  multi.Schemes()->Delete(7);
  multi.Schemes()->Delete(6);
  EXPECT_NO_THROW(multi.SetRange(7));
  EXPECT_EQ(multi.CurrScheme(), -1);
  EXPECT_EQ(Brief(multi, "a", 7), "[a]1 -> 0");
}

TEST_F(MultiTest, NestedAndCustomRangeProcedures) {
  HtmlLikeSchemes();
  Counter counter;
  multi.HookChangeEvent(MakeMethod<&Counter::Changed>(&counter));
  TMultiHighlighter inner(nullptr);
  TToyHighlighter innerDefault(nullptr, "In");
  inner.SetDefaultHighlighter(&innerDefault);
  TScheme* s = inner.Schemes()->Add();
  s->SetStartExpr("\\{");
  s->SetEndExpr("\\}");
  s->SetHighlighter(&js);

  TScheme* outer = AddScheme("Inner", "<in>", "</in>", &inner);
  EXPECT_GE(counter.count, 1);
  // 4-bit code (scheme 3 + 2) and the inner highlighter's range above it.
  EXPECT_EQ(Brief(multi, "<in>a{"), "[<in>]0 [a]1 [{]0 -> " + std::to_string(5 + 16 * ((0 * 16 + 0) * 8 + 1)));
  // (This packing keeps only the active scanner's state: the default
  // scanner resumes after a block from its initial state.)
  const std::vector<std::string> lines = {"x <in> ( {", "( } ) </in> y (", "<in> {", "} </in>"};
  std::vector<int> ranges;
  int range = -1;
  for (const auto& l : lines) {
    scan_test::TLineScan scan = scan_test::ScanLine(multi, l, range);
    range = scan.Range;
    ranges.push_back(range);
  }
  // Each line again from the stored range of the line before.
  for (std::size_t i = 1; i < lines.size(); ++i)
    EXPECT_EQ(scan_test::ScanLine(multi, lines[i], ranges[i - 1]).Range, ranges[i]) << i;
  (void)outer;

  // A custom procedure replaces the packing.
  std::vector<TRangeOperation> ops;
  multi.SetOnCustomRange([&](TMultiHighlighter* Sender, TRangeOperation Op, TCodeEditRange& R) {
    EXPECT_EQ(Sender, &multi);
    ops.push_back(Op);
    if (Op == TRangeOperation::roGet) R = 1234;
  });
  EXPECT_EQ(multi.GetRange(), 1234);
  multi.SetRange(99);
  EXPECT_EQ(ops, (std::vector<TRangeOperation>{TRangeOperation::roGet, TRangeOperation::roSet}));
}

TEST_F(MultiTest, SchemeChangesReachSubscribers) {
  HtmlLikeSchemes();
  Counter counter;
  multi.HookChangeEvent(MakeMethod<&Counter::Changed>(&counter));
  TScheme* s = multi.Schemes()->Items(2);

  s->MarkerAttri()->SetBackground(clRed);
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(counter.last, s);

  // Only the case differs and the scheme ignores case: stored, not reported.
  s->SetStartExpr("<\\?(PHP)?");
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(s->StartExpr(), "<\\?(PHP)?");
  s->SetStartExpr("<%");
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(counter.last, &multi);
  try {
    s->SetStartExpr("[");
    FAIL() << "accepted";
  } catch (const ERegexError& e) {
    EXPECT_EQ(e.ErrorCode, 113);
  }
  EXPECT_EQ(s->StartExpr(), "<%");
  EXPECT_THROW(s->SetEndExpr("a**"), ERegexError);
  EXPECT_EQ(s->EndExpr(), "\\?>");
  EXPECT_EQ(counter.count, 2);

  s->SetCaseSensitive(true);
  EXPECT_EQ(counter.count, 3);
  // A change inside a scheme's scanner reaches the multi's subscribers.
  php.word->SetForeground(clBlue);
  EXPECT_EQ(counter.count, 4);
  EXPECT_EQ(counter.last, php.word);
  multi.SetDefaultHighlighter(nullptr);
  EXPECT_EQ(counter.count, 5);
  // Unhooked: the old default's changes are not passed on.
  def.word->SetForeground(clBlue);
  EXPECT_EQ(counter.count, 5);
  // A scanner used twice is hooked once and stays hooked while still used.
  multi.SetDefaultHighlighter(&php);
  const int before = counter.count;
  php.word->SetForeground(clGreen);
  EXPECT_EQ(counter.count, before + 1);
  multi.SetDefaultHighlighter(nullptr);
  php.word->SetForeground(clRed);
  EXPECT_EQ(counter.count, before + 3);

  EXPECT_EQ(s->DisplayName(), "Php");
  s->SetDisplayName("Pre");
  EXPECT_EQ(s->SchemeName(), "Pre");
  multi.UnhookChangeEvent(MakeMethod<&Counter::Changed>(&counter));
}

TEST_F(MultiTest, FreedHighlightersAreForgotten) {
  auto* doomed = new TToyHighlighter(nullptr, "D");
  auto* doomedScheme = new TToyHighlighter(nullptr, "S");
  AddScheme("Php", "<\\?", "\\?>", doomedScheme);
  multi.SetDefaultHighlighter(doomed);
  delete doomed;
  delete doomedScheme;
  EXPECT_EQ(multi.DefaultHighlighter(), nullptr);
  EXPECT_EQ(multi.Schemes()->Items(0)->Highlighter(), nullptr);
  multi.SetLine("<? x ?>", 0);
  EXPECT_EQ(multi.GetToken(), "<? x ?>");
}

TEST_F(MultiTest, AttributesInOrder) {
  HtmlLikeSchemes();
  ASSERT_EQ(multi.GetAttributeCount(), 3 + 3 + 3 * 3);
  EXPECT_EQ(multi.GetAttribute(0), multi.Schemes()->Items(0)->MarkerAttri());
  EXPECT_EQ(multi.GetAttribute(2), multi.Schemes()->Items(2)->MarkerAttri());
  EXPECT_EQ(multi.GetAttribute(0)->Name(), "Marker");
  EXPECT_EQ(multi.GetAttribute(0)->Background(), clYellow);
  EXPECT_TRUE(multi.GetAttribute(0)->Style().Contains(TFontStyle::fsBold));
  EXPECT_EQ(multi.GetAttribute(3), def.GetAttribute(0));
  EXPECT_EQ(multi.GetAttribute(6), css.GetAttribute(0));
  EXPECT_EQ(multi.GetAttribute(14), php.GetAttribute(2));
  EXPECT_EQ(multi.GetAttribute(15), nullptr);
  EXPECT_EQ(multi.GetAttribute(-1), nullptr);
  EXPECT_EQ(TMultiHighlighter::GetLanguageName(), "General Multi-Highlighter");
  multi.SetSampleSource("<?php ?>");
  EXPECT_EQ(multi.GetSampleSource(), "<?php ?>");

  // Copying the schemes copies every property.
  TMultiHighlighter copy(nullptr);
  copy.SetSchemes(multi.Schemes());
  ASSERT_EQ(copy.Schemes()->Count(), 3);
  EXPECT_EQ(copy.Schemes()->Items(2)->StartExpr(), "<\\?(php)?");
  EXPECT_EQ(copy.Schemes()->Items(2)->Highlighter(), &php);
  EXPECT_FALSE(copy.Schemes()->Items(2)->CaseSensitive());
  EXPECT_EQ(copy.Schemes()->Items(2)->SchemeName(), "Php");
}

class MultiRegistryTest : public MultiTest {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vellumar-multi-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    ::setenv("VELLUMAR_REGISTRY", (dir_ / "registry.dat").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("VELLUMAR_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(MultiRegistryTest, SchemesAndDefaultRoundTrip) {
  HtmlLikeSchemes();
  const AnsiString key = "Software\\Vellumar\\Multi";
  multi.Schemes()->Items(2)->MarkerAttri()->SetBackground(clRed);
  php.word->SetForeground(clBlue);
  def.word->SetForeground(clGreen);
  EXPECT_TRUE(multi.SaveToRegistry(HKEY_CURRENT_USER, key));
  multi.Schemes()->Items(2)->MarkerAttri()->SetBackground(clYellow);
  php.word->SetForeground(clNone);
  def.word->SetForeground(clNone);
  EXPECT_TRUE(multi.LoadFromRegistry(HKEY_CURRENT_USER, key));
  EXPECT_EQ(multi.Schemes()->Items(2)->MarkerAttri()->Background(), clRed);
  EXPECT_EQ(php.word->Foreground(), clBlue);
  EXPECT_EQ(def.word->Foreground(), clGreen);
  // An unnamed scheme, or one whose key is missing, answers False; the rest
  // still loads.
  TScheme* extra = AddScheme("", "<x>", "</x>", &css);
  EXPECT_FALSE(multi.LoadFromRegistry(HKEY_CURRENT_USER, key));
  extra->SetSchemeName("Missing");
  def.word->SetForeground(clNone);
  EXPECT_FALSE(multi.LoadFromRegistry(HKEY_CURRENT_USER, key));
  EXPECT_EQ(def.word->Foreground(), clGreen);
}

// The marker search compiles each expression once; it must find what a
// fresh engine per try finds.
TEST_F(MultiTest, CompiledOnceFindsWhatAFreshEngineFinds) {
  HtmlLikeSchemes();
  multi.Schemes()->Items(0)->SetCaseSensitive(true);
  // Expressions that look at what comes before a match.
  AddScheme("A", "^/", "x", &css);
  AddScheme("B", "\\bx\\b", "/", &js);
  const std::vector<std::string> pieces = {"<?php", "<?", "?>", "<style>", "</style>",
                                           "<STYLE a=b>", "</Style>", "<script x>", "</SCRIPT>",
                                           "x", " ", "<", ">", "?", "php", "/"};
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    std::string line;
    const int n = std::uniform_int_distribution<int>(0, 10)(rng);
    for (int i = 0; i < n; ++i)
      line += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    const int start = std::uniform_int_distribution<int>(-1, 4)(rng);
    multi.SetRange(start < 0 ? 0 : (start + 1));
    multi.SetLine(line, 0);
    const std::vector<TMarker> expected = PlainMarkers(line, start);
    const std::span<const TMarker> got = multi.Markers();
    ASSERT_EQ(got.size(), expected.size()) << line;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].fScheme, expected[i].fScheme) << line;
      EXPECT_EQ(got[i].fStartPos, expected[i].fStartPos) << line;
      EXPECT_EQ(got[i].fMarkerLen, expected[i].fMarkerLen) << line;
      EXPECT_EQ(got[i].fMarkerText, expected[i].fMarkerText) << line;
      EXPECT_EQ(got[i].fIsOpenMarker, expected[i].fIsOpenMarker) << line;
    }
  }
}

// Only the places where a start expression's leading text fits are searched
// for its start marker. Whatever the leading texts (letter case ignored or
// not, one character, different first characters, none at all, longer than
// eight characters, letters whose two cases differ in more than one bit),
// and after an expression or its letter case changed, the markers are those
// the plain search finds.
TEST_F(MultiTest, StartMarkersFoundOnlyWhereTheirLeadingTextFits) {
  HtmlLikeSchemes();
  AddScheme("Js", "<script.+language=(\"|')?javascript(\"|')?[^>]*>", "</script>", &js);
  AddScheme("Hash", "#+", "\\.", &css);           // one character
  AddScheme("Any", "(ab|AB)c", "!", &php);        // no leading text
  multi.Schemes()->Items(4)->SetCaseSensitive(true);
  const std::vector<std::string> pieces = {
      "<?php", "<?", "<?PHP", "?>", "<style>", "<STYLE a=b>", "<StYlE", "</style>", "<script ",
      "<SCRIPT language=JavaScript>", "language='javascript'>", "</script>", "<s", "<span>", "<",
      "<<", "#", "##", ".", "abc", "ABC", "aBc", "!", "<css>", "<CSS>", "x", " ", "\xC0<\xE0",
      "<stylesheet>", "<STYLESHEET a>", "<styleshee", "<StyleSheets>", "<\xA5\xE0>", "<\xB4\xC0>", "<\xB4\xE1>"};
  struct TChange {
    const char* What;
    std::function<void()> Apply;
  };
  const std::vector<TChange> changes = {
      {"as set up", [] {}},
      {"style marker changed", [&] { multi.Schemes()->Items(0)->SetStartExpr("<css>"); }},
      {"style marker case-sensitive", [&] { multi.Schemes()->Items(0)->SetCaseSensitive(true); }},
      {"hash marker case-insensitive", [&] { multi.Schemes()->Items(4)->SetCaseSensitive(false); }},
      {"php marker without leading text", [&] { multi.Schemes()->Items(2)->SetStartExpr("[<]\\?"); }},
      {"style marker of eleven characters", [&] { multi.Schemes()->Items(0)->SetStartExpr("<stylesheet[^>]*>"); }},
      {"style marker case-insensitive again", [&] { multi.Schemes()->Items(0)->SetCaseSensitive(false); }},
      {"hash marker of Cyrillic letters", [&] { multi.Schemes()->Items(4)->SetStartExpr("<\xA5\xE0+"); }},
  };
  std::mt19937 rng(29);
  for (const TChange& change : changes) {
    SCOPED_TRACE(change.What);
    change.Apply();
    for (int round = 0; round < 1500; ++round) {
      std::string line;
      const int n = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int i = 0; i < n; ++i)
        line += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
      const int start = std::uniform_int_distribution<int>(-1, multi.Schemes()->Count() - 1)(rng);
      multi.SetRange(start < 0 ? 0 : (start + 1));
      multi.SetLine(line, 0);
      const std::vector<TMarker> expected = PlainMarkers(line, start);
      const std::span<const TMarker> got = multi.Markers();
      ASSERT_EQ(got.size(), expected.size()) << scan_test::Quote(line) << " from " << start;
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].fScheme, expected[i].fScheme) << scan_test::Quote(line);
        EXPECT_EQ(got[i].fStartPos, expected[i].fStartPos) << scan_test::Quote(line);
        EXPECT_EQ(got[i].fMarkerLen, expected[i].fMarkerLen) << scan_test::Quote(line);
        EXPECT_EQ(got[i].fIsOpenMarker, expected[i].fIsOpenMarker) << scan_test::Quote(line);
      }
    }
  }
}

// A long line full of start markers that never close is scanned in time
// linear in the line: no marker, every byte a token of the default scanner.
// (Searched afresh from each opener, such lines took minutes.)
TEST_F(MultiTest, LongLinesOfOpenersWithoutClosers) {
  HtmlLikeSchemes();
  AddScheme("Js", "<script.+language=(\"|')?javascript(\"|')?[^>]*>", "</script>", &js);
  for (const char* unit : {"<style ", "<script language=x ", "<STYLE<SCRIPT.."}) {
    SCOPED_TRACE(unit);
    std::string line;
    while (line.size() < 300000) line += unit;
    multi.ResetRange();
    multi.SetLine(line, 0);
    EXPECT_TRUE(multi.Markers().empty());
    std::size_t covered = 0;
    bool allDefault = true;
    while (!multi.GetEol()) {
      const TCodeHighlighterAttributes* a = multi.GetTokenAttribute();
      allDefault = allDefault && (a == def.word || a == def.space || a == def.symbol);
      covered += multi.GetToken().size();
      multi.Next();
    }
    EXPECT_TRUE(allDefault);
    EXPECT_EQ(covered, line.size());
    // A closing ">" at the end makes the first opener a marker up to there.
    multi.ResetRange();
    multi.SetLine(line + ">", 0);
    EXPECT_EQ(multi.Markers().size(), 1u);
  }
}

}  // namespace
