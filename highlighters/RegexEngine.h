#pragma once
// A small regular-expression engine over single-byte (1251) text. It compiles
// an expression into a program of nodes and searches with a backtracking
// matcher that keeps its own backtrack stack, so a long subject never deepens
// the call stack. Search only: no replace or split.
//
//   TRegexEngine re;
//   re.SetExpression("<\\?(php)?");
//   if (re.Exec(line)) use(re.MatchStart(0), re.MatchLength(0));
//
// Syntax: literals; "." (any character; without modifier s not a line
// separator); "^" "$" (input start and end; with modifier m also at line
// separators); "\A" "\Z"; groups "( )" (at most 14); alternatives "|";
// sets "[...]" "[^...]" with ranges, "\d" "\s" "\w"; the escapes "\d \D \w
// \W \s \S \b \B \t \n \r \f \a \e \xHH \x{H..}" and back-references
// "\1".."\9"; the quantifiers "* + ? {n} {n,} {n,m}", non-greedy with a
// trailing "?"; comments "(?#...)" and modifier groups "(?ismx-ismx)".
//
// Errors raise ERegexError with a code; compile errors carry the position
// in the expression as well.

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/core/Types.h"

class ERegexError : public Exception {
public:
  ERegexError(const AnsiString& Message, int Code, int Position)
      : Exception(Message), ErrorCode(Code), CompilerErrorPos(Position) {}
  int ErrorCode;
  // 0-based position in the expression where compiling stopped; 0 for
  // errors raised while matching.
  int CompilerErrorPos;
};

class TRegexEngine : public TObject {
public:
  // Number of match slots: the whole match (0) and groups 1..14.
  static constexpr int NSUBEXP = 15;
  // Complex loops that may be nested while matching.
  static constexpr int LoopStackMax = 10;
  // Steps one search may take: a fixed allowance plus so many per character
  // searched. A step is a node visited, a choice taken back or a character
  // examined by a repeat; an ordinary search of a line takes a few per
  // character. Past the budget the search fails with reeRunawaySearch.
  static constexpr long long StepBudgetBase = 1LL << 23;
  static constexpr long long StepBudgetPerChar = 64;
  // The largest repeat count a brace quantifier can give.
  static constexpr int MaxBracesArg = 0x7FFFFFFF - 1;

  // Modifier bits.
  enum : int { MaskModI = 1, MaskModR = 2, MaskModS = 4, MaskModG = 8, MaskModM = 16, MaskModX = 32 };

  // Error codes.
  enum : int {
    reeOk = 0,
    reeCompNullArgument = 100,
    reeCompRegexpTooBig = 101,
    reeCompParseRegTooManyBrackets = 102,
    reeCompParseRegUnmatchedBrackets = 103,
    reeCompParseRegUnmatchedBrackets2 = 104,
    reeCompParseRegJunkOnEnd = 105,
    rePlusStarOperandCouldBeEmpty = 106,
    reeNestedSQP = 107,
    reeBadHexDigit = 108,
    reeInvalidRange = 109,
    reeParseAtomTrailingBackSlash = 110,
    reeNoHexCodeAfterBSlashX = 111,
    reeHexCodeAfterBSlashXTooBig = 112,
    reeUnmatchedSqBrackets = 113,
    reeInternalUrp = 114,
    reeQPSFollowsNothing = 115,
    reeTrailingBackSlash = 116,
    reeRarseAtomInternalDisaster = 119,
    reeBRACESArgTooBig = 122,
    reeBracesMinParamGreaterMax = 124,
    reeUnclosedComment = 125,
    reeComplexBracesNotImplemented = 126,
    reeUrecognizedModifier = 127,
    reeBadLinePairedSeparator = 128,
    reeRegRepeatCalledInappropriately = 1000,
    reeMatchPrimMemoryCorruption = 1001,
    reeMatchPrimCorruptedPointers = 1002,
    reeNoExpression = 1003,
    reeCorruptedProgram = 1004,
    reeNoInputStringSpecified = 1005,
    reeOffsetMustBeGreaterThen0 = 1006,
    reeExecNextWithoutExec = 1007,
    reeGetInputStringWithoutInputString = 1008,
    reeDumpCorruptedOpcode = 1011,
    reeModifierUnsupported = 1013,
    reeLoopStackExceeded = 1014,
    reeLoopWithoutEntry = 1015,
    // A runaway search: it used up its step budget (see StepBudget) or its
    // backtrack stack outgrew its bound. The search answers no match.
    reeRunawaySearch = 1016,
    reeBacktrackStackExceeded = reeRunawaySearch,
    reeBadPCodeImported = 2000,
  };

  TRegexEngine();
  ~TRegexEngine() override;
  TRegexEngine(const TRegexEngine&) = delete;
  TRegexEngine& operator=(const TRegexEngine&) = delete;

