#include "highlighters/RegexEngine.h"

#include <array>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"

namespace {

// Node kinds. The numbers are the ones the engine has always used; the
// codes 4, 5, 14-17, 21 and 22 are not node kinds.
enum : int {
  opEnd = 0,
  opInputStart = 1,
  opInputEnd = 2,
  opAnyChar = 3,
  opBranch = 6,
  opBack = 7,
  opLiteral = 8,
  opEmpty = 9,
  opStar = 10,
  opPlus = 11,
  opDigit = 12,
  opNonDigit = 13,
  opRepeat = 18,
  opNoOp = 19,
  opLiteralNoCase = 20,
  opLoopEntry = 23,
  opLoop = 24,
  opTinySet = 25,
  opTinySetNot = 26,
  opCharSet = 27,
  opBackRef = 28,
  opBackRefNoCase = 29,
  opStarLazy = 30,
  opPlusLazy = 31,
  opRepeatLazy = 32,
  opLoopLazy = 33,
  opLineStartMulti = 34,
  opLineEndMulti = 35,
  opAnyCharMulti = 36,
  opWordBoundary = 37,
  opNonWordBoundary = 38,
  opGroupOpen = 40,   // + group number 1..14
  opGroupClose = 55,  // + group number 1..14
};

// What the parser knows about a piece it has read.
enum : int {
  WORST = 0,     // nothing known
  HASWIDTH = 1,  // never matches the empty string
  SIMPLE = 2,    // exactly one character wide: may be repeated by counting
  SPSTART = 4,   // starts with * or +
};

constexpr char kMeta[] = "^$.[()|?+*\\{]}";
constexpr char kBlanks[] = "\t\n\r ";
constexpr int kInfinite = 0x7FFFFFFF;
// The memo of failed places: its largest size (32 MB) and the size kept
// between searches.
constexpr std::uint64_t kMaxPlaceMemoWords = std::uint64_t{1} << 22;
constexpr std::size_t kKeptPlaceMemoWords = std::size_t{1} << 13;
// Steps an ordinary search stays within (a base and a share per character
// searched): beyond them the memo of failed places is thought of.
constexpr long long kMemoStepsBase = 4096;
constexpr long long kMemoStepsPerChar = 16;

// Lower- and upper-case Cyrillic alphabets of the page, with ё and Ё.
const char* const kRusLower =
    "\xE0\xE1\xE2\xE3\xE4\xE5\xB8\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4"
    "\xF5\xF6\xF7\xF8\xF9\xFA\xFB\xFC\xFD\xFE\xFF";
const char* const kRusUpper =
    "\xC0\xC1\xC2\xC3\xC4\xC5\xA8\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4"
    "\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF";

bool IsMeta(char c) { return c != '\0' && std::strchr(kMeta, c) != nullptr; }
bool IsBlank(char c) { return c != '\0' && std::strchr(kBlanks, c) != nullptr; }

const std::array<char, 256>& InvertTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> t{};
    for (int i = 0; i < 256; ++i) {
      char c = static_cast<char>(i);
      char up = cp1251::ToUpper(c);
      t[static_cast<std::size_t>(i)] = up != c ? up : cp1251::ToLower(c);
    }
    return t;
  }();
  return table;
}

