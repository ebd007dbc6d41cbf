#pragma once
// Editor commands and key bindings: the 16-bit command codes and their
// names, key strokes of one or two chords, the default key set, and the
// chains of keyboard and mouse handlers through which other components see
// input before the editor does.

#include <cstdint>
#include <vector>

#include "editor/CodeEditTypes.h"
#include "platform/core/Classes.h"
#include "platform/core/Method.h"
#include "platform/core/ShortCuts.h"

using TCodeEditorCommand = Word;

// clang-format off
inline constexpr TCodeEditorCommand ecNone = 0;
// Caret movements; the selecting variant of each is the code plus 100.
inline constexpr TCodeEditorCommand ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4,
    ecWordLeft = 5, ecWordRight = 6, ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9,
    ecPageDown = 10, ecPageLeft = 11, ecPageRight = 12, ecPageTop = 13, ecPageBottom = 14,
    ecEditorTop = 15, ecEditorBottom = 16, ecGotoXY = 17;
inline constexpr TCodeEditorCommand ecSelLeft = 101, ecSelRight = 102, ecSelUp = 103,
    ecSelDown = 104, ecSelWordLeft = 105, ecSelWordRight = 106, ecSelLineStart = 107,
    ecSelLineEnd = 108, ecSelPageUp = 109, ecSelPageDown = 110, ecSelPageLeft = 111,
    ecSelPageRight = 112, ecSelPageTop = 113, ecSelPageBottom = 114, ecSelEditorTop = 115,
    ecSelEditorBottom = 116, ecSelGotoXY = 117;
inline constexpr TCodeEditorCommand ecSelWord = 198, ecSelectAll = 199;
inline constexpr TCodeEditorCommand ecCopy = 201;
inline constexpr TCodeEditorCommand ecScrollUp = 211, ecScrollDown = 212, ecScrollLeft = 213,
    ecScrollRight = 214;
inline constexpr TCodeEditorCommand ecInsertMode = 221, ecOverwriteMode = 222, ecToggleMode = 223;
inline constexpr TCodeEditorCommand ecNormalSelect = 231, ecColumnSelect = 232, ecLineSelect = 233;
inline constexpr TCodeEditorCommand ecMatchBracket = 250, ecCommentBlock = 251;
inline constexpr TCodeEditorCommand ecGotoMarker0 = 301, ecGotoMarker1 = 302, ecGotoMarker2 = 303,
    ecGotoMarker3 = 304, ecGotoMarker4 = 305, ecGotoMarker5 = 306, ecGotoMarker6 = 307,
    ecGotoMarker7 = 308, ecGotoMarker8 = 309, ecGotoMarker9 = 310;
inline constexpr TCodeEditorCommand ecSetMarker0 = 351, ecSetMarker1 = 352, ecSetMarker2 = 353,
    ecSetMarker3 = 354, ecSetMarker4 = 355, ecSetMarker5 = 356, ecSetMarker6 = 357,
    ecSetMarker7 = 358, ecSetMarker8 = 359, ecSetMarker9 = 360;
inline constexpr TCodeEditorCommand ecContextHelp = 490;
inline constexpr TCodeEditorCommand ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503,
    ecDeleteLastWord = 504, ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507,
    ecClearAll = 508, ecLineBreak = 509, ecInsertLine = 510, ecChar = 511;
inline constexpr TCodeEditorCommand ecImeStr = 550;
inline constexpr TCodeEditorCommand ecUndo = 601, ecRedo = 602, ecCut = 603, ecPaste = 604;
inline constexpr TCodeEditorCommand ecBlockIndent = 610, ecBlockUnindent = 611, ecTab = 612,
    ecShiftTab = 613;
inline constexpr TCodeEditorCommand ecUpperCase = 620, ecLowerCase = 621, ecToggleCase = 622,
    ecTitleCase = 623;
inline constexpr TCodeEditorCommand ecUpperCaseBlock = 625, ecLowerCaseBlock = 626,
    ecToggleCaseBlock = 627;