  // The expression. Setting a different text (or any text while no program
  // exists) discards the program; compiling happens on the next Exec or
  // CompileExpression.
  const AnsiString& Expression() const { return expression_; }
  void SetExpression(const AnsiString& Value);
  // Compiles Expression now; raises ERegexError on an invalid one (1003
  // when there is none).
  void CompileExpression();

  // Searches AInputString from its first character. True on a match.
  bool Exec(const AnsiString& AInputString);
  // Searches Length characters at Text in place, without copying them; the
  // caller keeps them unchanged while it reads the match or searches again
  // with ExecPos. Text[0] is the input's start for "^", "\A" and "\b".
  bool ExecBuffer(const char* Text, int Length);
  // Searches the last input again from the 1-based AOffset.
  bool ExecPos(int AOffset = 1);

  // 1-based start and length of the whole match (0) or of group 1..14;
  // -1 outside 0..14, without input, or for a slot that did not match.
  int MatchStart(int Index) const;
  int MatchLength(int Index) const;
  // The matched text of a slot; empty when it did not match.
  AnsiString Match(int Index) const;

  // Modifiers by index 1..6 = i, r, s, g, m, x; another index raises 1013.
  bool Modifier(int Index) const;
  void SetModifier(int Index, bool Value);
  int ModifierBits() const { return modifiers_; }
  void SetModifierBits(int Value);
  bool ModifierI() const { return (modifiers_ & MaskModI) != 0; }
  void SetModifierI(bool Value) { SetModifierMask(MaskModI, Value); }
  bool ModifierR() const { return (modifiers_ & MaskModR) != 0; }
  void SetModifierR(bool Value) { SetModifierMask(MaskModR, Value); }
  bool ModifierS() const { return (modifiers_ & MaskModS) != 0; }
  void SetModifierS(bool Value) { SetModifierMask(MaskModS, Value); }
  bool ModifierG() const { return (modifiers_ & MaskModG) != 0; }
  void SetModifierG(bool Value) { SetModifierMask(MaskModG, Value); }
  bool ModifierM() const { return (modifiers_ & MaskModM) != 0; }
  void SetModifierM(bool Value) { SetModifierMask(MaskModM, Value); }
  bool ModifierX() const { return (modifiers_ & MaskModX) != 0; }
  void SetModifierX(bool Value) { SetModifierMask(MaskModX, Value); }
  // Applies a modifier string ("i", "-x", "gS-m"...) to Modifiers; false
  // (Modifiers unchanged) on any other character.
  static bool ParseModifiersStr(const AnsiString& AModifiers, int& Modifiers);

  // Character classes and line separators. A change discards the program.
  const AnsiString& WhitespaceChars() const { return whitespaceChars_; }
  void SetWhitespaceChars(const AnsiString& Value);
  const AnsiString& WordCharList() const { return wordCharList_; }
  void SetWordCharList(const AnsiString& Value);
  const AnsiString& LineBreakChars() const { return lineBreakChars_; }
  void SetLineBreakChars(const AnsiString& Value);
  // Empty, or two different characters counted as one line break; anything
  // else raises 128.
  const AnsiString& LinePairedSeparator() const { return linePairedSeparator_; }
  void SetLinePairedSeparator(const AnsiString& Value);

  // Steps the last search took (see StepBudgetBase).
  long long LastSearchSteps() const { return steps_; }
  // Steps a search takes before it starts to remember the places (a node of
  // the program at a position of the input) from which the rest of the
  // expression has failed, so that no path is tried twice from one place:
  // nested alternatives and repeats then cost time polynomial in the input,
  // not exponential. Only for expressions whose outcome from a place
  // depends on the place alone (no back-references, no counted or lazy
  // loops); the answers are the same either way. -1 (the default): chosen
  // from the length searched, so an ordinary search never pays for it.
  long long MemoAfterSteps() const { return memoAfterSteps_; }
  void SetMemoAfterSteps(long long Value) { memoAfterSteps_ = Value; }

  // Code of the last error (0 none) and its text.
  int LastError() const { return lastError_; }
  static AnsiString ErrorMsg(int AErrorID);
  // Position in the expression where the last compile stopped.
  int ErrorPosition() const { return errorPosition_; }

  // The upper-case form of Ch when it differs, else its lower-case form.
  static char InvertCase(char Ch);

