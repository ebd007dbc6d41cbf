// Finding and replacing: scopes, directions, whole words and case, the
// host's answers to a prompt, replace-all counts and its single undo step,
// a read-only text and column blocks over lines with tabs.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

using enum TCodeSearchOption;

// Each test runs on a new instance with its own window, and SetUp gives the editor an engine
// before the body starts, because SearchReplace raises an error without one. The pointer in engine
// lets a test detach it and put it back. The tests set text, caret and selection on w.ed, call
// Run, then compare the returned count with what the editor holds afterwards.
class SearchReplace : public ::testing::Test {
protected:
  void SetUp() override {
    engine = new TCodeEditSearch(w.form);
    w.ed->SetSearchEngine(engine);
  }
  int Run(const AnsiString& s, const AnsiString& r, TCodeSearchOptions o) {
    return w.ed->SearchReplace(s, r, o);
  }
  EditorWindow w{40, 10};
  TCodeEditSearch* engine = nullptr;
};

TEST_F(SearchReplace, WithoutAnEngineItRaisesAndAnEmptyPatternFindsNothing) {
  w.ed->SetSearchEngine(nullptr);
  try {
    // FAIL leaves the test body at once, so the second half runs only after the expected exception
    // was caught.
    Run("a", "", {});
    FAIL() << "no exception";
  } catch (const ECodeEditError& e) {
    EXPECT_STREQ(e.what(), "No search engine has been assigned");
  }
  // With the engine back, the result of 0 below can come only from the empty pattern, which must
  // match nowhere even when replace-all covers the whole text.
  w.ed->SetSearchEngine(engine);
  w.ed->SetText("aaa");
  EXPECT_EQ(Run("", "x", {soReplaceAll, soEntireScope}), 0);
  EXPECT_EQ(w.ed->Text(), AnsiString("aaa"));
}

// One find from a caret position with options: the match selected (block
// begin and end) and the caret; 0 columns mean nothing found.
struct FindCase {
  const char* name;
  const char* text;
  TBufferCoord caret;
  const char* pattern;
  TCodeSearchOptions options;
  // Equal begin and end stand for no match: the loop derives the expected count 0 from them, and
  // both then name the unmoved caret. The end column is exclusive, so "abc" found at column 5 ends
  // at 8.
  TBufferCoord begin, end, caretAfter;
};

TEST_F(SearchReplace, FindsWithEveryOption) {
  // A forward search leaves the caret at the end of the match, a backward one at its start. In the
  // third case the caret is at column 7 and the second "abc" spans 5 to 8, so it ends too late and
  // the match from 1 to 4 is taken.
  const FindCase cases[] = {
      {"forwards from the caret skips a match begun before it", "abc abc\r\nabc", {2, 1}, "abc", {},
       {5, 1}, {8, 1}, {8, 1}},
      {"the entire scope starts at the top", "abc abc\r\nabc", {2, 1}, "abc", {soEntireScope},
       {1, 1}, {4, 1}, {4, 1}},
      {"backwards finds only what ends at or before the caret", "abc abc\r\nabc", {7, 1}, "abc",
       {soBackwards}, {1, 1}, {4, 1}, {1, 1}},
      {"backwards over the entire scope starts at the end", "abc abc\r\nabc", {1, 1}, "abc",
       {soBackwards, soEntireScope}, {1, 2}, {4, 2}, {1, 2}},
      {"case is ignored unless asked", "xx ABC abc", {1, 1}, "abc", {}, {4, 1}, {7, 1}, {7, 1}},
      {"matching case", "xx ABC abc", {1, 1}, "abc", {soMatchCase}, {8, 1}, {11, 1}, {11, 1}},
      {"whole words", "abcd abc", {1, 1}, "abc", {soWholeWord}, {6, 1}, {9, 1}, {9, 1}},
      {"Cyrillic without case", "\xe4\xee\xec \xc4\xce\xcc", {2, 1}, "\xe4\xee\xec", {},
       {5, 1}, {8, 1}, {8, 1}},
      {"nothing found leaves the caret", "abc", {2, 1}, "zz", {}, {2, 1}, {2, 1}, {2, 1}},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one editor, so each sets its text first and then the caret, which has to
    // refer to the new text.
    w.ed->SetText(c.text);
    w.ed->SetCaretXY(c.caret);
    int found = Run(c.pattern, "", c.options);
    EXPECT_EQ(found, c.begin == c.end ? 0 : 1);
    EXPECT_EQ(w.ed->BlockBegin(), c.begin);
    EXPECT_EQ(w.ed->BlockEnd(), c.end);
    EXPECT_EQ(w.ed->CaretXY(), c.caretAfter);
  }
}