inline constexpr TCodeEditorCommand ecString = 630;
inline constexpr TCodeEditorCommand ecAutoCompletion = 650;
// Codes from here up belong to the host program.
inline constexpr TCodeEditorCommand ecUserFirst = 1001;
// clang-format on

// The name of a command; false when the code has none.
bool EditorCommandToIdent(int Command, AnsiString& Ident);
// The command of a name (exact spelling); false when there is none.
bool IdentToEditorCommand(const AnsiString& Ident, int& Command);
// The name, or the code in decimal when the table has none.
AnsiString EditorCommandToCodeString(TCodeEditorCommand Command);

VELLUMAR_EXCEPTION(ECodeKeyError, Exception);

// One key binding: a first chord, an optional second chord (Key2 = 0 for
// none) and the command they run.
class TCodeEditKeyStroke : public TCollectionItem {
public:
  explicit TCodeEditKeyStroke(TCollection* Collection) : TCollectionItem(Collection) {}

  TCodeEditorCommand Command() const { return command_; }
  void SetCommand(TCodeEditorCommand Value) { command_ = Value; }
  Word Key() const { return key_; }
  void SetKey(Word Value) { key_ = Value; }
  TShiftState Shift() const { return shift_; }
  void SetShift(TShiftState Value) { shift_ = Value; }
  Word Key2() const { return key2_; }
  void SetKey2(Word Value) { key2_ = Value; }
  TShiftState Shift2() const { return shift2_; }
  void SetShift2(TShiftState Value) { shift2_ = Value; }

  // The chords packed as shortcuts. Setting a shortcut that, together with
  // this stroke's other chord, equals another stroke of the collection
  // raises ECodeKeyError "Shortcut already exists" and changes nothing.
  TShortCut ShortCut() const { return ::ShortCut(key_, shift_); }
  void SetShortCut(TShortCut Value);
  TShortCut ShortCut2() const { return ::ShortCut(key2_, shift2_); }
  void SetShortCut2(TShortCut Value);

  void Assign(TPersistent* Source) override;
  // "ecCopy - Ctrl+C", with " " and the second chord when there is one.
  AnsiString DisplayName() const override;

private:
  Word key_ = 0;
  TShiftState shift_;
  Word key2_ = 0;
  TShiftState shift2_;
  TCodeEditorCommand command_ = ecNone;
};

class TCodeEditKeyStrokes : public TCollection {
public:
  // The owner is kept for streaming (the editor).
  explicit TCodeEditKeyStrokes(TPersistent* AOwner);

  TCodeEditKeyStroke* Items(int Index) const { return static_cast<TCodeEditKeyStroke*>(TCollection::Items(Index)); }
  TCodeEditKeyStroke* operator[](int Index) const { return Items(Index); }
  TCodeEditKeyStroke* Add() { return static_cast<TCodeEditKeyStroke*>(TCollection::Add()); }
  // A one-chord binding, added without the duplicate test.
  void AddKey(TCodeEditorCommand ACmd, Word AKey, TShiftState AShift);
  // The first binding whose first chord is (Code, SS) and that has no second
  // chord; -1 when none.
  int FindKeycode(Word Code, TShiftState SS) const;
  // The first binding whose two chords are exactly these; -1 when none.
  int FindKeycode2(Word Code1, TShiftState SS1, Word Code2, TShiftState SS2) const;
  // The first binding with these two shortcuts; -1 when none.
  int FindShortcut2(TShortCut SC, TShortCut SC2) const;
  void Assign(TPersistent* Source) override;
  // Clears the collection and adds the default key set.
  void ResetDefaults();
};

// An ordered list of method references: add appends, remove takes out the
// last equal entry.
template <typename Sig>
class TMethodList : public TObject {
public:
  using Method = TMethod<Sig>;