  // What compiling found out (for tests and the curious).
  bool IsCompiled() const { return !program_.empty(); }
  const std::bitset<256>& FirstCharSet() const { return firstCharSet_; }
  int FirstChar() const { return firstChar_; }  // -1 when none
  bool Anchored() const { return anchored_; }
  const AnsiString& MustString() const { return mustString_; }
  // The text every match begins with ("" when unknown); with PrefixNoCase
  // a character also matches as InvertCase of it.
  const AnsiString& Prefix() const { return prefix_; }
  bool PrefixNoCase() const { return prefixNoCase_; }
  // Whether a match depends on what comes before it ("^" and "$" of lines,
  // "\A", "\b", "\B"): without, a text that holds no match has none in any
  // part of it that runs to its end.
  bool LooksBehind() const { return looksBehind_; }

protected:
  // Records the code and raises ERegexError (compile errors with " (pos N)").
  // An override may log or translate; it must raise.
  virtual void RaiseError(int AErrorID);

private:
  struct Node;
  struct Frame;
  // What one search learnt about a repeat (by its operand node): the run
  // of its operand found last, and positions after the repeat from which
  // the rest of the expression is known to fail. Valid while Gen is the
  // search's generation.
  struct RepeatMemo {
    unsigned Gen = 0;
    int RunFrom = -1, RunEnd = -1;
    int DeadLo = 1, DeadHi = 0;
  };
  struct LoopCounter {
    int Count;
    int IterStart;  // position where the current pass through the body began
    bool Counted;   // counts against LoopStackMax
  };

  void SetModifierMask(int Mask, bool Value);
  void InvalidateProgram();
  void IsProgrammOk();
  [[noreturn]] void Error(int AErrorID);
  [[noreturn]] void CompileError(int AErrorID, std::size_t At);

  // Compiler
  void Compile();
  int EmitNode(int Op);
  void Tail(int p, int val);
  void OpTail(int p, int val);
  int ParseReg(bool Paren, int& FlagP);
  int ParseBranch(int& FlagP);
  int ParsePiece(int& FlagP);
  int ParseAtom(int& FlagP);
  int ParseSet(int& FlagP);
  bool AtQuantifier(std::size_t At) const;
  bool ParseBraces(std::size_t At, int& Min, int& Max, std::size_t& End);
  char UnQuoteChar();
  int HexValue(char Ch);
  int EmitCharClass(char Which, bool Negate);
  bool LineSeparatorsSet() const;
  void FillFirstCharSet(int Scan, std::vector<bool>& Visited);
  void FindMustString(int Scan);

  // Matcher
  bool ExecPrim(int AOffset);
  bool MatchAt(int Pos, int& EndPos);
  bool MatchOne(const Node& N, int Pos) const;
  bool UnitAt(const Node& N, int Pos, int Width) const;
  int RepeatCount(const Node& N, int Pos, int Max, int Width) const;
  RepeatMemo& Memo(int Operand);
  int RunLength(int Operand, int Pos, int Max);
  bool Dead(const RepeatMemo& M, int Pos) const { return Pos >= M.DeadLo && Pos <= M.DeadHi; }
  void MarkDead(int Operand, int Lo, int Hi);
  void MemoStepCheck();
  void StartPlaceMemo();
  bool IsSeparator(char Ch) const;
  bool IsWordChar(char Ch) const;
  void ClearMatches();

  // Program and what compiling learnt.
  std::vector<Node> program_;
  int programStart_ = -1;
  int programModifiers_ = 0;
  std::bitset<256> firstCharSet_;
  int firstChar_ = -1;
  int firstSingle_ = -1;  // the one member of the first-character set, if so
  AnsiString prefix_;     // text every match starts with ("" when unknown)
  bool prefixNoCase_ = false;
  bool anchored_ = false;
  bool looksBehind_ = false;
  AnsiString mustString_;
  int groupCount_ = 0;
  // Neither back-references nor counted loops: whether the rest of the
  // expression matches from a node depends on the position alone.
  bool positionOnly_ = false;

  // Compiler state
  std::size_t parse_ = 0;
  std::string_view expr_;
  int compileModifiers_ = 0;
  bool compiling_ = false;
  int errorPosition_ = 0;

  AnsiString expression_;
  AnsiString input_;
  const char* data_ = "";  // the input searched: input_ or the caller's buffer
  bool hasInput_ = false;
  int lastError_ = 0;
  int modifiers_ = 0;

  AnsiString whitespaceChars_;
  AnsiString wordCharList_;
  AnsiString lineBreakChars_;
  AnsiString linePairedSeparator_;
  std::bitset<256> separators_;
  std::bitset<256> wordChars_;
  int pairHead_ = -1;
  int pairTail_ = -1;

  const char* invert_;  // InvertCase as a table

  // Match state
  int startp_[NSUBEXP];
  int endp_[NSUBEXP];
  int openp_[NSUBEXP];  // start of the pass through each group in progress
  int inputEnd_ = 0;
  std::vector<Frame> stack_;
  std::vector<LoopCounter> loopStack_;
  bool stackOverflow_ = false;
  long long steps_ = 0;
  long long stepLimit_ = 0;
  std::vector<RepeatMemo> memo_;
  unsigned memoGen_ = 0;
  // The places found to fail: one bit per position for each node that
  // paths can reach in more than one way (Node::PlaceSlot).
  int placeSlots_ = 0;
  long long memoAfterSteps_ = -1;
  long long stepCheck_ = 0;  // the next step count to look at the budget and the memo
  long long memoStartAt_ = 0;
  bool placeMemoOn_ = false;
  std::vector<std::uint64_t> failedPlaces_;
};