// Replace-all over the whole text or a selection: the count, the text,
// one undo step back to the original.
struct ReplaceCase {
  const char* name;
  const char* text;
  TCodeSelectionMode mode;
  TBufferCoord selBegin, selEnd;  // equal: no selection
  const char* pattern;
  const char* replacement;
  TCodeSearchOptions options;
  // The value Run must return, which in these cases is the number of replacements made.
  int count;
  const char* result;
};

TEST_F(SearchReplace, ReplaceAllCases) {
  // Selections limit matches by mode. The normal one from (3,1) to (2,2) holds two letters of the
  // first line and one of the second, hence 3. The line one ignores its columns and takes both
  // lines whole. The column block covers columns 2 and 3, where "abab" has only "ba" but "xabx"
  // has a full "ab". In the tab case, column 4 of the second line lies on screen below column 11
  // of the first, so the block covers "ab" in both lines although their buffer columns differ.
  const ReplaceCase cases[] = {
      {"a longer text keeps later matches aligned", "aaa", smNormal, {1, 1}, {1, 1}, "a", "bb",
       {soReplaceAll, soEntireScope}, 3, "bbbbbb"},
      {"a shorter text", "abcabc\r\nxabc", smNormal, {1, 1}, {1, 1}, "abc", "Z",
       {soReplaceAll, soEntireScope}, 3, "ZZ\r\nxZ"},
      {"removing matches", "a-b-c", smNormal, {1, 1}, {1, 1}, "-", "",
       {soReplaceAll, soEntireScope}, 2, "abc"},
      {"from the caret on", "ab ab ab", smNormal, {4, 1}, {4, 1}, "ab", "X", {soReplaceAll}, 2,
       "ab X X"},
      {"backwards up to the caret", "ab ab ab", smNormal, {5, 1}, {5, 1}, "ab", "X",
       {soReplaceAll, soBackwards}, 1, "X ab ab"},
      {"whole words only", "cat catalog cat", smNormal, {1, 1}, {1, 1}, "cat", "dog",
       {soReplaceAll, soEntireScope, soWholeWord}, 2, "dog catalog dog"},
      {"inside a normal selection", "aaaa\r\naaaa", smNormal, {3, 1}, {2, 2}, "a", "b",
       {soReplaceAll, soSelectedOnly}, 3, "aabb\r\nbaaa"},
      {"inside a line selection", "xa\r\nya\r\nza", smLine, {2, 1}, {1, 2}, "a", "b",
       {soReplaceAll, soSelectedOnly}, 2, "xb\r\nyb\r\nza"},
      {"inside a column block a match crossing its edge is skipped", "abab\r\nxabx", smColumn,
       {2, 1}, {4, 2}, "ab", "Q", {soReplaceAll, soSelectedOnly}, 1, "abab\r\nxQx"},
      {"the selection flag without a selection means the whole text", "aXa", smNormal, {1, 1},
       {1, 1}, "a", "b", {soReplaceAll, soSelectedOnly, soEntireScope}, 2, "bXb"},
      {"a column block over lines with tabs is taken per line", "        ab\r\n\tab", smColumn,
       {9, 1}, {4, 2}, "ab", "Q", {soReplaceAll, soSelectedOnly}, 2, "        Q\r\n\tQ"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    w.ed->SetText(c.text);
    // Emptied after SetText, so that the undo list holds nothing but the replacements made by Run.
    w.ed->ClearUndo();
    w.ed->SetSelectionMode(c.mode);
    w.ed->SetCaretXY(c.selBegin);
    // Without a block the caret alone sets the start: at (4,1) in "ab ab ab" a forward run skips
    // the first match and replaces two.
    if (!(c.selBegin == c.selEnd)) {
      w.ed->SetBlockBegin(c.selBegin);
      w.ed->SetBlockEnd(c.selEnd);
    }
    EXPECT_EQ(Run(c.pattern, c.replacement, c.options), c.count);
    EXPECT_EQ(w.ed->Text(), AnsiString(c.result));
    // A single Undo has to take back all replacements of the run; with a step for each, "aaa"
    // turned into "bbbbbb" would come back only in part.
    w.ed->Undo();
    EXPECT_EQ(w.ed->Text(), AnsiString(c.text)) << "one undo step";
    w.ed->Redo();
    EXPECT_EQ(w.ed->Text(), AnsiString(c.result)) << "one redo step";
    w.ed->SetSelectionMode(smNormal);
  }
}

// Runs several prompt scenarios on one editor. The handler plays back answers in order and logs
// each position in asked, so a scenario that counts on them must first refill answers, clear asked
// and set next to 0.
TEST_F(SearchReplace, PromptingAndItsAnswers) {
  std::vector<TCodeReplaceAction> answers;
  std::vector<std::pair<int, int>> asked;
  std::size_t next = 0;
  // The handler refers to locals of this test, and it stays attached until the part that tests
  // prompting without one.
  w.ed->OnReplaceText = [&](TObject*, const AnsiString& s, const AnsiString& r, int line, int col,
                            TCodeReplaceAction& action) {
    EXPECT_EQ(s, AnsiString("a"));
    EXPECT_EQ(r, AnsiString("b"));
    EXPECT_EQ(w.ed->SelText(), AnsiString("a")) << "the match is selected when asked";
    asked.emplace_back(line, col);
    // Once the script runs out the answer is cancel, so an unexpected extra prompt ends the run
    // and shows up in the count or the text.
    action = next < answers.size() ? answers[next++] : raCancel;
  };
  // The entire scope makes each run start at the top, wherever the previous one left the caret.
  const TCodeSearchOptions all{soReplaceAll, soPrompt, soEntireScope};

  // Skip, replace, cancel.
  w.ed->SetText("a a a a");
  answers = {raSkip, raReplace, raCancel};
  // The count covers matches reached, not replacements: one skipped, one replaced and one
  // cancelled give 3, while the fourth, at column 7, is never asked about.
  EXPECT_EQ(Run("a", "b", all), 3);
  EXPECT_EQ(w.ed->Text(), AnsiString("a b a a"));
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 5}}));

  // Cancel at the first prompt counts the match and changes nothing.
  w.ed->SetText("a a");
  asked.clear();
  next = 0;
  answers = {raCancel};
  EXPECT_EQ(Run("a", "b", all), 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("a a"));

  // Replace all at the second match: the rest without asking, and the
  // remaining replacements are one undo step.
  w.ed->SetText("a a a a");
  w.ed->ClearUndo();
  asked.clear();
  next = 0;
  answers = {raReplace, raReplaceAll};
  EXPECT_EQ(Run("a", "b", all), 4);
  EXPECT_EQ(w.ed->Text(), AnsiString("b b b b"));
  EXPECT_EQ(asked.size(), 2u);
  // The first match was replaced by its own answer and is a separate step, so this Undo reverts
  // only the three replaced after raReplaceAll.
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("b a a a"));

  // Without a handler a prompt replaces everything.
  w.ed->OnReplaceText = nullptr;
  w.ed->SetText("a a");
  EXPECT_EQ(Run("a", "b", all), 2);
  EXPECT_EQ(w.ed->Text(), AnsiString("b b"));

  // A single replace stops after the first match and leaves the caret after
  // the replacement.
  w.ed->SetText("xa a");
  // Without soEntireScope the search begins at the caret, so it is put at the start of the line.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  EXPECT_EQ(Run("a", "bbb", {soReplace}), 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("xbbb a"));
  // The match begins at column 2 and the replacement has three characters, so the caret ends at 2
  // + 3 = 5.
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(5, 1));
}

