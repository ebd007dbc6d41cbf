#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/CodeEditKeyCmds.h"

namespace {

using S = TShiftStateE;

TEST(EditorCommands, Names) {
  EXPECT_EQ(EditorCommandToCodeString(650), "ecAutoCompletion");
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
  for (int c = 0; c <= 0xFFFF; ++c) {
    if (!EditorCommandToIdent(c, ident)) continue;
    ++names;
    int back = -1;
    ASSERT_TRUE(IdentToEditorCommand(ident, back));
    EXPECT_EQ(back, c);
    if (c >= ecLeft && c <= ecGotoXY) {
      AnsiString sel;
      ASSERT_TRUE(EditorCommandToIdent(c + 100, sel));
      EXPECT_EQ(sel, "ecSel" + ident.substr(2));
    }
  }
  EXPECT_EQ(names, 101);
}

// The default set: every binding in its order.
TEST(KeyStrokes, DefaultSetInOrder) {
  const TShiftState none{}, shift{S::ssShift}, ctrl{S::ssCtrl}, sc{S::ssShift, S::ssCtrl},
      alt{S::ssAlt}, sa{S::ssShift, S::ssAlt};
  struct Binding {
    TCodeEditorCommand cmd;
    Word key;
    TShiftState shift;
  };
  std::vector<Binding> expected = {
      {ecUp, 0x26, none},           {ecSelUp, 0x26, shift},          {ecScrollUp, 0x26, ctrl},
      {ecDown, 0x28, none},         {ecSelDown, 0x28, shift},        {ecScrollDown, 0x28, ctrl},
      {ecLeft, 0x25, none},         {ecSelLeft, 0x25, shift},        {ecWordLeft, 0x25, ctrl},
      {ecSelWordLeft, 0x25, sc},    {ecRight, 0x27, none},           {ecSelRight, 0x27, shift},
      {ecWordRight, 0x27, ctrl},    {ecSelWordRight, 0x27, sc},      {ecPageDown, 0x22, none},
      {ecSelPageDown, 0x22, shift}, {ecPageBottom, 0x22, ctrl},      {ecSelPageBottom, 0x22, sc},
      {ecPageUp, 0x21, none},       {ecSelPageUp, 0x21, shift},      {ecPageTop, 0x21, ctrl},
      {ecSelPageTop, 0x21, sc},     {ecLineStart, 0x24, none},       {ecSelLineStart, 0x24, shift},
      {ecEditorTop, 0x24, ctrl},    {ecSelEditorTop, 0x24, sc},      {ecLineEnd, 0x23, none},
      {ecSelLineEnd, 0x23, shift},  {ecEditorBottom, 0x23, ctrl},    {ecSelEditorBottom, 0x23, sc},
      {ecToggleMode, 0x2D, none},   {ecCopy, 0x2D, ctrl},            {ecCut, 0x2E, shift},
      {ecPaste, 0x2D, shift},       {ecDeleteChar, 0x2E, none},      {ecDeleteLastChar, 0x08, none},
      {ecDeleteLastChar, 0x08, shift}, {ecDeleteLastWord, 0x08, ctrl}, {ecUndo, 0x08, alt},
      {ecRedo, 0x08, sa},           {ecLineBreak, 0x0D, none},       {ecLineBreak, 0x0D, shift},
      {ecTab, 0x09, none},          {ecShiftTab, 0x09, shift},       {ecContextHelp, 0x70, none},
      {ecSelectAll, 'A', ctrl},     {ecCopy, 'C', ctrl},             {ecPaste, 'V', ctrl},
      {ecCut, 'X', ctrl},           {ecBlockIndent, 'I', sc},        {ecBlockUnindent, 'U', sc},
      {ecLineBreak, 'M', ctrl},     {ecInsertLine, 'N', ctrl},       {ecDeleteWord, 'T', ctrl},
      {ecDeleteLine, 'Y', ctrl},    {ecDeleteEOL, 'Y', sc},          {ecUndo, 'Z', ctrl},
      {ecRedo, 'Z', sc},
  };
  for (int n = 0; n <= 9; ++n)
    expected.push_back({static_cast<TCodeEditorCommand>(ecGotoMarker0 + n), static_cast<Word>('0' + n), ctrl});
  for (int n = 0; n <= 9; ++n)
    expected.push_back({static_cast<TCodeEditorCommand>(ecSetMarker0 + n), static_cast<Word>('0' + n), sc});
  expected.push_back({ecNormalSelect, 'N', sc});
  expected.push_back({ecColumnSelect, 'C', sc});
  expected.push_back({ecLineSelect, 'L', sc});
  expected.push_back({ecMatchBracket, 'B', sc});
  ASSERT_EQ(expected.size(), 82u);

  TCodeEditKeyStrokes strokes(nullptr);
  strokes.AddKey(ecChar, 'Q', ctrl);  // replaced by the reset
  strokes.ResetDefaults();
  ASSERT_EQ(strokes.Count(), 82);
  for (int i = 0; i < 82; ++i) {
    SCOPED_TRACE(testing::Message() << "binding " << i << " " << EditorCommandToCodeString(expected[i].cmd));
    const TCodeEditKeyStroke* k = strokes[i];
    EXPECT_EQ(k->Command(), expected[i].cmd);
    EXPECT_EQ(k->Key(), expected[i].key);
    EXPECT_EQ(k->Shift(), expected[i].shift);
    EXPECT_EQ(k->Key2(), 0);
    EXPECT_EQ(k->Shift2(), TShiftState{});
  }
}

TEST(KeyStrokes, LookupsOfTheDefaults) {
  TCodeEditKeyStrokes strokes(nullptr);
  strokes.ResetDefaults();
  const TShiftState ctrl{S::ssCtrl}, sc{S::ssShift, S::ssCtrl};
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
  EXPECT_EQ(strokes.FindShortcut2(ShortCut('C', ctrl), 0), copy);
  EXPECT_EQ(strokes.FindKeycode2('C', ctrl, 0, {}), copy);
  EXPECT_EQ(strokes[copy]->DisplayName(), "ecCopy - Ctrl+C");

  // A key that is only the first chord of a two-chord binding is not found
  // as a one-chord binding.
  TCodeEditKeyStroke* two = strokes.Add();
  two->SetCommand(ecUserFirst + 5);
  two->SetShortCut(ShortCut('K', ctrl));
  two->SetShortCut2(ShortCut('B', {}));
  EXPECT_EQ(strokes.FindKeycode('K', ctrl), -1);
  EXPECT_EQ(strokes.FindKeycode2('K', ctrl, 'B', {}), 82);
  EXPECT_EQ(strokes.FindShortcut2(0x404B, 0x0042), 82);
  EXPECT_EQ(two->DisplayName(), "1006 - Ctrl+K B");
}

TEST(KeyStrokes, DuplicateShortcuts) {
  TCodeEditKeyStrokes strokes(nullptr);
  const TShiftState ctrl{S::ssCtrl};
  strokes.AddKey(ecCopy, 'C', ctrl);
  strokes.AddKey(ecPaste, 'V', ctrl);
  TCodeEditKeyStroke* paste = strokes[1];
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
  paste->SetShortCut(ShortCut('C', ctrl));
  EXPECT_EQ(paste->ShortCut(), 0x4043);
  EXPECT_EQ(paste->ShortCut2(), 0x0058);
  strokes.AddKey(ecCut, 'C', ctrl);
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
  b.AddKey(ecChar, 'Q', {});
  b.Assign(&a);
  ASSERT_EQ(b.Count(), 82);
  for (int i = 0; i < 82; ++i) {
    EXPECT_EQ(b[i]->Command(), a[i]->Command());
    EXPECT_EQ(b[i]->ShortCut(), a[i]->ShortCut());
  }
  TCodeEditKeyStroke single(nullptr);
  single.Assign(a[4]);
  EXPECT_EQ(single.Command(), ecSelDown);
  EXPECT_THROW(single.Assign(&a), EConvertError);
  EXPECT_THROW(a.Assign(&single), EConvertError);
}

// ---------------------------------------------------------------------------
// Handler chains

struct Handlers {
  std::string name;
  std::vector<std::string>* log;
  bool swallow = false;
  std::function<void()> action;