inline unsigned char U(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// One node of a compiled program. Every node passes to Next on success.
struct TRegexEngine::Node {
  int Op = opEnd;
  int Next = -1;
  // opBranch: first node of the alternative; opStar/opPlus/opRepeat (and the
  // lazy forms): the one-character operand; opLoop: first node of the body.
  int Operand = -1;
  int Min = 0;
  int Max = 0;
  int Group = 0;     // group nodes and back-references
  AnsiString Text;   // literals
  std::bitset<256> Set;  // sets, \w, \s and their complements
  int PlaceSlot = -1;    // its row of failed places, if paths meet here
};

// One entry of the backtrack stack: either a choice still to try or a change
// to undo on the way back.
struct TRegexEngine::Frame {
  enum Kind : std::uint8_t {
    Alt,        // A = branch node to try, B = position
    SlotStart,  // A = slot, B = old start of the open pass
    SlotEnd,    // A = slot, B = old start, C = old end
    LoopSet,    // A = loop-stack index, B = old count, C = old iteration start
    LoopPushed, // undo: drop the top counter
    LoopPopped, // undo: push back {B, C}
    Repeat,     // A = next node, B = base position, C = width, D = count,
                // E = bound (min when greedy, max when lazy), F = character
                // the next node starts with (-1: any), G = operand node,
                // H = greedy: every count from D up to H is known to fail
    LoopExit,   // A = loop node, B = position: leave the loop here
    LoopIter,   // A = loop node, B = position: run the body once more
  };
  Kind K;
  bool Greedy;
  int A, B, C, D, E, F, G, H;
};

// ---------------------------------------------------------------------------
// Set-up and properties

TRegexEngine::TRegexEngine() : invert_(InvertTable().data()) {
  modifiers_ = MaskModR | MaskModS | MaskModG;
  whitespaceChars_ = AnsiString(" \t\n\r\f");
  wordCharList_ = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  lineBreakChars_ = "\r\n";
  linePairedSeparator_ = "\r\n";
  for (char c : wordCharList_) wordChars_.set(U(c));
  for (char c : lineBreakChars_) separators_.set(U(c));
  pairHead_ = '\r';
  pairTail_ = '\n';
  ClearMatches();
}

TRegexEngine::~TRegexEngine() = default;

void TRegexEngine::InvalidateProgram() {
  program_.clear();
  programStart_ = -1;
}

void TRegexEngine::SetExpression(const AnsiString& Value) {
  if (Value != expression_ || program_.empty()) {
    InvalidateProgram();
    expression_ = Value;
  }
}

void TRegexEngine::CompileExpression() { Compile(); }

void TRegexEngine::SetModifierMask(int Mask, bool Value) {
  SetModifierBits(Value ? (modifiers_ | Mask) : (modifiers_ & ~Mask));
}

void TRegexEngine::SetModifierBits(int Value) {
  if (Value != modifiers_) {
    modifiers_ = Value;
    InvalidateProgram();
  }
}

namespace {
int ModifierMask(int Index) {
  switch (Index) {
    case 1: return TRegexEngine::MaskModI;
    case 2: return TRegexEngine::MaskModR;
    case 3: return TRegexEngine::MaskModS;
    case 4: return TRegexEngine::MaskModG;
    case 5: return TRegexEngine::MaskModM;
    case 6: return TRegexEngine::MaskModX;
    default: return 0;
  }
}
}  // namespace

bool TRegexEngine::Modifier(int Index) const {
  int mask = ModifierMask(Index);
  if (mask == 0) const_cast<TRegexEngine*>(this)->Error(reeModifierUnsupported);
  return (modifiers_ & mask) != 0;
}

void TRegexEngine::SetModifier(int Index, bool Value) {
  int mask = ModifierMask(Index);
  if (mask == 0) Error(reeModifierUnsupported);
  SetModifierMask(mask, Value);
}

bool TRegexEngine::ParseModifiersStr(const AnsiString& AModifiers, int& Modifiers) {
  int result = Modifiers;
  bool on = true;
  for (char c : AModifiers) {
    int mask = 0;
    switch (c) {
      case '-': on = false; continue;
      case 'i': case 'I': mask = MaskModI; break;
      case 'r': case 'R': mask = MaskModR; break;
      case 's': case 'S': mask = MaskModS; break;
      case 'g': case 'G': mask = MaskModG; break;
      case 'm': case 'M': mask = MaskModM; break;
      case 'x': case 'X': mask = MaskModX; break;
      default: return false;
    }
    result = on ? (result | mask) : (result & ~mask);
  }
  Modifiers = result;
  return true;
}

void TRegexEngine::SetWhitespaceChars(const AnsiString& Value) {
  if (Value == whitespaceChars_) return;
  whitespaceChars_ = Value;
  InvalidateProgram();
}

void TRegexEngine::SetWordCharList(const AnsiString& Value) {
  if (Value == wordCharList_) return;
  wordCharList_ = Value;
  wordChars_.reset();
  for (char c : wordCharList_) wordChars_.set(U(c));
  InvalidateProgram();
}

void TRegexEngine::SetLineBreakChars(const AnsiString& Value) {
  if (Value == lineBreakChars_) return;
  lineBreakChars_ = Value;
  separators_.reset();
  for (char c : lineBreakChars_) separators_.set(U(c));
  InvalidateProgram();
}

void TRegexEngine::SetLinePairedSeparator(const AnsiString& Value) {
  if (!(Value.empty() || (Value.size() == 2 && Value[0] != Value[1])))
    Error(reeBadLinePairedSeparator);
  if (Value == linePairedSeparator_) return;
  linePairedSeparator_ = Value;
  pairHead_ = Value.empty() ? -1 : U(Value[0]);
  pairTail_ = Value.empty() ? -1 : U(Value[1]);
  InvalidateProgram();
}

char TRegexEngine::InvertCase(char Ch) { return InvertTable()[U(Ch)]; }

bool TRegexEngine::LineSeparatorsSet() const {
  return !lineBreakChars_.empty() || !linePairedSeparator_.empty();
}

// ---------------------------------------------------------------------------
// Errors

AnsiString TRegexEngine::ErrorMsg(int AErrorID) {
  switch (AErrorID) {
    case reeOk: return "No errors";
    case reeCompNullArgument: return "TRegexEngine(comp): Null Argument";
    case reeCompRegexpTooBig: return "TRegexEngine(comp): Regexp Too Big";
    case reeCompParseRegTooManyBrackets: return "TRegexEngine(comp): ParseReg Too Many ()";
    case reeCompParseRegUnmatchedBrackets:
    case reeCompParseRegUnmatchedBrackets2: return "TRegexEngine(comp): ParseReg Unmatched ()";
    case reeCompParseRegJunkOnEnd: return "TRegexEngine(comp): ParseReg Junk On End";
    case rePlusStarOperandCouldBeEmpty: return "TRegexEngine(comp): *+ Operand Could Be Empty";
    case reeNestedSQP: return "TRegexEngine(comp): Nested *?+";
    case reeBadHexDigit: return "TRegexEngine(comp): Bad Hex Digit";
    case reeInvalidRange: return "TRegexEngine(comp): Invalid [] Range";
    case reeParseAtomTrailingBackSlash: return "TRegexEngine(comp): Parse Atom Trailing \\";
    case reeNoHexCodeAfterBSlashX: return "TRegexEngine(comp): No Hex Code After \\x";
    case reeHexCodeAfterBSlashXTooBig: return "TRegexEngine(comp): Hex Code After \\x Is Too Big";
    case reeUnmatchedSqBrackets: return "TRegexEngine(comp): Unmatched []";
    case reeInternalUrp: return "TRegexEngine(comp): Internal Urp";
    case reeQPSFollowsNothing: return "TRegexEngine(comp): ?+*{ Follows Nothing";
    case reeTrailingBackSlash: return "TRegexEngine(comp): Trailing \\";
    case reeRarseAtomInternalDisaster: return "TRegexEngine(comp): RarseAtom Internal Disaster";
    case reeBRACESArgTooBig: return "TRegexEngine(comp): BRACES Argument Too Big";
    case reeBracesMinParamGreaterMax: return "TRegexEngine(comp): BRACE Min Param Greater then Max";
    case reeUnclosedComment: return "TRegexEngine(comp): Unclosed (?#Comment)";
    case reeComplexBracesNotImplemented:
      return "TRegexEngine(comp): If you want take part in beta-testing BRACES '{min,max}' and "
             "non-greedy ops '*?', '+?', '?\?' for complex cases - remove '.' from "
             "{.$DEFINE ComplexBraces}";
    case reeUrecognizedModifier: return "TRegexEngine(comp): Urecognized Modifier";
    case reeBadLinePairedSeparator:
      return "TRegexEngine(comp): LinePairedSeparator must countain two different chars or no "
             "chars at all";
    case reeRegRepeatCalledInappropriately:
      return "TRegexEngine(exec): RegRepeat Called Inappropriately";
    case reeMatchPrimMemoryCorruption: return "TRegexEngine(exec): MatchPrim Memory Corruption";
    case reeMatchPrimCorruptedPointers: return "TRegexEngine(exec): MatchPrim Corrupted Pointers";
    case reeNoExpression: return "TRegexEngine(exec): Not Assigned Expression Property";
    case reeCorruptedProgram: return "TRegexEngine(exec): Corrupted Program";
    case reeNoInputStringSpecified: return "TRegexEngine(exec): No Input String Specified";
    case reeOffsetMustBeGreaterThen0: return "TRegexEngine(exec): Offset Must Be Greater Then 0";
    case reeExecNextWithoutExec: return "TRegexEngine(exec): ExecNext Without Exec[Pos]";
    case reeGetInputStringWithoutInputString:
      return "TRegexEngine(exec): GetInputString Without InputString";
    case reeDumpCorruptedOpcode: return "TRegexEngine(dump): Corrupted Opcode";
    case reeLoopStackExceeded: return "TRegexEngine(exec): Loop Stack Exceeded";
    case reeLoopWithoutEntry: return "TRegexEngine(exec): Loop Without LoopEntry !";
    case reeRunawaySearch: return "TRegexEngine(exec): Runaway Search";
    case reeBadPCodeImported: return "TRegexEngine(misc): Bad p-code imported";
    default: return "Unknown error";
  }
}

void TRegexEngine::RaiseError(int AErrorID) {
  lastError_ = AErrorID;
  AnsiString msg = ErrorMsg(AErrorID);
  int pos = 0;
  if (AErrorID < 1000) {
    pos = compiling_ ? static_cast<int>(parse_) : 0;
    errorPosition_ = pos;
    msg += " (pos " + IntToStr(pos) + ")";
  }
  throw ERegexError(msg, AErrorID, pos);
}

void TRegexEngine::Error(int AErrorID) {
  RaiseError(AErrorID);
  // An override that returned: raise all the same.
  throw ERegexError(ErrorMsg(AErrorID), AErrorID, 0);
}

void TRegexEngine::CompileError(int AErrorID, std::size_t At) {
  parse_ = At;
  Error(AErrorID);
}

// ---------------------------------------------------------------------------
// Compiler

int TRegexEngine::EmitNode(int Op) {
  Node n;
  n.Op = Op;
  program_.push_back(std::move(n));
  return static_cast<int>(program_.size()) - 1;
}

// Links the last node of the chain starting at p to val.
void TRegexEngine::Tail(int p, int val) {
  int scan = p;
  while (program_[static_cast<std::size_t>(scan)].Next != -1)
    scan = program_[static_cast<std::size_t>(scan)].Next;
  program_[static_cast<std::size_t>(scan)].Next = val;
}

// Tail on the operand chain of a branch.
void TRegexEngine::OpTail(int p, int val) {
  if (p == -1 || program_[static_cast<std::size_t>(p)].Op != opBranch) return;
  Tail(program_[static_cast<std::size_t>(p)].Operand, val);
}

void TRegexEngine::Compile() {
  if (expression_.empty()) Error(reeNoExpression);
  InvalidateProgram();
  // The expression ends at its first NUL.
  expr_ = std::string_view(expression_.c_str());
  parse_ = 0;
  groupCount_ = 1;
  compileModifiers_ = modifiers_;
  errorPosition_ = 0;
  int flags = 0;
  {
    compiling_ = true;
    ScopeGuard endCompiling([this] { compiling_ = false; });
    // A failed parse leaves no half-built program behind.
    ScopeGuard dropProgram([this] { InvalidateProgram(); });
    programStart_ = ParseReg(false, flags);
    dropProgram.Dismiss();
  }
  programModifiers_ = modifiers_;

  firstCharSet_.reset();
  std::vector<bool> visited(program_.size(), false);
  FillFirstCharSet(programStart_, visited);
  // Greedy "*" and "+" loops over operands that always consume text behave
  // alike on every pass; counted loops and back-references bring history in.
  positionOnly_ = true;
  for (const Node& n : program_)
    if (n.Op == opBackRef || n.Op == opBackRefNoCase || n.Op == opLoopLazy ||
        (n.Op == opLoopEntry && n.Group != 0) ||
        (n.Op == opLoop && (n.Min > 1 || n.Max != kInfinite)))
      positionOnly_ = false;
  memo_.assign(program_.size(), RepeatMemo{});
  // Where paths meet: a node reached from more than one node, a loop node,
  // and the node after a one-character repeat (reached at every count).
  // Every other node has one way in, so its visits are bounded by those of
  // the meeting places before it.
  placeSlots_ = 0;
  if (positionOnly_) {
    std::vector<int> ways(program_.size(), 0);
    for (const Node& n : program_) {
      if (n.Next >= 0) ++ways[static_cast<std::size_t>(n.Next)];
      if (n.Op == opBranch || n.Op == opLoop) ++ways[static_cast<std::size_t>(n.Operand)];
      const bool repeat = n.Op == opStar || n.Op == opPlus || n.Op == opRepeat || n.Op == opStarLazy ||
                          n.Op == opPlusLazy || n.Op == opRepeatLazy;
      if (repeat && n.Next >= 0) ways[static_cast<std::size_t>(n.Next)] += 2;
    }
    for (std::size_t i = 0; i < program_.size(); ++i) {
      Node& n = program_[i];
      if (n.Op != opEnd && (ways[i] > 1 || n.Op == opLoop)) n.PlaceSlot = placeSlots_++;
    }
  }
  looksBehind_ = false;
  for (const Node& n : program_)
    if (n.Op == opInputStart || n.Op == opLineStartMulti || n.Op == opLineEndMulti ||
        n.Op == opWordBoundary || n.Op == opNonWordBoundary)
      looksBehind_ = true;
  firstChar_ = -1;
  firstSingle_ = -1;
  prefix_.clear();
  if (firstCharSet_.count() == 1 && !firstCharSet_.test(0))
    for (int c = 1; c < 256; ++c)
      if (firstCharSet_.test(static_cast<std::size_t>(c))) firstSingle_ = c;
  anchored_ = false;
  mustString_.clear();
  const Node& top = program_[static_cast<std::size_t>(programStart_)];
  if (top.Op == opBranch && program_[static_cast<std::size_t>(top.Next)].Op == opEnd) {
    // One top-level alternative.
    const Node& first = program_[static_cast<std::size_t>(top.Operand)];
    if (first.Op == opLiteral)
      firstChar_ = U(first.Text[0]);
    else if (first.Op == opInputStart)
      anchored_ = true;
    // The literals the alternative starts with, checked before each try.
    if (first.Op == opLiteral || first.Op == opLiteralNoCase) {
      prefixNoCase_ = first.Op == opLiteralNoCase;
      for (int n = top.Operand; n != -1 && program_[static_cast<std::size_t>(n)].Op == first.Op;
           n = program_[static_cast<std::size_t>(n)].Next)
        prefix_ += program_[static_cast<std::size_t>(n)].Text;
    }
    if (flags & SPSTART) FindMustString(top.Operand);
  }
}

// The literals of the one top-level chain must all occur; only plain
// (case-sensitive) literals on that chain are candidates, never anything
// inside groups, alternatives or repetitions.
void TRegexEngine::FindMustString(int Scan) {
  const AnsiString* longest = nullptr;
  for (int s = Scan; s != -1; s = program_[static_cast<std::size_t>(s)].Next) {
    const Node& n = program_[static_cast<std::size_t>(s)];
    if (n.Op == opEnd) break;
    if (n.Op == opLiteral && (longest == nullptr || n.Text.size() >= longest->size()))
      longest = &n.Text;
  }
  if (longest) mustString_ = *longest;
}

// Walks the program from Scan and adds every character a match can begin
// with. A node walked once adds nothing new when reached again.
void TRegexEngine::FillFirstCharSet(int Scan, std::vector<bool>& Visited) {
  while (Scan != -1) {
    if (Visited[static_cast<std::size_t>(Scan)]) return;
    Visited[static_cast<std::size_t>(Scan)] = true;
    const Node& n = program_[static_cast<std::size_t>(Scan)];
    switch (n.Op) {
      case opEnd:
      case opAnyChar:
      case opAnyCharMulti:
      case opBackRef:
      case opBackRefNoCase:
        firstCharSet_.set();
        return;
      case opInputStart:
      case opLineStartMulti:
      case opBack:
      case opEmpty:
      case opNoOp:
      case opWordBoundary:
      case opNonWordBoundary:
        Scan = n.Next;
        break;
      case opInputEnd:
        firstCharSet_.set(0);
        return;
      case opLineEndMulti:
        firstCharSet_.set(0);
        firstCharSet_ |= separators_;
        if (pairHead_ >= 0) firstCharSet_.set(static_cast<std::size_t>(pairHead_));
        return;
      case opBranch:
        if (n.Next != -1 && program_[static_cast<std::size_t>(n.Next)].Op == opBranch) {
          for (int b = Scan; b != -1 && program_[static_cast<std::size_t>(b)].Op == opBranch;
               b = program_[static_cast<std::size_t>(b)].Next)
            FillFirstCharSet(program_[static_cast<std::size_t>(b)].Operand, Visited);
          return;
        }
        Scan = n.Operand;
        break;
      case opLiteral:
        firstCharSet_.set(U(n.Text[0]));
        return;
      case opLiteralNoCase:
        firstCharSet_.set(U(n.Text[0]));
        firstCharSet_.set(U(InvertCase(n.Text[0])));
        return;
      case opDigit:
        for (char c = '0'; c <= '9'; ++c) firstCharSet_.set(U(c));
        return;
      case opNonDigit:
        for (int c = 0; c < 256; ++c)
          if (c < '0' || c > '9') firstCharSet_.set(static_cast<std::size_t>(c));
        return;
      case opTinySet:
      case opTinySetNot:
      case opCharSet:
        firstCharSet_ |= n.Set;
        return;
      case opStar:
      case opStarLazy:
        FillFirstCharSet(n.Operand, Visited);
        Scan = n.Next;
        break;
      case opPlus:
      case opPlusLazy:
        FillFirstCharSet(n.Operand, Visited);
        return;
      case opRepeat:
      case opRepeatLazy:
        FillFirstCharSet(n.Operand, Visited);
        if (n.Min != 0) return;
        Scan = n.Next;
        break;
      case opLoopEntry:
        FillFirstCharSet(n.Next, Visited);
        return;
      case opLoop:
      case opLoopLazy:
        FillFirstCharSet(n.Operand, Visited);
        if (n.Min == 0) FillFirstCharSet(n.Next, Visited);
        return;
      default:
        if (n.Op >= opGroupOpen && n.Op < opGroupOpen + NSUBEXP) {
          Scan = n.Next;
          break;
        }
        if (n.Op >= opGroupClose && n.Op < opGroupClose + NSUBEXP) {
          Scan = n.Next;
          break;
        }
        firstCharSet_.set();
        return;
    }
  }
}

// One group (Paren) or the whole expression: alternatives up to ")" or the end.
int TRegexEngine::ParseReg(bool Paren, int& FlagP) {
  FlagP = HASWIDTH;
  int ret = -1;
  int group = 0;
  const int savedModifiers = compileModifiers_;
  if (Paren) {
    if (groupCount_ >= NSUBEXP) Error(reeCompParseRegTooManyBrackets);
    group = groupCount_++;
    ret = EmitNode(opGroupOpen + group);
    program_[static_cast<std::size_t>(ret)].Group = group;
  }
  int flags = 0;
  int br = ParseBranch(flags);
  if (ret != -1)
    Tail(ret, br);
  else
    ret = br;
  if (!(flags & HASWIDTH)) FlagP &= ~HASWIDTH;
  FlagP |= flags & SPSTART;
  while (parse_ < expr_.size() && expr_[parse_] == '|') {
    ++parse_;
    br = ParseBranch(flags);
    Tail(ret, br);
    if (!(flags & HASWIDTH)) FlagP &= ~HASWIDTH;
    FlagP |= flags & SPSTART;
  }
  const int ender = EmitNode(Paren ? opGroupClose + group : opEnd);
  program_[static_cast<std::size_t>(ender)].Group = group;
  Tail(ret, ender);
  for (int b = ret; b != -1 && b != ender; b = program_[static_cast<std::size_t>(b)].Next)
    OpTail(b, ender);

  if (Paren) {
    if (parse_ >= expr_.size() || expr_[parse_] != ')')
      Error(reeCompParseRegUnmatchedBrackets);
    ++parse_;
    compileModifiers_ = savedModifiers;
  } else if (parse_ < expr_.size()) {
    if (expr_[parse_] == ')') Error(reeCompParseRegUnmatchedBrackets2);
    Error(reeCompParseRegJunkOnEnd);
  }
  return ret;
}

// One alternative: a chain of pieces.
int TRegexEngine::ParseBranch(int& FlagP) {
  FlagP = WORST;
  const int ret = EmitNode(opBranch);
  int chain = -1;
  while (parse_ < expr_.size() && expr_[parse_] != '|' && expr_[parse_] != ')') {
    int flags = 0;
    const int latest = ParsePiece(flags);
    FlagP |= flags & HASWIDTH;
    if (chain == -1) {
      FlagP |= flags & SPSTART;
      program_[static_cast<std::size_t>(ret)].Operand = latest;
    } else {
      Tail(chain, latest);
    }
    chain = latest;
  }
  if (chain == -1) program_[static_cast<std::size_t>(ret)].Operand = EmitNode(opEmpty);
  return ret;
}

// "{" digits "}" or "{" digits "," [digits] "}" at At. False when the text
// there is not a quantifier; raises for numbers that are too big or a
// maximum below the minimum.
bool TRegexEngine::ParseBraces(std::size_t At, int& Min, int& Max, std::size_t& End) {
  auto digitsAt = [&](std::size_t p) {
    std::size_t q = p;
    while (q < expr_.size() && expr_[q] >= '0' && expr_[q] <= '9') ++q;
    return q - p;
  };
  if (At >= expr_.size() || expr_[At] != '{') return false;
  std::size_t p = At + 1;
  const std::size_t minDigits = digitsAt(p);
  if (minDigits == 0) return false;
  const std::size_t minAt = p;
  p += minDigits;
  std::size_t maxAt = 0;
  std::size_t maxDigits = 0;
  bool comma = false;
  if (p < expr_.size() && expr_[p] == ',') {
    comma = true;
    ++p;
    maxAt = p;
    maxDigits = digitsAt(p);
    p += maxDigits;
  }
  if (p >= expr_.size() || expr_[p] != '}') return false;
  End = p + 1;
  auto number = [&](std::size_t from, std::size_t count) {
    if (count > 8) CompileError(reeBRACESArgTooBig, from);
    long long v = 0;
    for (std::size_t i = 0; i < count; ++i) v = v * 10 + (expr_[from + i] - '0');
    if (v >= 0x7FFFFFFF) CompileError(reeBRACESArgTooBig, from);
    return static_cast<int>(v);
  };
  Min = number(minAt, minDigits);
  if (!comma)
    Max = Min;
  else if (maxDigits == 0)
    Max = MaxBracesArg;
  else
    Max = number(maxAt, maxDigits);
  if (Max < Min) CompileError(reeBracesMinParamGreaterMax, maxAt);
  return true;
}

bool TRegexEngine::AtQuantifier(std::size_t At) const {
  if (At >= expr_.size()) return false;
  char c = expr_[At];
  if (c == '*' || c == '+' || c == '?') return true;
  if (c != '{') return false;
  // Syntax only; the numbers are checked when the quantifier is read.
  std::size_t p = At + 1;
  std::size_t d = p;
  while (d < expr_.size() && expr_[d] >= '0' && expr_[d] <= '9') ++d;
  if (d == p) return false;
  p = d;
  if (p < expr_.size() && expr_[p] == ',') {
    ++p;
    while (p < expr_.size() && expr_[p] >= '0' && expr_[p] <= '9') ++p;
  }
  return p < expr_.size() && expr_[p] == '}';
}

// An atom and the quantifier after it.
int TRegexEngine::ParsePiece(int& FlagP) {
  int flags = 0;
  int ret = ParseAtom(flags);
  if (parse_ >= expr_.size()) {
    FlagP = flags;
    return ret;
  }
  const std::size_t opAt = parse_;
  const char op = expr_[parse_];
  int bmin = 0, bmax = 0;
  std::size_t bend = 0;
  if (op == '{') {
    if (!AtQuantifier(parse_)) {
      FlagP = flags;
      return ret;
    }
  } else if (op != '*' && op != '+' && op != '?') {
    FlagP = flags;
    return ret;
  }
  if (!(flags & HASWIDTH) && op != '?') CompileError(rePlusStarOperandCouldBeEmpty, opAt);
  if (op == '{') {
    ParseBraces(parse_, bmin, bmax, bend);
    parse_ = bend;
  } else {
    ++parse_;
  }
  bool greedy = (compileModifiers_ & MaskModG) != 0;
  if (parse_ < expr_.size() && expr_[parse_] == '?') {
    greedy = false;
    ++parse_;
  }
  const bool simple = (flags & SIMPLE) != 0;

  // A one-character operand repeated by counting.
  auto repeat = [&](int nodeOp, int mn, int mx) {
    int r = EmitNode(nodeOp);
    Node& n = program_[static_cast<std::size_t>(r)];
    n.Operand = ret;
    n.Min = mn;
    n.Max = mx;
    return r;
  };
  // A complex operand in a loop: entry, body, loop node. Greedy "*" and "+"
  // loops are not counted against the loop stack.
  auto loop = [&](int mn, int mx, bool g, bool counted) {
    int entry = EmitNode(opLoopEntry);
    program_[static_cast<std::size_t>(entry)].Group = counted ? 1 : 0;
    int lp = EmitNode(g ? opLoop : opLoopLazy);
    Node& n = program_[static_cast<std::size_t>(lp)];
    n.Min = mn;
    n.Max = mx;
    n.Operand = ret;
    program_[static_cast<std::size_t>(entry)].Next = lp;
    Tail(ret, lp);
    return entry;
  };
  switch (op) {
    case '*':
      FlagP = WORST | SPSTART;
      if (simple)
        ret = repeat(greedy ? opStar : opStarLazy, 0, kInfinite);
      else
        ret = loop(0, kInfinite, greedy, !greedy);
      break;
    case '+':
      FlagP = WORST | SPSTART | HASWIDTH;
      if (simple)
        ret = repeat(greedy ? opPlus : opPlusLazy, 1, kInfinite);
      else
        ret = loop(1, kInfinite, greedy, !greedy);
      break;
    case '?':
      FlagP = WORST;
      if (greedy) {
        int b1 = EmitNode(opBranch);
        program_[static_cast<std::size_t>(b1)].Operand = ret;
        int b2 = EmitNode(opBranch);
        int nothing = EmitNode(opEmpty);
        program_[static_cast<std::size_t>(b1)].Next = b2;
        program_[static_cast<std::size_t>(b2)].Operand = nothing;
        program_[static_cast<std::size_t>(b2)].Next = nothing;
        Tail(ret, nothing);
        ret = b1;
      } else if (simple) {
        ret = repeat(opRepeatLazy, 0, 1);
      } else {
        ret = loop(0, 1, false, true);
      }
      break;
    default:  // braces
      FlagP = bmin > 0 ? HASWIDTH : WORST;
      if (simple)
        ret = repeat(greedy ? opRepeat : opRepeatLazy, bmin, bmax);
      else
        ret = loop(bmin, bmax, greedy, true);
      break;
  }
  if (AtQuantifier(parse_)) Error(reeNestedSQP);
  return ret;
}

int TRegexEngine::HexValue(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  Error(reeBadHexDigit);
}

// The character of an escape; parse_ is at the character after "\".
char TRegexEngine::UnQuoteChar() {
  const char c = expr_[parse_++];
  switch (c) {
    case 't': return '\t';
    case 'n': return '\n';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'a': return '\a';
    case 'e': return '\x1B';
    case 'x': {
      if (parse_ >= expr_.size()) Error(reeNoHexCodeAfterBSlashX);
      if (expr_[parse_] == '{') {
        const std::size_t open = parse_;
        ++parse_;
        int value = 0;
        bool tooBig = false;
        while (true) {
          if (parse_ >= expr_.size()) Error(reeNoHexCodeAfterBSlashX);
          if (expr_[parse_] == '}') break;
          value = value * 16 + HexValue(expr_[parse_]);
          if (value > 0xFF) {
            tooBig = true;
            value = 0x100;
          }
          ++parse_;
        }
        if (parse_ == open + 1) Error(reeNoHexCodeAfterBSlashX);
        if (tooBig) Error(reeHexCodeAfterBSlashXTooBig);
        ++parse_;
        return static_cast<char>(value);
      }
      int value = HexValue(expr_[parse_]);
      ++parse_;
      if (parse_ >= expr_.size()) Error(reeNoHexCodeAfterBSlashX);
      value = value * 16 + HexValue(expr_[parse_]);
      ++parse_;
      return static_cast<char>(value);
    }
    default: return c;
  }
}

// "\d \D \w \W \s \S" as one node.
int TRegexEngine::EmitCharClass(char Which, bool Negate) {
  if (Which == 'd') return EmitNode(Negate ? opNonDigit : opDigit);
  int r = EmitNode(opCharSet);
  Node& n = program_[static_cast<std::size_t>(r)];
  const AnsiString& list = Which == 'w' ? wordCharList_ : whitespaceChars_;
  for (char c : list) n.Set.set(U(c));
  if (Negate) n.Set.flip();
  return r;
}

int TRegexEngine::ParseAtom(int& FlagP) {
  FlagP = WORST;
  if (parse_ >= expr_.size()) Error(reeInternalUrp);
  const std::size_t at = parse_;
  const char c = expr_[parse_];
  const int mods = compileModifiers_;
  const bool multiLine = (mods & MaskModM) && LineSeparatorsSet();
  switch (c) {
    case '^':
      ++parse_;
      return EmitNode(multiLine ? opLineStartMulti : opInputStart);
    case '$':
      ++parse_;
      return EmitNode(multiLine ? opLineEndMulti : opInputEnd);
    case '.':
      ++parse_;
      FlagP = HASWIDTH | SIMPLE;
      return EmitNode((mods & MaskModS) ? opAnyChar : opAnyCharMulti);
    case '[':
      ++parse_;
      return ParseSet(FlagP);
    case '(': {
      ++parse_;
      if (parse_ < expr_.size() && expr_[parse_] == '?') {
        if (parse_ + 1 < expr_.size() && expr_[parse_ + 1] == '#') {
          std::size_t close = expr_.find(')', parse_ + 2);
          if (close == std::string_view::npos) CompileError(reeUnclosedComment, expr_.size());
          parse_ = close + 1;
          return EmitNode(opNoOp);
        }
        std::size_t close = expr_.find(')', parse_ + 1);
        if (close == std::string_view::npos) CompileError(reeUrecognizedModifier, parse_ + 1);
        int newMods = compileModifiers_;
        if (!ParseModifiersStr(AnsiString(expr_.substr(parse_ + 1, close - parse_ - 1)), newMods))
          CompileError(reeUrecognizedModifier, parse_ + 1);
        compileModifiers_ = newMods;
        parse_ = close + 1;
        return EmitNode(opNoOp);
      }
      int flags = 0;
      int r = ParseReg(true, flags);
      FlagP |= flags & (HASWIDTH | SPSTART);
      return r;
    }
    case '|':
    case ')':
      Error(reeInternalUrp);
    case '?':
    case '+':
    case '*':
      Error(reeQPSFollowsNothing);
    case ']':
    case '}':
      Error(reeRarseAtomInternalDisaster);
    case '\\': {
      ++parse_;
      if (parse_ >= expr_.size()) Error(reeTrailingBackSlash);
      const char e = expr_[parse_];
      switch (e) {
        case 'd': case 'D': case 'w': case 'W': case 's': case 'S':
          ++parse_;
          FlagP = HASWIDTH | SIMPLE;
          return EmitCharClass(static_cast<char>(cp1251::ToLower(e)), e >= 'A' && e <= 'Z');
        case 'b':
          ++parse_;
          return EmitNode(opWordBoundary);
        case 'B':
          ++parse_;
          return EmitNode(opNonWordBoundary);
        case 'A':
          ++parse_;
          return EmitNode(opInputStart);
        case 'Z':
          ++parse_;
          return EmitNode(opInputEnd);
        default:
          break;
      }
      if (e >= '1' && e <= '9') {
        ++parse_;
        FlagP = HASWIDTH | SIMPLE;
        int r = EmitNode((mods & MaskModI) ? opBackRefNoCase : opBackRef);
        program_[static_cast<std::size_t>(r)].Group = e - '0';
        return r;
      }
      const char ch = UnQuoteChar();
      FlagP = HASWIDTH | SIMPLE;
      int r = EmitNode((mods & MaskModI) ? opLiteralNoCase : opLiteral);
      program_[static_cast<std::size_t>(r)].Text = AnsiString(1, ch);
      return r;
    }
    default:
      break;
  }

  // Extended syntax: blanks and "#" comments are skipped.
  if ((mods & MaskModX) && (c == '#' || IsBlank(c))) {
    if (c == '#') {
      while (parse_ < expr_.size() && expr_[parse_] != '\r' && expr_[parse_] != '\n') ++parse_;
      while (parse_ < expr_.size() && (expr_[parse_] == '\r' || expr_[parse_] == '\n')) ++parse_;
    } else {
      while (parse_ < expr_.size() && IsBlank(expr_[parse_])) ++parse_;
    }
    return EmitNode(opNoOp);
  }

  // A literal run up to the next meta character. A "{" here does not start
  // a quantifier and is literal, together with the "}" that closes it.
  std::size_t len = 0;
  if (c == '{') {
    len = 1;
    while (at + len < expr_.size() && !IsMeta(expr_[at + len])) ++len;
    if (at + len < expr_.size() && expr_[at + len] == '}') ++len;
  } else {
    while (at + len < expr_.size() && !IsMeta(expr_[at + len])) ++len;
  }
  // The last character takes a quantifier that follows, except the "}"
  // that closes a literal "{...}".
  if (len > 1 && AtQuantifier(at + len) && !(c == '{' && expr_[at + len - 1] == '}')) --len;
  FlagP = HASWIDTH;
  if (len == 1) FlagP |= SIMPLE;
  AnsiString text;
  std::size_t i = 0;
  for (; i < len; ++i) {
    const char ch = expr_[at + i];
    if (mods & MaskModX) {
      if (ch == '#') break;
      if (IsBlank(ch)) continue;
    }
    text += ch;
  }
  parse_ = at + i;
  int r = EmitNode((mods & MaskModI) ? opLiteralNoCase : opLiteral);
  program_[static_cast<std::size_t>(r)].Text = std::move(text);
  return r;
}

// A set; parse_ is just after "[".
int TRegexEngine::ParseSet(int& FlagP) {
  const int mods = compileModifiers_;
  bool negate = false;
  if (parse_ < expr_.size() && expr_[parse_] == '^') {
    negate = true;
    ++parse_;
  }
  std::bitset<256> set;
  auto add = [&](char ch) {
    set.set(U(ch));
    if (mods & MaskModI) set.set(U(InvertCase(ch)));
  };
  auto addList = [&](const char* list) {
    for (const char* p = list; *p; ++p) add(*p);
  };
  bool first = true;
  int prev = -1;  // the last single member, which may begin a range
  for (;;) {
    if (parse_ >= expr_.size()) Error(reeUnmatchedSqBrackets);
    const char c = expr_[parse_];
    if (c == ']' && !first) {
      ++parse_;
      break;
    }
    first = false;
    if (c == '-' && prev >= 0 && parse_ + 1 < expr_.size() && expr_[parse_ + 1] != ']') {
      ++parse_;
      const std::size_t endAt = parse_;
      char last;
      if (expr_[parse_] == '\\') {
        ++parse_;
        if (parse_ >= expr_.size()) Error(reeParseAtomTrailingBackSlash);
        last = UnQuoteChar();
      } else {
        last = expr_[parse_++];
      }
      const unsigned char from = static_cast<unsigned char>(prev);
      const unsigned char to = U(last);
      if ((mods & MaskModR) && from == 0xE0 && to == 0xFF) {
        addList(kRusLower);
      } else if ((mods & MaskModR) && from == 0xC0 && to == 0xDF) {
        addList(kRusUpper);
      } else if ((mods & MaskModR) && from == 0xE0 && to == 0xDF) {
        addList(kRusLower);
        addList(kRusUpper);
      } else {
        if (to < from) CompileError(reeInvalidRange, endAt);
        for (unsigned ch = from; ch <= to; ++ch) add(static_cast<char>(ch));
      }
      prev = -1;
      continue;
    }
    if (c == '\\') {
      ++parse_;
      if (parse_ >= expr_.size()) Error(reeParseAtomTrailingBackSlash);
      const char e = expr_[parse_];
      if (e == 'd') {
        addList("0123456789");
        ++parse_;
        prev = -1;
        continue;
      }
      if (e == 's' || e == 'w') {
        for (char ch : (e == 's' ? whitespaceChars_ : wordCharList_)) add(ch);
        ++parse_;
        prev = -1;
        continue;
      }
      const char ch = UnQuoteChar();
      add(ch);
      prev = U(ch);
      continue;
    }
    add(c);
    prev = U(c);
    ++parse_;
  }
  const std::size_t members = set.count();
  int r = EmitNode(members <= 3 ? (negate ? opTinySetNot : opTinySet) : opCharSet);
  if (negate) set.flip();
  program_[static_cast<std::size_t>(r)].Set = set;
  FlagP = HASWIDTH | SIMPLE;
  return r;
}

// ---------------------------------------------------------------------------
// Matcher

void TRegexEngine::ClearMatches() {
  // Every byte 0xFF: every slot -1.
  std::memset(startp_, 0xFF, sizeof startp_);
  std::memset(endp_, 0xFF, sizeof endp_);
  std::memset(openp_, 0xFF, sizeof openp_);
}

bool TRegexEngine::IsSeparator(char Ch) const { return separators_.test(U(Ch)); }
bool TRegexEngine::IsWordChar(char Ch) const { return wordChars_.test(U(Ch)); }

// Whether the one-character node N matches at Pos.
bool TRegexEngine::MatchOne(const Node& N, int Pos) const {
  if (Pos >= inputEnd_) return false;
  const char c = data_[Pos];
  switch (N.Op) {
    case opAnyChar: return true;
    case opAnyCharMulti:
      if (c == static_cast<char>(pairHead_) && pairHead_ >= 0 && Pos + 1 < inputEnd_ &&
          data_[Pos + 1] == static_cast<char>(pairTail_))
        return false;
      return !IsSeparator(c);
    case opLiteral: return c == N.Text[0];
    case opLiteralNoCase: return c == N.Text[0] || invert_[U(c)] == N.Text[0];
    case opDigit: return c >= '0' && c <= '9';
    case opNonDigit: return !(c >= '0' && c <= '9');
    case opTinySet:
    case opTinySetNot:
    case opCharSet: return N.Set.test(U(c));
    default: return false;
  }
}

// Whether one more unit of the repeated operand N (Width characters wide)
// matches at Pos.
bool TRegexEngine::UnitAt(const Node& N, int Pos, int Width) const {
  if (N.Op == opBackRef || N.Op == opBackRefNoCase) {
    if (Pos + Width > inputEnd_) return false;
    const int s = startp_[N.Group];
    for (int i = 0; i < Width; ++i) {
      const char a = data_[s + i];
      const char b = data_[Pos + i];
      if (a != b && !(N.Op == opBackRefNoCase && invert_[U(a)] == b)) return false;
    }
    return true;
  }
  return MatchOne(N, Pos);
}

int TRegexEngine::RepeatCount(const Node& N, int Pos, int Max, int Width) const {
  int count = 0;
  if (N.Op == opAnyChar) {
    const int left = inputEnd_ - Pos;
    return left < Max ? left : Max;
  }
  while (count < Max && UnitAt(N, Pos, Width)) {
    ++count;
    Pos += Width;
  }
  return count;
}

TRegexEngine::RepeatMemo& TRegexEngine::Memo(int Operand) {
  RepeatMemo& m = memo_[static_cast<std::size_t>(Operand)];
  if (m.Gen != memoGen_) {
    m = RepeatMemo{};
    m.Gen = memoGen_;
  }
  return m;
}

// How often the one-character operand repeats from Pos, at most Max. The
// run ends where the operand first fails, whatever position inside it a
// count starts from, so one scan serves every start inside the run: tries
// at successive positions of a long run cost its length once, not each.
int TRegexEngine::RunLength(int Operand, int Pos, int Max) {
  const Node& op = program_[static_cast<std::size_t>(Operand)];
  if (op.Op == opAnyChar) return RepeatCount(op, Pos, Max, 1);
  RepeatMemo& m = Memo(Operand);
  if (m.RunFrom >= 0 && Pos >= m.RunFrom && Pos <= m.RunEnd) {
    const int left = m.RunEnd - Pos;
    return left < Max ? left : Max;
  }
  if (m.RunFrom > Pos) {
    // A start before the known run: scan up to it and join it.
    const int gap = m.RunFrom - Pos;
    const int count = RepeatCount(op, Pos, gap < Max ? gap : Max, 1);
    steps_ += count;
    if (count == gap) {
      m.RunFrom = Pos;
      const int left = m.RunEnd - Pos;
      return left < Max ? left : Max;
    }
    if (count < gap && count < Max) {
      m.RunFrom = Pos;
      m.RunEnd = Pos + count;
    }
    return count;
  }
  const int count = RepeatCount(op, Pos, Max, 1);
  steps_ += count;
  if (count < Max) {
    m.RunFrom = Pos;
    m.RunEnd = Pos + count;
  }
  return count;
}

// Records that the rest of the expression after the repeat of Operand fails
// from every position Lo..Hi; joined with what is known when they touch.
void TRegexEngine::MarkDead(int Operand, int Lo, int Hi) {
  if (!positionOnly_ || Lo > Hi) return;
  RepeatMemo& m = Memo(Operand);
  if (m.DeadLo <= m.DeadHi && Lo <= m.DeadHi + 1 && Hi + 1 >= m.DeadLo) {
    if (Lo < m.DeadLo) m.DeadLo = Lo;
    if (Hi > m.DeadHi) m.DeadHi = Hi;
  } else if (m.DeadLo > m.DeadHi || Hi - Lo >= m.DeadHi - m.DeadLo) {
    m.DeadLo = Lo;
    m.DeadHi = Hi;
  }
}

bool TRegexEngine::MatchAt(int StartPos, int& EndPos) {
  stack_.clear();
  loopStack_.clear();
  const Node* prog = program_.data();
  const char* in = data_;
  const int end = inputEnd_;
  const std::size_t limit = (std::size_t{1} << 20) + 8 * static_cast<std::size_t>(end);
  int pc = programStart_;
  int pos = StartPos;

  auto push = [&](Frame::Kind k, int a, int b, int c = 0) {
    stack_.push_back(Frame{k, false, a, b, c, 0, 0, 0, 0, 0});
  };
  auto setLoop = [&](int count, int iterStart) {
    const int idx = static_cast<int>(loopStack_.size()) - 1;
    push(Frame::LoopSet, idx, loopStack_.back().Count, loopStack_.back().IterStart);
    loopStack_.back().Count = count;
    loopStack_.back().IterStart = iterStart;
  };
  auto popLoop = [&]() {
    const LoopCounter top = loopStack_.back();
    loopStack_.pop_back();
    push(Frame::LoopPopped, top.Counted ? 1 : 0, top.Count, top.IterStart);
  };
  // Character the node after a repeat must start with (+ 0x100 when its
  // other case will do), or -1.
  auto pruneChar = [&](int next) {
    if (prog[next].Op == opLiteral) return static_cast<int>(U(prog[next].Text[0]));
    if (prog[next].Op == opLiteralNoCase) return U(prog[next].Text[0]) | 0x100;
    return -1;
  };
  auto pruneOk = [&](int code, int p) {
    if (code < 0) return true;
    if (p > end) return false;
    const unsigned char c = p < end ? U(in[p]) : 0;
    const unsigned char t = static_cast<unsigned char>(code & 0xFF);
    return c == t || ((code & 0x100) && U(invert_[t]) == c);
  };

  // The largest count from K down to Bound after which the next node may
  // match (-1 past Bound): counts the memo knows to fail are skipped at once.
  auto greedyCount = [&](int operandNode, int base, int k, int bound, int prune) {
    const RepeatMemo* m = positionOnly_ ? &Memo(operandNode) : nullptr;
    while (k >= bound) {
      const int p = base + k;
      if (m && Dead(*m, p)) {
        k = m->DeadLo - 1 - base;
        continue;
      }
      if (pruneOk(prune, p)) return k;
      --k;
      ++steps_;
    }
    return -1;
  };

  for (;;) {
    if (stack_.size() > limit || ++steps_ > stepCheck_) {
      if (stack_.size() > limit || steps_ > stepLimit_) {
        stackOverflow_ = true;
        return false;
      }
      MemoStepCheck();
    }
    const Node& n = prog[pc];
    if (placeMemoOn_ && n.PlaceSlot >= 0) {
      // A place visited before has failed: a path through it that had
      // succeeded would have ended the search. A loop node is a place of
      // its own only once its least count is reached (before that it may
      // not be left).
      if (n.Op != opLoop || (!loopStack_.empty() && loopStack_.back().Count >= n.Min)) {
        const std::uint64_t bit =
            static_cast<std::uint64_t>(n.PlaceSlot) * static_cast<std::uint64_t>(inputEnd_ + 1) +
            static_cast<std::uint64_t>(pos);
        std::uint64_t& word = failedPlaces_[bit >> 6];
        const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
        if (word & mask) goto fail;
        word |= mask;
      }
    }
    switch (n.Op) {
      case opEnd:
        EndPos = pos;
        return true;
      case opInputStart:
        if (pos != 0) goto fail;
        pc = n.Next;
        continue;
      case opInputEnd:
        if (pos != end) goto fail;
        pc = n.Next;
        continue;
      case opLineStartMulti:
        if (pos != 0) {
          const char prev = in[pos - 1];
          const bool pairEnded = pairTail_ >= 0 && U(prev) == pairTail_ && pos - 1 > 0 &&
                                 U(in[pos - 2]) == pairHead_;
          if (!pairEnded) {
            if (pairHead_ >= 0 && U(prev) == pairHead_ && pos < end && U(in[pos]) == pairTail_)
              goto fail;
            if (!IsSeparator(prev)) goto fail;
          }
        }
        pc = n.Next;
        continue;
      case opLineEndMulti:
        if (pos < end) {
          const char ch = in[pos];
          const bool pairStarts = pairHead_ >= 0 && U(ch) == pairHead_ && pos + 1 < end &&
                                  U(in[pos + 1]) == pairTail_;
          if (!pairStarts) {
            if (pairTail_ >= 0 && U(ch) == pairTail_ && pos > 0 && U(in[pos - 1]) == pairHead_)
              goto fail;
            if (!IsSeparator(ch)) goto fail;
          }
        }
        pc = n.Next;
        continue;
      case opWordBoundary:
      case opNonWordBoundary: {
        const bool before = pos > 0 && IsWordChar(in[pos - 1]);
        const bool after = pos < end && IsWordChar(in[pos]);
        if ((before != after) != (n.Op == opWordBoundary)) goto fail;
        pc = n.Next;
        continue;
      }
      case opAnyChar:
      case opAnyCharMulti:
      case opDigit:
      case opNonDigit:
      case opTinySet:
      case opTinySetNot:
      case opCharSet:
        if (!MatchOne(n, pos)) goto fail;
        ++pos;
        pc = n.Next;
        continue;
      case opLiteral: {
        const int len = static_cast<int>(n.Text.size());
        if (pos + len > end || std::memcmp(in + pos, n.Text.data(), static_cast<std::size_t>(len)) != 0)
          goto fail;
        pos += len;
        pc = n.Next;
        continue;
      }
      case opLiteralNoCase: {
        const int len = static_cast<int>(n.Text.size());
        if (pos + len > end) goto fail;
        for (int i = 0; i < len; ++i) {
          const char t = n.Text[static_cast<std::size_t>(i)];
          const char ch = in[pos + i];
          if (ch != t && invert_[U(t)] != ch) goto fail;
        }
        pos += len;
        pc = n.Next;
        continue;
      }
      case opBackRef:
      case opBackRefNoCase: {
        const int s = startp_[n.Group];
        const int e = endp_[n.Group];
        if (s < 0 || e < s) goto fail;
        const int len = e - s;
        if (!UnitAt(n, pos, len)) goto fail;
        pos += len;
        pc = n.Next;
        continue;
      }
      case opBranch:
        if (n.Next != -1 && prog[n.Next].Op == opBranch) push(Frame::Alt, n.Next, pos);
        pc = n.Operand;
        continue;
      case opBack:
      case opEmpty:
      case opNoOp:
        pc = n.Next;
        continue;
      case opStar:
      case opPlus:
      case opRepeat:
      case opStarLazy:
      case opPlusLazy:
      case opRepeatLazy: {
        const Node& operand = prog[n.Operand];
        const bool greedy = n.Op == opStar || n.Op == opPlus || n.Op == opRepeat;
        int width = 1;
        if (operand.Op == opBackRef || operand.Op == opBackRefNoCase) {
          const int s = startp_[operand.Group];
          const int e = endp_[operand.Group];
          if (s < 0 || e < s) {
            // Nothing to repeat: zero repetitions only.
            if (n.Min > 0) goto fail;
            pc = n.Next;
            continue;
          }
          width = e - s;
          if (width == 0) {
            // Every count matches the same empty text.
            pc = n.Next;
            continue;
          }
        }
        const int prune = pruneChar(n.Next);
        if (greedy && operand.Op != opBackRef && operand.Op != opBackRefNoCase) {
          const int most = RunLength(n.Operand, pos, n.Max);
          const int k = greedyCount(n.Operand, pos, most, n.Min, prune);
          if (k < 0) {
            MarkDead(n.Operand, pos + n.Min, pos + most);
            goto fail;
          }
          // With the memo, a frame even at the least count: coming back to
          // it records the counts that failed.
          if (k > n.Min || positionOnly_)
            stack_.push_back(
                Frame{Frame::Repeat, true, n.Next, pos, width, k, n.Min, prune, n.Operand, pos + most});
          pos += k;
        } else if (greedy) {
          int k = RepeatCount(operand, pos, n.Max, width);
          steps_ += k;
          while (k >= n.Min && !pruneOk(prune, pos + k * width)) {
            --k;
            ++steps_;
          }
          if (k < n.Min) goto fail;
          if (k > n.Min)
            stack_.push_back(Frame{Frame::Repeat, true, n.Next, pos, width, k, n.Min, prune, n.Operand, -1});
          pos += k * width;
        } else {
          if (RepeatCount(operand, pos, n.Min, width) < n.Min) goto fail;
          steps_ += n.Min;
          int k = n.Min;
          while (!pruneOk(prune, pos + k * width)) {
            if (k >= n.Max || !UnitAt(operand, pos + k * width, width)) goto fail;
            ++k;
            ++steps_;
          }
          if (k < n.Max)
            stack_.push_back(Frame{Frame::Repeat, false, n.Next, pos, width, k, n.Max, prune, n.Operand, 0});
          pos += k * width;
        }
        pc = n.Next;
        continue;
      }
      case opLoopEntry: {
        const bool counted = n.Group != 0;
        if (counted) {
          int active = 0;
          for (const LoopCounter& lc : loopStack_) active += lc.Counted ? 1 : 0;
          if (active >= LoopStackMax) Error(reeLoopStackExceeded);
        }
        loopStack_.push_back(LoopCounter{0, pos, counted});
        push(Frame::LoopPushed, 0, 0);
        pc = n.Next;
        continue;
      }
      case opLoop:
      case opLoopLazy: {
        if (loopStack_.empty()) Error(reeLoopWithoutEntry);
        const LoopCounter lc = loopStack_.back();
        if (lc.Count > 0 && pos == lc.IterStart) {
          // The last pass consumed nothing; more passes would change nothing.
          popLoop();
          pc = n.Next;
          continue;
        }
        if (lc.Count < n.Min) {
          setLoop(lc.Count + 1, pos);
          pc = n.Operand;
          continue;
        }
        if (n.Op == opLoop) {
          if (lc.Count < n.Max) {
            push(Frame::LoopExit, pc, pos);
            setLoop(lc.Count + 1, pos);
            pc = n.Operand;
            continue;
          }
          popLoop();
          pc = n.Next;
          continue;
        }
        if (lc.Count < n.Max) push(Frame::LoopIter, pc, pos);
        popLoop();
        pc = n.Next;
        continue;
      }
      default:
        // A slot takes its start when the group closes, so a back-reference
        // inside the group sees the text of its last complete pass.
        if (n.Op >= opGroupOpen && n.Op < opGroupOpen + NSUBEXP) {
          push(Frame::SlotStart, n.Group, openp_[n.Group]);
          openp_[n.Group] = pos;
          pc = n.Next;
          continue;
        }
        if (n.Op >= opGroupClose && n.Op < opGroupClose + NSUBEXP) {
          push(Frame::SlotEnd, n.Group, startp_[n.Group], endp_[n.Group]);
          startp_[n.Group] = openp_[n.Group];
          endp_[n.Group] = pos;
          pc = n.Next;
          continue;
        }
        Error(reeMatchPrimMemoryCorruption);
    }

  fail:
    // Undo changes back to the most recent choice and take it.
    for (;;) {
      if (stack_.empty()) return false;
      if (++steps_ > stepLimit_) {
        stackOverflow_ = true;
        return false;
      }
      Frame& f = stack_.back();
      switch (f.K) {
        case Frame::Alt:
          pc = f.A;
          pos = f.B;
          stack_.pop_back();
          break;
        case Frame::SlotStart:
          openp_[f.A] = f.B;
          stack_.pop_back();
          continue;
        case Frame::SlotEnd:
          startp_[f.A] = f.B;
          endp_[f.A] = f.C;
          stack_.pop_back();
          continue;
        case Frame::LoopSet:
          loopStack_[static_cast<std::size_t>(f.A)].Count = f.B;
          loopStack_[static_cast<std::size_t>(f.A)].IterStart = f.C;
          stack_.pop_back();
          continue;
        case Frame::LoopPushed:
          loopStack_.pop_back();
          stack_.pop_back();
          continue;
        case Frame::LoopPopped:
          loopStack_.push_back(LoopCounter{f.B, f.C, f.A != 0});
          stack_.pop_back();
          continue;
        case Frame::Repeat: {
          const Node& operand = prog[f.G];
          if (f.Greedy && f.H >= 0) {
            // Every count from D up has failed now.
            MarkDead(f.G, f.B + f.D, f.H);
            const int k = greedyCount(f.G, f.B, f.D - 1, f.E, f.F);
            if (k < 0) {
              MarkDead(f.G, f.B + f.E, f.H);
              stack_.pop_back();
              continue;
            }
            f.D = k;
          } else if (f.Greedy) {
            int k = f.D - 1;
            while (k >= f.E && !pruneOk(f.F, f.B + k * f.C)) {
              --k;
              ++steps_;
            }
            if (k < f.E) {
              stack_.pop_back();
              continue;
            }
            f.D = k;
          } else {
            int k = f.D;
            bool ok = false;
            while (k < f.E && UnitAt(operand, f.B + k * f.C, f.C)) {
              ++k;
              ++steps_;
              if (pruneOk(f.F, f.B + k * f.C)) {
                ok = true;
                break;
              }
            }
            if (!ok) {
              stack_.pop_back();
              continue;
            }
            f.D = k;
          }
          pos = f.B + f.D * f.C;
          pc = f.A;
          break;
        }
        case Frame::LoopExit: {
          const int node = f.A;
          pos = f.B;
          stack_.pop_back();
          popLoop();
          pc = prog[node].Next;
          break;
        }
        case Frame::LoopIter: {
          const int node = f.A;
          pos = f.B;
          stack_.pop_back();
          setLoop(loopStack_.back().Count + 1, pos);
          pc = prog[node].Operand;
          break;
        }
      }
      break;
    }
  }
}

// The search has passed the step count set to look at the memo of failed
// places (see MemoAfterSteps): it starts remembering them, when the
// expression allows it and the rows fit, from the step count given or,
// by default, once it has also taken more steps than clearing the rows
// costs; otherwise the count is next looked at for the budget alone.
void TRegexEngine::MemoStepCheck() {
  stepCheck_ = stepLimit_;
  if (placeSlots_ == 0) return;
  const std::uint64_t memoWords =
      (static_cast<std::uint64_t>(placeSlots_) * static_cast<std::uint64_t>(inputEnd_ + 1) + 63) / 64;
  if (memoWords > kMaxPlaceMemoWords) return;
  // The length searched, as the budget was set from it.
  const long long length = (stepLimit_ - StepBudgetBase) / StepBudgetPerChar;
  const long long memoFrom = memoAfterSteps_ >= 0
                                 ? memoAfterSteps_
                                 : kMemoStepsBase + kMemoStepsPerChar * length + static_cast<long long>(memoWords);
  if (steps_ > memoFrom) StartPlaceMemo();
  else stepCheck_ = std::min(memoFrom, stepLimit_);
}

// Starts remembering failed places; from here on the step count is looked
// at only for the budget.
void TRegexEngine::StartPlaceMemo() {
  stepCheck_ = stepLimit_;
  placeMemoOn_ = true;
  const std::uint64_t bits =
      static_cast<std::uint64_t>(placeSlots_) * static_cast<std::uint64_t>(inputEnd_ + 1);
  failedPlaces_.assign(static_cast<std::size_t>((bits + 63) / 64), 0);
}

void TRegexEngine::IsProgrammOk() {
  if (program_.empty()) Compile();
}

bool TRegexEngine::ExecPrim(int AOffset) {
  ClearMatches();
  IsProgrammOk();
  if (!hasInput_) Error(reeNoInputStringSpecified);
  if (AOffset < 1) Error(reeOffsetMustBeGreaterThen0);
  if (AOffset > inputEnd_ + 1) return false;
  lastError_ = 0;
  stackOverflow_ = false;
  steps_ = 0;
  stepLimit_ = StepBudgetBase + StepBudgetPerChar * (inputEnd_ - AOffset + 2);
  // The memo of failed places (MemoStepCheck) is first thought of at the
  // step count given, or once the search has taken several times the steps
  // an ordinary one takes: a search per line pays nothing more for it here.
  // A large memo is not kept beyond the next search.
  if (placeMemoOn_) {
    placeMemoOn_ = false;
    if (failedPlaces_.capacity() > kKeptPlaceMemoWords) failedPlaces_ = {};
  }
  stepCheck_ = memoAfterSteps_ < 0 ? kMemoStepsBase + kMemoStepsPerChar * (inputEnd_ - AOffset + 2)
                                   : std::min(memoAfterSteps_, stepLimit_);
  // A new generation forgets what earlier searches learnt.
  if (++memoGen_ == 0) {
    memo_.assign(program_.size(), RepeatMemo{});
    memoGen_ = 1;
  }
  const int from = AOffset - 1;
  const std::string_view in(data_, static_cast<std::size_t>(inputEnd_));
  if (!mustString_.empty() && in.find(mustString_, static_cast<std::size_t>(from)) == std::string_view::npos)
    return false;

  // A failed try leaves the slots as it found them: every change to them is
  // undone on the way back.
  const int prefixLen = static_cast<int>(prefix_.size());
  auto tryAt = [&](int p) {
    if (prefixLen > 0) {
      if (p + prefixLen > inputEnd_) return false;
      for (int i = 0; i < prefixLen; ++i) {
        const char c = data_[p + i];
        const char t = prefix_[static_cast<std::size_t>(i)];
        if (c != t && !(prefixNoCase_ && invert_[U(t)] == c)) return false;
      }
    }
    int endPos = 0;
    if (MatchAt(p, endPos)) {
      startp_[0] = p;
      endp_[0] = endPos;
      return true;
    }
    if (stackOverflow_) ClearMatches();
    return false;
  };
  auto overflowed = [&]() {
    if (!stackOverflow_) return false;
    lastError_ = reeRunawaySearch;
    stack_.clear();
    stack_.shrink_to_fit();
    return true;
  };

  if (anchored_) {
    bool r = tryAt(from);
    overflowed();
    return r;
  }
  // A match can begin with one character only: jump from one to the next.
  const int single = firstChar_ >= 0 ? firstChar_ : firstSingle_;
  if (single >= 0) {
    // No match starts where the prefix would not fit; a place whose next
    // character cannot be the prefix's second is passed over at once.
    const int stop = prefixLen > 0 ? inputEnd_ - prefixLen + 1 : inputEnd_;
    const int second = prefixLen >= 2 ? U(prefix_[1]) : -1;
    const int secondToo = second >= 0 && prefixNoCase_ ? U(invert_[second]) : second;
    for (int p = from; p < stop; ++p) {
      const void* hit = std::memchr(data_ + p, single, static_cast<std::size_t>(stop - p));
      if (!hit) break;
      p = static_cast<int>(static_cast<const char*>(hit) - data_);
      if (second >= 0 && U(data_[p + 1]) != second && U(data_[p + 1]) != secondToo) continue;
      if (tryAt(p)) return true;
      if (overflowed()) return false;
    }
    return false;
  }
  for (int p = from; p <= inputEnd_; ++p) {
    // The end of the input counts as the character NUL.
    if (!firstCharSet_.test(p < inputEnd_ ? U(data_[p]) : 0)) continue;
    if (tryAt(p)) return true;
    if (overflowed()) return false;
  }
  return false;
}

bool TRegexEngine::Exec(const AnsiString& AInputString) {
  input_ = AInputString;
  data_ = input_.c_str();
  inputEnd_ = static_cast<int>(input_.size());
  hasInput_ = true;
  return ExecPrim(1);
}

bool TRegexEngine::ExecBuffer(const char* Text, int Length) {
  data_ = Text;
  inputEnd_ = Length;
  hasInput_ = true;
  return ExecPrim(1);
}

bool TRegexEngine::ExecPos(int AOffset) { return ExecPrim(AOffset); }

int TRegexEngine::MatchStart(int Index) const {
  if (Index < 0 || Index >= NSUBEXP || !hasInput_) return -1;
  if (startp_[Index] < 0 || endp_[Index] < startp_[Index]) return -1;
  return startp_[Index] + 1;
}

int TRegexEngine::MatchLength(int Index) const {
  if (Index < 0 || Index >= NSUBEXP || !hasInput_) return -1;
  if (startp_[Index] < 0 || endp_[Index] < startp_[Index]) return -1;
  return endp_[Index] - startp_[Index];
}

AnsiString TRegexEngine::Match(int Index) const {
  const int s = MatchStart(Index);
  if (s < 0) return AnsiString();
  return AnsiString(data_ + (s - 1), static_cast<std::size_t>(MatchLength(Index)));
}
