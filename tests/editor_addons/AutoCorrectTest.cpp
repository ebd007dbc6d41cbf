// Auto-correct in a shown editor, driven by typed keys and clicks: words
// ended by separators, the options, the events, the mouse-down mode and
// its undo, and lists with odd items.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AddonTestSupport.h"
#include "editor/addons/CodeAutoCorrect.h"
#include "platform/core/Cp1251.h"

namespace {

TEST(AutoCorrectItems, SplitAtTheLastSeparator) {
  TCodeAutoCorrect ac(nullptr);
  EXPECT_EQ(ac.ItemSepChar(), '\t');
  EXPECT_EQ(ac.Options(), (TCodeAutoCorrectOptions{ascoIgnoreCase, ascoMaintainCase}));
  EXPECT_TRUE(ac.Enabled());
  EXPECT_EQ(ac.LastEditedLine(), -1);
  ac.SetItemSepChar('=');
  struct {
    const char* item;
    const char* src;
    const char* corr;
  } cases[] = {{"teh=the", "teh", "the"}, {"a=b=c", "a=b", "c"}, {"abc", "abc", ""},
               {"=x", "", "x"},           {"x=", "x", ""},      {"", "", ""}};
  for (auto& c : cases) {
    AnsiString s, r;
    ac.SplitItem(c.item, s, r);
    EXPECT_EQ(s, AnsiString(c.src)) << c.item;
    EXPECT_EQ(r, AnsiString(c.corr)) << c.item;
  }
  ac.Items()->Add("a=b");
  ac.Items()->Add("c=d");
  ac.ReplaceItem(1, "x=y", "z");
  ac.ReplaceItem(-1, "never", "added");
  EXPECT_EQ(ac.Items()->Text(), AnsiString("a=b\r\nx=y=z\r\n"));
  ac.DeleteItem(0);
  EXPECT_EQ(ac.Items()->Text(), AnsiString("x=y=z\r\n"));
}

TEST(AutoCorrectItems, KeepingCase) {
  struct {
    const char* matched;
    const char* correction;
    const char* result;
  } cases[] = {
      {"teh", "the", "the"},     {"Teh", "the", "The"},     {"TEH", "the", "THE"},
      {"tEh", "the", "the"},     {"tEh", "The", "The"},     {"teh", "The Thing", "the thing"},
      {"Teh", "tHE tHING", "The thing"}, {"12", "ab", "AB"},  // no letters: equals its upper form
  };
  for (auto& c : cases)
    EXPECT_EQ(TCustomCodeAutoCorrect::MaintainCase(c.matched, c.correction), AnsiString(c.result))
        << c.matched << " " << c.correction;
  // Only ASCII letters change case.
  EXPECT_EQ(TCustomCodeAutoCorrect::MaintainCase("TEH", "привет"_a), "привет"_a);
}

TEST(AutoCorrectItems, WordCharactersOfTheLocale) {
  for (char c : AnsiString("azAZ09") + "жЖёЁ"_a) EXPECT_TRUE(TCustomCodeAutoCorrect::IsWordChar(c));
  for (char c : AnsiString(" \t.,(-_$'\"") + "«—№"_a)
    EXPECT_FALSE(TCustomCodeAutoCorrect::IsWordChar(c)) << int(static_cast<unsigned char>(c));
  EXPECT_FALSE(TCustomCodeAutoCorrect::IsWordChar('\0'));
}

class Correct : public ::testing::Test {
protected:
  void SetUp() override {
    ac.SetItemSepChar('=');
    ac.Items()->SetText("teh=the\r\nadn=and\r\nfucntion=function\r\nпрвиет=привет\r\n"_a);
    ac.SetEditor(w.ed);
  }
  // Types into an empty editor and answers the text.
  AnsiString TypeFresh(const AnsiString& s) {
    w.ed->ClearAll();
    w.Type(s);
    return w.ed->Text();
  }
  TCodeAutoCorrect ac{nullptr};
  EditorForm w;
};

TEST_F(Correct, WordEndedBySeparatorIsCorrectedKeepingCase) {
  struct {
    const char* typed;
    const char* expected;
  } cases[] = {
      {"teh ", "the "},   {"Teh ", "The "},   {"TEH ", "THE "}, {"tEh ", "the "},
      {"teh.", "the."},   {"teh(", "the("},   {"teh-", "the-"}, {"a teh b", "a the b"},
      {"tehx ", "tehx "},  // a letter continues the word
      {"teh1", "teh1"},    // so does a digit
      {"x(teh ", "x(teh "},  // the word runs back to the last blank
      {"fucntion f", "function f"},
  };
  for (auto& c : cases) EXPECT_EQ(TypeFresh(c.typed), AnsiString(c.expected)) << c.typed;
  // Cyrillic words and letters follow the 1251 locale.
  EXPECT_EQ(TypeFresh("првиет "_a), "привет "_a);
  EXPECT_EQ(TypeFresh("tehж "_a), "tehж "_a);
}

TEST_F(Correct, LineBreakAndTabEndAWordToo) {
  w.Type("teh");
  w.Key(VK_RETURN);
  w.Type("adn");
  w.Key(VK_TAB);
  EXPECT_EQ(w.ed->Lines()->Strings(0), AnsiString("the"));
  EXPECT_TRUE(w.ed->Lines()->Strings(1).starts_with("and"));
  EXPECT_GT(w.ed->Lines()->Strings(1).size(), 3u);
}

TEST_F(Correct, Options) {
  // Without ignore case only the exact spelling is corrected.
  ac.SetOptions({ascoMaintainCase});
  EXPECT_EQ(TypeFresh("Teh "), AnsiString("Teh "));
  EXPECT_EQ(TypeFresh("teh "), AnsiString("the "));
  // Without keeping case the correction is taken as it stands.
  ac.SetOptions({ascoIgnoreCase});
  EXPECT_EQ(TypeFresh("TEH "), AnsiString("the "));
  // Disabled: nothing.
  ac.SetOptions({ascoIgnoreCase, ascoMaintainCase});
  ac.SetEnabled(false);
  EXPECT_EQ(TypeFresh("teh "), AnsiString("teh "));
}

TEST_F(Correct, OddItems) {
  ac.Items()->SetText("\r\n=x\r\na=b=c\r\nabc\r\n");
  // "a=b" is the source word of the third item.
  EXPECT_EQ(TypeFresh("a=b "), AnsiString("c "));
  // An item without separator corrects to nothing.
  EXPECT_EQ(TypeFresh("x abc "), AnsiString("x  "));
  EXPECT_EQ(TypeFresh("z "), AnsiString("z "));
}

TEST_F(Correct, EventsAndAbort) {
  struct Call {
    AnsiString orig, corr;
    int line, col;
  };
  std::vector<Call> calls;
  int corrected = 0;
  bool abort = false;
  ac.OnAutoCorrect = [&](TObject* Sender, const AnsiString& o, const AnsiString& c, int line,
                         int col, TAutoCorrectAction& action) {
    EXPECT_EQ(Sender, &ac);
    EXPECT_EQ(action, aaCorrect);
    calls.push_back({o, c, line, col});
    if (abort) action = aaAbort;
  };
  ac.OnCorrected = [&](TObject*) { ++corrected; };
  w.Type("x");
  w.Key(VK_RETURN);
  EXPECT_EQ(corrected, 1);  // told after every finished word
  w.Type("ab Teh ");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].orig, AnsiString("teh"));
  EXPECT_EQ(calls[0].corr, AnsiString("The"));
  EXPECT_EQ(calls[0].line, 2);
  EXPECT_EQ(calls[0].col, 7);
  EXPECT_EQ(corrected, 3);
  // Aborted: the word stays, the blank is still typed.
  abort = true;
  w.Type("teh ");
  EXPECT_EQ(w.ed->Lines()->Strings(1), AnsiString("ab The teh "));
  EXPECT_EQ(corrected, 4);
  // Letters are no word ends: no calls.
  w.Type("abc");
  EXPECT_EQ(corrected, 4);
}