  void Add(const Method& AHandler) { items_.push_back(AHandler); }
  void Remove(const Method& AHandler) {
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (!(items_[i] == AHandler)) continue;
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      // A run going from the last entry to the first keeps pointing at the
      // handler it would call next.
      if (next_ && static_cast<int>(i) <= *next_) --*next_;
      return;
    }
  }
  int Count() const { return static_cast<int>(items_.size()); }
  const Method& Items(int Index) const { return items_.at(static_cast<std::size_t>(Index)); }

  // Calls the handlers from the last added to the first while Go() holds;
  // a handler removed during the run is not called, none is called twice.
  template <typename Go, typename... Args>
  void RunBackwards(Go&& go, Args&&... args) {
    int next = Count() - 1;
    next_ = &next;
    struct Reset {
      int*& p;
      ~Reset() { p = nullptr; }
    } reset{next_};
    while (next >= 0 && go()) {
      Method m = items_[static_cast<std::size_t>(next--)];
      m(args...);
    }
  }

private:
  std::vector<Method> items_;
  int* next_ = nullptr;  // the next index of the run in progress
};

using TKeyPressMethod = TMethod<void(TObject* Sender, char& Key)>;
using TKeyMethod = TMethod<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TMouseMethod =
    TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseCursorMethod =
    TMethod<void(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor)>;

// The keyboard and mouse handler chains of one editor. The most recently
// added handler runs first; a key chain stops once a handler has set the key
// to 0, a mouse chain runs every handler. A chain that is running ignores a
// second run started from inside it.
class TCodeEditKbdHandler : public TObject {
public:
  void ExecuteKeyPress(TObject* Sender, char& Key);
  void ExecuteKeyDown(TObject* Sender, Word& Key, TShiftState Shift);
  void ExecuteKeyUp(TObject* Sender, Word& Key, TShiftState Shift);
  void ExecuteMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ExecuteMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ExecuteMouseCursor(TObject* Sender, const TBufferCoord& aLineCharPos, TCursor& aCursor);

  void AddKeyPressHandler(const TKeyPressMethod& AHandler) { keyPressChain_.Add(AHandler); }
  void RemoveKeyPressHandler(const TKeyPressMethod& AHandler) { keyPressChain_.Remove(AHandler); }
  void AddKeyDownHandler(const TKeyMethod& AHandler) { keyDownChain_.Add(AHandler); }
  void RemoveKeyDownHandler(const TKeyMethod& AHandler) { keyDownChain_.Remove(AHandler); }
  void AddKeyUpHandler(const TKeyMethod& AHandler) { keyUpChain_.Add(AHandler); }
  void RemoveKeyUpHandler(const TKeyMethod& AHandler) { keyUpChain_.Remove(AHandler); }
  void AddMouseDownHandler(const TMouseMethod& AHandler) { mouseDownChain_.Add(AHandler); }
  void RemoveMouseDownHandler(const TMouseMethod& AHandler) { mouseDownChain_.Remove(AHandler); }
  void AddMouseUpHandler(const TMouseMethod& AHandler) { mouseUpChain_.Add(AHandler); }
  void RemoveMouseUpHandler(const TMouseMethod& AHandler) { mouseUpChain_.Remove(AHandler); }
  void AddMouseCursorHandler(const TMouseCursorMethod& AHandler) { mouseCursorChain_.Add(AHandler); }
  void RemoveMouseCursorHandler(const TMouseCursorMethod& AHandler) {
    mouseCursorChain_.Remove(AHandler);
  }

private:
  TMethodList<void(TObject*, char&)> keyPressChain_;
  TMethodList<void(TObject*, Word&, TShiftState)> keyDownChain_;
  TMethodList<void(TObject*, Word&, TShiftState)> keyUpChain_;
  TMethodList<void(TObject*, TMouseButton, TShiftState, int, int)> mouseDownChain_;
  TMethodList<void(TObject*, TMouseButton, TShiftState, int, int)> mouseUpChain_;
  TMethodList<void(TObject*, const TBufferCoord&, TCursor&)> mouseCursorChain_;
  bool inKeyPress_ = false;
  bool inKeyDown_ = false;
  bool inKeyUp_ = false;
  bool inMouseDown_ = false;
  bool inMouseUp_ = false;
  bool inMouseCursor_ = false;
};