  void KeyDown(TObject*, Word& Key, TShiftState) {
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
  TKeyMethod Down() { return MakeMethod<&Handlers::KeyDown>(this); }
  TKeyPressMethod Press() { return MakeMethod<&Handlers::KeyPress>(this); }
  TMouseMethod Mouse() { return MakeMethod<&Handlers::MouseDown>(this); }
};

struct Kbd {
  std::vector<std::string> log;
  TCodeEditKbdHandler kbd;
  Handlers a{"a", &log, false, {}}, b{"b", &log, false, {}}, c{"c", &log, false, {}};
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

struct KbdHandlerTest : testing::Test, Kbd {};

using V = std::vector<std::string>;

TEST_F(KbdHandlerTest, KeyChainsRunNewestFirstAndStopAtZero) {
  kbd.AddKeyDownHandler(a.Down());
  kbd.AddKeyDownHandler(b.Down());
  kbd.AddKeyDownHandler(c.Down());
  Word key = 65;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"c:65", "b:65", "a:65"}));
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

  b.action = [] { throw Exception("fail"); };
  EXPECT_THROW(kbd.ExecuteKeyDown(nullptr, key, {}), Exception);
  EXPECT_EQ(Take(), (V{"b:5"}));
  b.action = nullptr;
  kbd.ExecuteKeyDown(nullptr, key, {});
  EXPECT_EQ(Take(), (V{"b:5", "a:5"}));
}

}  // namespace