TEST_F(Correct, ReadOnlyEditorIsNeverChanged) {
  w.ed->SetText("teh");
  w.ed->SetCaretXY(BufferCoord(4, 1));
  w.ed->SetReadOnly(true);
  int corrected = 0;
  ac.OnCorrected = [&](TObject*) { ++corrected; };
  w.Type(" ");
  EXPECT_EQ(w.ed->Text(), AnsiString("teh"));
  // The mouse-down mode leaves it too.
  ac.SetOptions({ascoIgnoreCase, ascoCorrectOnMouseDown});
  w.Key(VK_END);
  w.ClickAt(1, 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("teh"));
}

// ---------------------------------------------------------------------------
// Mouse-down mode

class MouseDownCorrect : public Correct {
protected:
  void SetUp() override {
    Correct::SetUp();
    ac.SetOptions({ascoIgnoreCase, ascoMaintainCase, ascoCorrectOnMouseDown});
  }
  // Puts text in the editor and makes line `line` the last edited one by
  // a command on it.
  void Prepare(const AnsiString& text, int line) {
    w.ed->SetText(text);
    w.ed->SetCaretXY(BufferCoord(1, line));
    w.Key(VK_END);
    ASSERT_EQ(ac.LastEditedLine(), line);
  }
};

TEST_F(MouseDownCorrect, ClickCorrectsEveryWholeWordOfTheLastEditedLine) {
  Prepare("Teh cat adn teh dog tehx TEH\r\nteh", 1);
  w.ClickAt(2, 2);
  // The first item that matches corrects every occurrence; the second item
  // ("adn") is not tried in the same click.
  EXPECT_EQ(w.ed->Lines()->Strings(0), AnsiString("The cat adn the dog tehx THE"));
  EXPECT_EQ(w.ed->Lines()->Strings(1), AnsiString("teh"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(2, 2));
}

TEST_F(MouseDownCorrect, CorrectionHoldingItsSourceWordIsNotCorrectedAgain) {
  ac.Items()->SetText("go=go on\r\n");
  Prepare("go go", 1);
  w.ClickAt(1, 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("go on go on"));
}

TEST_F(MouseDownCorrect, EmptySourceWordsAreSkipped) {
  // Empty lines and items without a source word could otherwise stop the
  // search from moving on.
  ac.Items()->SetText("\r\n=x\r\n  \r\nteh=\r\n");
  Prepare("a  teh  b", 1);
  w.ClickAt(1, 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("a    b"));
}

TEST_F(MouseDownCorrect, RandomItemsAndLinesAlwaysFinish) {
  // Items and lines made of word characters, blanks and separators: every
  // click ends, and only the last edited line changes.
  const char alphabet[] = {'a', 'b', ' ', '=', '\t'};
  std::mt19937 rng(2024);
  auto random = [&](int maxLen) {
    AnsiString s;
    for (int n = static_cast<int>(rng() % (maxLen + 1)); n > 0; --n) s += alphabet[rng() % 5];
    return s;
  };
  for (int round = 0; round < 60; ++round) {
    ac.Items()->Clear();
    for (int i = static_cast<int>(rng() % 4); i >= 0; --i) ac.Items()->Add(random(5));
    Prepare(random(12) + "\r\nz", 1);
    w.ClickAt(1, 2);
    ASSERT_EQ(w.ed->Lines()->Count(), 2);
    ASSERT_EQ(w.ed->Lines()->Strings(1), AnsiString("z"));
  }
}

TEST_F(MouseDownCorrect, EventAndAbort) {
  Prepare("teh\r\nx", 1);
  w.ed->SetCaretXY(BufferCoord(1, 2));  // no command: line 1 stays the last edited
  bool abort = true;
  int corrected = 0;
  AnsiString orig, corr;
  int line = 0, col = -1;
  ac.OnAutoCorrect = [&](TObject*, const AnsiString& o, const AnsiString& c, int l, int cl,
                         TAutoCorrectAction& action) {
    orig = o, corr = c, line = l, col = cl;
    if (abort) action = aaAbort;
  };
  ac.OnCorrected = [&](TObject*) { ++corrected; };
  w.ClickAt(1, 1);
  EXPECT_EQ(orig, AnsiString("teh"));
  EXPECT_EQ(corr, AnsiString("the"));
  EXPECT_EQ(line, 2);  // the caret's line before the click moves it
  EXPECT_EQ(col, 0);
  EXPECT_EQ(w.ed->Text(), AnsiString("teh\r\nx"));
  EXPECT_EQ(corrected, 0);
  abort = false;
  w.ClickAt(1, 2);
  EXPECT_EQ(w.ed->Text(), AnsiString("the\r\nx"));
  EXPECT_EQ(corrected, 1);
}

TEST_F(MouseDownCorrect, ALineThatIsGoneOrBelongsToAnotherEditorIsForgotten) {
  Prepare("a\r\nb\r\nteh", 3);
  // The text shrinks without a command.
  w.ed->SetText("teh");
  w.ClickAt(1, 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("teh"));
  EXPECT_EQ(ac.LastEditedLine(), -1);
  // A line seen in one editor means nothing in another.
  Prepare("teh", 1);
  EditorForm other;
  other.ed->SetText("teh");
  ac.SetEditor(other.ed);
  EXPECT_EQ(ac.LastEditedLine(), -1);
  other.ClickAt(1, 1);
  EXPECT_EQ(other.ed->Text(), AnsiString("teh"));
  // The first editor no longer reaches the component.
  w.Type(" teh ");
  EXPECT_EQ(w.ed->Text(), AnsiString("teh teh "));
  ac.SetEditor(nullptr);
}

TEST_F(MouseDownCorrect, OffWithoutTheOption) {
  ac.SetOptions({ascoIgnoreCase});
  Prepare("teh", 1);
  w.ClickAt(1, 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("teh"));
}

TEST(AutoCorrectLifetime, EditorOrComponentMayGoFirst) {
  {
    auto* w = new EditorForm;
    TCodeAutoCorrect ac(nullptr);
    ac.SetEditor(w->ed);
    delete w;
    EXPECT_EQ(ac.Editor(), nullptr);
  }
  {
    EditorForm w;
    auto* ac = new TCodeAutoCorrect(nullptr);
    ac->SetItemSepChar('=');
    ac->Items()->Add("teh=the");
    ac->SetOptions({ascoIgnoreCase, ascoCorrectOnMouseDown});
    ac->SetEditor(w.ed);
    delete ac;
    w.Type("teh ");
    w.ClickAt(1, 1);
    EXPECT_EQ(w.ed->Text(), AnsiString("teh "));
  }
}

TEST(AutoCorrectData, ShippedListLoads) {
  TCodeAutoCorrect ac(nullptr);
  ac.SetItemSepChar('=');
  ac.Items()->LoadFromFile(AnsiString(VELLUMAR_DATA_DIR) + "/Patterns/ACorrect.dci");
  ASSERT_GE(ac.Items()->Count(), 20);
  for (int i = 0; i < ac.Items()->Count(); ++i) {
    AnsiString s, r;
    ac.SplitItem(ac.Items()->Strings(i), s, r);
    EXPECT_FALSE(s.empty()) << i;
    EXPECT_FALSE(r.empty()) << s;
    EXPECT_NE(s, r);
    for (char c : s) EXPECT_TRUE(TCustomCodeAutoCorrect::IsWordChar(c)) << s;
  }
}

}  // namespace
