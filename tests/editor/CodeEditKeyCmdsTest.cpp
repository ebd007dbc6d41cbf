/*
 * Checks the editor's command names, its key bindings and the chains that pass key and mouse
 * events to handlers. Names are converted both ways over the whole 16-bit range of codes. The
 * default bindings are compared with a table and then checked for order, lookups, duplicates and
 * copying. For the chains, small handler objects write to one shared log, so a test compares the
 * log to see which handlers ran and in what order. Some handlers also swallow a key, change the
 * chain while it runs, call back into it or throw.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/CodeEditKeyCmds.h"

namespace {

using S = TShiftStateE;

TEST(EditorCommands, Names) {
  EXPECT_EQ(EditorCommandToCodeString(650), "ecAutoCompletion");
  // A code without a name is printed as its decimal number. ecUserFirst has a name, but the codes
  // after it do not.
  EXPECT_EQ(EditorCommandToCodeString(1002), "1002");
  EXPECT_EQ(EditorCommandToCodeString(ecUserFirst), "ecUserFirst");
  EXPECT_EQ(EditorCommandToCodeString(ecSelGotoXY), "ecSelGotoXY");
  EXPECT_EQ(EditorCommandToCodeString(18), "18");

  AnsiString ident;
  EXPECT_TRUE(EditorCommandToIdent(ecSetMarker9, ident));
  EXPECT_EQ(ident, "ecSetMarker9");
  EXPECT_FALSE(EditorCommandToIdent(624, ident));
  int code = -1;
  EXPECT_TRUE(IdentToEditorCommand("ecToggleCaseBlock", code));
  EXPECT_EQ(code, 627);
  EXPECT_FALSE(IdentToEditorCommand("ecNoSuchThing", code));

  // Every name maps back to its code, and the selecting variants are 100 up.
  int names = 0;
  // Goes through every 16-bit code and skips those without a name, so a name that leads back to a
  // different code is found wherever it sits.
  for (int c = 0; c <= 0xFFFF; ++c) {
    if (!EditorCommandToIdent(c, ident)) continue;
    ++names;
    int back = -1;
    ASSERT_TRUE(IdentToEditorCommand(ident, back));
    EXPECT_EQ(back, c);
    if (c >= ecLeft && c <= ecGotoXY) {
      AnsiString sel;
      ASSERT_TRUE(EditorCommandToIdent(c + 100, sel));
      // Dropping the first two letters of the name and putting "ecSel" in front gives the name of
      // the variant, so ecLeft becomes ecSelLeft at the code 100 higher.
      EXPECT_EQ(sel, "ecSel" + ident.substr(2));
    }
  }
  // Fixes the size of the name table: adding or removing a named command means changing this
  // number as well.
  EXPECT_EQ(names, 101);
}

// Virtual-key codes of the keys the default set binds.
constexpr Word vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkPrior = 0x21, vkNext = 0x22,
               vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27,
               vkDown = 0x28, vkInsert = 0x2D, vkDelete = 0x2E, vkF1 = 0x70;

// Rows of the default key table: the command bound to a key with each shift
// state (ecNone where the key has no binding with it).
TEST(KeyStrokes, DefaultBindingsOfSampleKeys) {
  // The order must match the six columns of commands below, because one index s is used for both.
  const TShiftState states[] = {{},
                                {S::ssShift},
                                {S::ssCtrl},
                                {S::ssShift, S::ssCtrl},
                                {S::ssAlt},
                                {S::ssShift, S::ssAlt}};
  struct Row {
    const char* name;
    Word key;
    // none, Shift, Ctrl, Shift+Ctrl, Alt, Shift+Alt
    TCodeEditorCommand commands[6];
  };
  const Row rows[] = {
      {"Up", vkUp, {ecUp, ecSelUp, ecScrollUp, ecNone, ecNone, ecNone}},
      {"Left", vkLeft, {ecLeft, ecSelLeft, ecWordLeft, ecSelWordLeft, ecNone, ecNone}},
      {"Page Down", vkNext, {ecPageDown, ecSelPageDown, ecPageBottom, ecSelPageBottom, ecNone, ecNone}},
      {"Page Up", vkPrior, {ecPageUp, ecSelPageUp, ecPageTop, ecSelPageTop, ecNone, ecNone}},
      {"End", vkEnd, {ecLineEnd, ecSelLineEnd, ecEditorBottom, ecSelEditorBottom, ecNone, ecNone}},
      {"Insert", vkInsert, {ecToggleMode, ecPaste, ecCopy, ecNone, ecNone, ecNone}},
      {"Delete", vkDelete, {ecDeleteChar, ecCut, ecNone, ecNone, ecNone, ecNone}},
      {"Backspace", vkBack, {ecDeleteLastChar, ecDeleteLastChar, ecDeleteLastWord, ecNone, ecUndo, ecRedo}},
      {"Enter", vkReturn, {ecLineBreak, ecLineBreak, ecNone, ecNone, ecNone, ecNone}},
      {"Tab", vkTab, {ecTab, ecShiftTab, ecNone, ecNone, ecNone, ecNone}},
      {"F1", vkF1, {ecContextHelp, ecNone, ecNone, ecNone, ecNone, ecNone}},
      {"A", 'A', {ecNone, ecNone, ecSelectAll, ecNone, ecNone, ecNone}},
      {"C", 'C', {ecNone, ecNone, ecCopy, ecColumnSelect, ecNone, ecNone}},
      {"I", 'I', {ecNone, ecNone, ecNone, ecBlockIndent, ecNone, ecNone}},
      {"M", 'M', {ecNone, ecNone, ecLineBreak, ecNone, ecNone, ecNone}},
      {"N", 'N', {ecNone, ecNone, ecInsertLine, ecNormalSelect, ecNone, ecNone}},
      {"Y", 'Y', {ecNone, ecNone, ecDeleteLine, ecDeleteEOL, ecNone, ecNone}},
      {"Z", 'Z', {ecNone, ecNone, ecUndo, ecRedo, ecNone, ecNone}},
      {"L", 'L', {ecNone, ecNone, ecNone, ecLineSelect, ecNone, ecNone}},
      {"B", 'B', {ecNone, ecNone, ecNone, ecMatchBracket, ecNone, ecNone}},
      {"0", '0', {ecNone, ecNone, ecGotoMarker0, ecSetMarker0, ecNone, ecNone}},
      {"7", '7', {ecNone, ecNone, ecGotoMarker7, ecSetMarker7, ecNone, ecNone}},
      {"9", '9', {ecNone, ecNone, ecGotoMarker9, ecSetMarker9, ecNone, ecNone}},
      {"J", 'J', {ecNone, ecNone, ecNone, ecNone, ecNone, ecNone}},
  };
  TCodeEditKeyStrokes strokes(nullptr);
  // Ctrl+Q is not among the defaults, so it can be gone afterwards only if ResetDefaults empties
  // the list before filling it.
  strokes.AddKey(ecChar, 'Q', {S::ssCtrl});  // replaced by the reset
  strokes.ResetDefaults();
  EXPECT_EQ(strokes.FindKeycode('Q', {S::ssCtrl}), -1);
  for (const Row& row : rows) {
    for (int s = 0; s < 6; ++s) {
      SCOPED_TRACE(testing::Message() << row.name << " with shift state " << s);
      const int i = strokes.FindKeycode(row.key, states[s]);
      if (row.commands[s] == ecNone) {
        // The expected result is no binding at all. If one is found, the message names its
        // command, which says more than an index would.
        if (i >= 0) ADD_FAILURE() << "bound to " << EditorCommandToCodeString(strokes[i]->Command());
        continue;
      }
      // Fatal, because a result of -1 must not be used as an index on the next line.
      ASSERT_GE(i, 0);
      EXPECT_EQ(strokes[i]->Command(), row.commands[s]);
    }
  }
}

// The default set has 82 one-chord bindings, no chord twice, added in the
// order: the cursor keys (Up, Down, Left, Right, Page Down, Page Up, Home,
// End), each with none, Shift, Ctrl, Shift+Ctrl; the markers with Ctrl+0 ..
// Ctrl+9 and then Shift+Ctrl+0 .. Shift+Ctrl+9; and last Shift+Ctrl+N, C, L
// and B.
TEST(KeyStrokes, DefaultSetOrder) {
  TCodeEditKeyStrokes strokes(nullptr);
  strokes.ResetDefaults();
  ASSERT_EQ(strokes.Count(), 82);
  std::set<TShortCut> chords;
  for (int i = 0; i < strokes.Count(); ++i) {
    const TCodeEditKeyStroke* k = strokes[i];
    EXPECT_EQ(k->Key2(), 0) << i;
    EXPECT_EQ(k->Shift2(), TShiftState{}) << i;
    EXPECT_NE(k->Command(), ecNone) << i;
    // insert reports false in second when the chord is already in the set, so the first repeated
    // chord is named with its position.
    EXPECT_TRUE(chords.insert(k->ShortCut()).second)
        << "binding " << i << " repeats " << k->DisplayName();
  }

  const TShiftState none{}, shift{S::ssShift}, ctrl{S::ssCtrl}, sc{S::ssShift, S::ssCtrl};
  // Collects the bound cursor chords in the documented order. Eight keys with four shift states
  // make 32 combinations, of which 30 are bound; Shift+Ctrl+Up is one of the gaps.
  std::vector<std::pair<Word, TShiftState>> cursor;
  for (Word key : {vkUp, vkDown, vkLeft, vkRight, vkNext, vkPrior, vkHome, vkEnd})
    for (const TShiftState& state : {none, shift, ctrl, sc})
      if (strokes.FindKeycode(key, state) >= 0) cursor.push_back({key, state});
  ASSERT_EQ(cursor.size(), 30u);
  for (std::size_t i = 0; i < cursor.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "cursor binding " << i);
    // The collected position must equal the position in the collection, so these 30 bindings fill
    // slots 0 to 29 without a gap.
    EXPECT_EQ(strokes[static_cast<int>(i)]->Key(), cursor[i].first);
    EXPECT_EQ(strokes[static_cast<int>(i)]->Shift(), cursor[i].second);
  }

  // The position of Ctrl+0 is the base for all twenty marker bindings: Ctrl+7 must be at base + 7
  // and Shift+Ctrl+7 at base + 17.
  const int gotoMarker0 = strokes.FindKeycode('0', ctrl);
  ASSERT_GE(gotoMarker0, 0);
  for (int n = 0; n <= 9; ++n) {
    EXPECT_EQ(strokes.FindKeycode(static_cast<Word>('0' + n), ctrl), gotoMarker0 + n) << n;
    EXPECT_EQ(strokes.FindKeycode(static_cast<Word>('0' + n), sc), gotoMarker0 + 10 + n) << n;
  }

  const char last[] = {'N', 'C', 'L', 'B'};
  for (int i = 0; i < 4; ++i) {
    // With 82 bindings the last four are at 78 to 81.
    EXPECT_EQ(strokes[78 + i]->Key(), last[i]);
    EXPECT_EQ(strokes[78 + i]->Shift(), sc);
  }
}

TEST(KeyStrokes, LookupsOfTheDefaults) {
  TCodeEditKeyStrokes strokes(nullptr);
  strokes.ResetDefaults();
  const TShiftState ctrl{S::ssCtrl}, sc{S::ssShift, S::ssCtrl};
  // The shift state has to match exactly: B is bound with Shift+Ctrl, but that does not answer for
  // Ctrl alone.
  EXPECT_EQ(strokes.FindKeycode('B', ctrl), -1);
  const int mb = strokes.FindKeycode('B', sc);
  ASSERT_GE(mb, 0);
  EXPECT_EQ(strokes[mb]->Command(), ecMatchBracket);
  const int undo = strokes.FindKeycode(0x08, {S::ssAlt});
  ASSERT_GE(undo, 0);
  EXPECT_EQ(strokes[undo]->Command(), ecUndo);
  const int copy = strokes.FindKeycode('C', ctrl);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(strokes[copy]->Command(), ecCopy);
  // An empty second chord stands for a one-chord binding, so the two-chord lookups must find the
  // same entry as FindKeycode.
  EXPECT_EQ(strokes.FindShortcut2(ShortCut('C', ctrl), 0), copy);
  EXPECT_EQ(strokes.FindKeycode2('C', ctrl, 0, {}), copy);
  EXPECT_EQ(strokes[copy]->DisplayName(), "ecCopy - Ctrl+C");

  // A key that is only the first chord of a two-chord binding is not found
  // as a one-chord binding.
  TCodeEditKeyStroke* two = strokes.Add();
  // The new binding goes behind the 82 defaults, so its index is 82 in the lookups below.
  two->SetCommand(ecUserFirst + 5);
  two->SetShortCut(ShortCut('K', ctrl));
  two->SetShortCut2(ShortCut('B', {}));
  EXPECT_EQ(strokes.FindKeycode('K', ctrl), -1);
  EXPECT_EQ(strokes.FindKeycode2('K', ctrl, 'B', {}), 82);
  // A shortcut packs the key code with its modifiers: 0x404B is 0x4000 for Ctrl plus 0x4B for K,
  // and 0x0042 is B without modifiers.
  EXPECT_EQ(strokes.FindShortcut2(0x404B, 0x0042), 82);
  EXPECT_EQ(two->DisplayName(), "1006 - Ctrl+K B");
}

TEST(KeyStrokes, DuplicateShortcuts) {
  TCodeEditKeyStrokes strokes(nullptr);
  const TShiftState ctrl{S::ssCtrl};
  strokes.AddKey(ecCopy, 'C', ctrl);
  strokes.AddKey(ecPaste, 'V', ctrl);
  TCodeEditKeyStroke* paste = strokes[1];
  // Uses try and catch instead of EXPECT_THROW because the text of the message is checked too.
  // ADD_FAILURE reports the case where nothing is raised.
  try {
    paste->SetShortCut(ShortCut('C', ctrl));
    ADD_FAILURE();
  } catch (const ECodeKeyError& e) {
    EXPECT_EQ(e.Message(), "Shortcut already exists");
  }
  EXPECT_EQ(paste->Key(), 'V');  // unchanged
  // Its own value is no duplicate.
  strokes[0]->SetShortCut(ShortCut('C', ctrl));
  EXPECT_EQ(strokes[0]->ShortCut(), 0x4043);
  // With a second chord the pair differs, so it is allowed; the same pair
  // set through the second chord is refused.
  paste->SetShortCut2(ShortCut('X', {}));
  // Works only because the second chord was set first. The pair is now Ctrl+C, X and differs from
  // the plain Ctrl+C of entry 0; without the X this call would raise as it did above.
  paste->SetShortCut(ShortCut('C', ctrl));
  EXPECT_EQ(paste->ShortCut(), 0x4043);
  EXPECT_EQ(paste->ShortCut2(), 0x0058);
  strokes.AddKey(ecCut, 'C', ctrl);
  // Entry 2 is a plain Ctrl+C that AddKey let in. Adding X would make it equal to the pair of
  // entry 1, so the call is refused and the second chord stays empty.
  EXPECT_THROW(strokes[2]->SetShortCut2(ShortCut('X', {})), ECodeKeyError);
  EXPECT_EQ(strokes[2]->Key2(), 0);
  // AddKey itself does not test.
  strokes.AddKey(ecCut, 'C', ctrl);
  EXPECT_EQ(strokes.Count(), 4);
  // Clearing a shortcut is always allowed.
  strokes[3]->SetShortCut(0);
  EXPECT_EQ(strokes[3]->Key(), 0);
  EXPECT_EQ(strokes[3]->Shift(), TShiftState{});
}

TEST(KeyStrokes, AssignCopiesInOrder) {
  TCodeEditKeyStrokes a(nullptr), b(nullptr);
  a.ResetDefaults();
  // Gives the target a binding of its own; a count of 82 and not 83 then shows that Assign
  // replaces the contents.
  b.AddKey(ecChar, 'Q', {});
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 82);
  for (int i = 0; i < 82; ++i) {
    EXPECT_EQ(b[i]->Command(), a[i]->Command());
    EXPECT_EQ(b[i]->ShortCut(), a[i]->ShortCut());
  }
  TCodeEditKeyStroke single(nullptr);
  // Up takes slots 0 to 2 with no shift, Shift and Ctrl, and Down starts at 3, so slot 4 is
  // Shift+Down, which is ecSelDown.
  single.Assign(a[4]);
  EXPECT_EQ(single.Command(), ecSelDown);
  // A single binding and a collection cannot be assigned to each other, in either direction.
  EXPECT_THROW(single.Assign(&a), EConvertError);
  EXPECT_THROW(a.Assign(&single), EConvertError);
}

// ---------------------------------------------------------------------------
// Handler chains

struct Handlers {
  std::string name;
  // Points to a log owned elsewhere and shared by several handlers; it must outlive them.
  std::vector<std::string>* log;
  // Makes the key handlers set the key to zero, which ends a key chain. The mouse handlers ignore
  // it.
  bool swallow = false;
  // Runs inside KeyDown and MouseDown, which lets a test act on the chain in the middle of a run.
  std::function<void()> action;

  void KeyDown(TObject*, Word& Key, TShiftState) {
    // Logs before anything else, so a handler whose action throws still leaves its entry.
    log->push_back(name + ":" + std::to_string(Key));
    if (action) action();
    if (swallow) Key = 0;
  }
  void KeyPress(TObject*, char& Key) {
    log->push_back(name + ":" + Key);
    if (swallow) Key = '\0';
  }
  void MouseDown(TObject*, TMouseButton, TShiftState, int X, int) {
    log->push_back(name + "@" + std::to_string(X));
    if (action) action();
  }
  void Cursor(TObject*, const TBufferCoord& pos, TCursor& cursor) {
    log->push_back(name + "#" + std::to_string(pos.Line));
    cursor = crArrow;
  }
  // These build a new method value on each call, so removing a handler relies on the chain
  // comparing object and function.
  TKeyMethod Down() { return MakeMethod<&Handlers::KeyDown>(this); }
  TKeyPressMethod Press() { return MakeMethod<&Handlers::KeyPress>(this); }
  TMouseMethod Mouse() { return MakeMethod<&Handlers::MouseDown>(this); }
};

// The handlers keep the address of this object's log, so a copy of a Kbd would still write to the
// log of the original.
struct Kbd {
  std::vector<std::string> log;
  TCodeEditKbdHandler kbd;
  Handlers a{"a", &log, false, {}}, b{"b", &log, false, {}}, c{"c", &log, false, {}};
  // Returns the entries and leaves the log empty, so each check sees only what happened since the
  // one before.
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

// Combines the fixture with Kbd so that tests can use kbd, a, b and c directly, while Kbd alone
// can still be created once per case.
struct KbdHandlerTest : testing::Test, Kbd {};

using V = std::vector<std::string>;

TEST_F(KbdHandlerTest, KeyChainsRunNewestFirstAndStopAtZero) {
  kbd.AddKeyDownHandler(a.Down());
  kbd.AddKeyDownHandler(b.Down());
  kbd.AddKeyDownHandler(c.Down());
  Word key = 65;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"c:65", "b:65", "a:65"}));
  // b sits in the middle, so c still runs before it and a is no longer reached. The zero also
  // comes back to the caller through the reference.
  b.swallow = true;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"c:65", "b:65"}));
  EXPECT_EQ(key, 0);

  kbd.AddKeyPressHandler(a.Press());
  kbd.AddKeyPressHandler(c.Press());
  c.swallow = true;
  char ch = 'x';
  kbd.ExecuteKeyPress(nullptr, ch);
  EXPECT_EQ(Take(), (V{"c:x"}));
  EXPECT_EQ(ch, '\0');
}

TEST_F(KbdHandlerTest, MouseChainsRunEveryHandler) {
  kbd.AddMouseDownHandler(a.Mouse());
  kbd.AddMouseDownHandler(b.Mouse());
  kbd.ExecuteMouseDown(nullptr, TMouseButton::mbLeft, {}, 7, 9);
  EXPECT_EQ(Take(), (V{"b@7", "a@7"}));
  kbd.AddMouseUpHandler(c.Mouse());
  kbd.ExecuteMouseUp(nullptr, TMouseButton::mbRight, {}, 3, 4);
  EXPECT_EQ(Take(), (V{"c@3"}));
  // The cursor is passed by reference, so the caller sees the crArrow that the handler stored in
  // place of crIBeam.
  kbd.AddMouseCursorHandler(MakeMethod<&Handlers::Cursor>(&a));
  TCursor cursor = crIBeam;
  kbd.ExecuteMouseCursor(nullptr, BufferCoord(1, 12), cursor);
  EXPECT_EQ(Take(), (V{"a#12"}));
  EXPECT_EQ(cursor, crArrow);
}

TEST_F(KbdHandlerTest, RemoveTakesTheLaterCopyOnly) {
  kbd.AddKeyDownHandler(a.Down());
  kbd.AddKeyDownHandler(b.Down());
  kbd.AddKeyDownHandler(a.Down());
  // Oldest first, the chain is a, b, a. Taking out the newest copy leaves a, b, which runs as b,
  // a; taking out the oldest would give a, b in the log instead.
  kbd.RemoveKeyDownHandler(a.Down());
  kbd.RemoveKeyDownHandler(c.Down());  // not there
  Word key = 1;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"b:1", "a:1"}));
}

// Handlers removed while a chain runs: no handler is skipped or called twice.
TEST_F(KbdHandlerTest, RemovalDuringRun) {
  struct Case {
    const char* what;
    std::function<void(Kbd&)> setup;
    V expected;
  } cases[] = {
      {"c removes itself", [](Kbd& t) { t.c.action = [&t] { t.kbd.RemoveMouseDownHandler(t.c.Mouse()); }; },
       {"c@0", "b@0", "a@0"}},
      {"c removes b (not yet called)",
       [](Kbd& t) { t.c.action = [&t] { t.kbd.RemoveMouseDownHandler(t.b.Mouse()); }; },
       {"c@0", "a@0"}},
      {"b removes c (already called)",
       [](Kbd& t) { t.b.action = [&t] { t.kbd.RemoveMouseDownHandler(t.c.Mouse()); }; },
       {"c@0", "b@0", "a@0"}},
      {"b removes itself and c",
       [](Kbd& t) {
         // Removes the running handler and one that has already run, so two entries vanish during
         // the run, and a must still be called exactly once.
         t.b.action = [&t] {
           t.kbd.RemoveMouseDownHandler(t.b.Mouse());
           t.kbd.RemoveMouseDownHandler(t.c.Mouse());
         };
       },
       {"c@0", "b@0", "a@0"}},
      {"c adds a handler: it runs from the next run on",
       [](Kbd& t) {
         t.c.action = [&t] {
           t.c.action = nullptr;
           t.kbd.AddMouseDownHandler(t.a.Mouse());
         };
       },
       {"c@0", "b@0", "a@0"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new set for each case, because the actions leave the chain changed. The fixture's own
    // members are not used here.
    Kbd t;
    t.kbd.AddMouseDownHandler(t.a.Mouse());
    t.kbd.AddMouseDownHandler(t.b.Mouse());
    t.kbd.AddMouseDownHandler(t.c.Mouse());
    c.setup(t);
    t.kbd.ExecuteMouseDown(nullptr, TMouseButton::mbLeft, {}, 0, 0);
    EXPECT_EQ(t.log, c.expected);
  }
}

TEST_F(KbdHandlerTest, ReentryIsIgnoredAndFailuresClearTheGuard) {
  kbd.AddKeyDownHandler(a.Down());
  int inner = 0;
  // The nested call has to return without running a handler, so 99 never reaches the log, while
  // inner shows that control came back to the action.
  b.action = [&] {
    Word k = 99;
    kbd.ExecuteKeyDown(nullptr, k, {});  // ignored: the chain is running
    ++inner;
  };
  kbd.AddKeyDownHandler(b.Down());
  Word key = 5;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"b:5", "a:5"}));
  EXPECT_EQ(inner, 1);

  // The exception reaches the caller after b has logged, and a is not run. If the running mark
  // stayed set, the last call below would be taken for a nested one and would log nothing.
  b.action = [] { throw Exception("fail"); };
  EXPECT_THROW(kbd.ExecuteKeyDown(nullptr, key, {}), Exception);
  EXPECT_EQ(Take(), (V{"b:5"}));
  b.action = nullptr;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"b:5", "a:5"}));
}

}  // namespace