TEST_F(SearchReplace, AReadOnlyTextIsOnlySearched) {
  w.ed->SetText("one two one");
  w.ed->SetReadOnly(true);
  // On a read-only text replace-all acts as a single find: it stops at the first "one", selects it
  // and returns 1, although the text holds two.
  EXPECT_EQ(Run("one", "1", {soReplaceAll, soEntireScope}), 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("one two one"));
  EXPECT_EQ(w.ed->SelText(), AnsiString("one"));
  // No undo record may appear either, since nothing was changed.
  EXPECT_FALSE(w.ed->UndoList()->CanUndo());
  EXPECT_EQ(Run("two", "2", {soReplace, soEntireScope}), 1);
  EXPECT_EQ(w.ed->Text(), AnsiString("one two one"));
  EXPECT_EQ(w.ed->SelText(), AnsiString("two"));
}

TEST_F(SearchReplace, PaintTransientFramesTheOperation) {
  std::vector<TTransientType> calls;
  w.ed->OnPaintTransient = [&](TObject*, TCanvas*, TTransientType t) { calls.push_back(t); };
  w.ed->SetText("abc");
  Run("b", "", {soEntireScope});
  // Only the first and last calls are fixed, and more may come between them. The assertion stops
  // the test before front and back are used on an empty vector.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.front(), ttBefore);
  EXPECT_EQ(calls.back(), ttAfter);
}

}  // namespace
