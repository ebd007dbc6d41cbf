#pragma once
// A highlighter made of highlighters: a default highlighter for the text
// outside any embedded block, and schemes, each with a start and an end
// expression and the highlighter of the text between them (style, script
// and PHP blocks in HTML, for example).
//
// For each line the start and end markers are found with the regular-
// expression engine; the line is cut at the markers, each piece goes to the
// highlighter that owns it, and the markers are tokens of their own (kind 0,
// the scheme's marker style). The state of every highlighter involved at the
// end of a line is packed into the one range value the editor keeps:
//
//   bits 0-2   scheme number + 1 (0: the default highlighter)
//   bits 3-6   the scheme highlighter's range (inside a scheme only)
//   above      the default highlighter's range
//
// When a scheme's highlighter is itself a multi-language highlighter the
// range is instead a 4-bit code (scheme + 2) and the active highlighter's
// range above it. OnCustomRange replaces both.

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "editor/CodeEditHighlighter.h"
#include "highlighters/HighlighterScan.h"
#include "highlighters/RegexEngine.h"

class TMultiHighlighter;
class TSchemes;

// One marker found in the current line.
struct TMarker {
  int fScheme = 0;        // index in Schemes
  int fStartPos = 0;      // 1-based position in the whole line
  int fMarkerLen = 0;
  AnsiString fMarkerText;
  bool fIsOpenMarker = false;
};

// Called for each marker found, before it is kept; may move, resize or
// empty it (an empty text or a length below 1 drops it).
using TOnCheckMarker = std::function<void(TObject* Sender, int& StartPos, int& MarkerLen,
                                          AnsiString& MarkerText, int Line)>;

enum class TRangeOperation { roGet, roSet };
using TCustomRangeEvent =
    std::function<void(TMultiHighlighter* Sender, TRangeOperation Operation, TCodeEditRange& Range)>;

// A scheme: an embedded block between a start and an end expression.
class TScheme : public TCollectionItem {
public:
  explicit TScheme(TCollection* Collection);
  ~TScheme() override;

  void Assign(TPersistent* Source) override;
  // SchemeName, or the item's default name.
  AnsiString DisplayName() const override;
  void SetDisplayName(const AnsiString& Value) { SetSchemeName(Value); }

  // Both expressions match regardless of letter case when False.
  bool CaseSensitive() const { return caseSensitive_; }
  void SetCaseSensitive(bool Value);
  // Setting an invalid expression raises ERegexError and keeps the old one.
  const AnsiString& StartExpr() const { return startExpr_; }
  void SetStartExpr(const AnsiString& Value);
  const AnsiString& EndExpr() const { return endExpr_; }
  void SetEndExpr(const AnsiString& Value);
  // The highlighter of the text between the markers (not owned). The owning
  // multi-language highlighter itself, or one that uses it, is refused.
  TCodeCustomHighlighter* Highlighter() const { return highlighter_; }
  void SetHighlighter(TCodeCustomHighlighter* Value);
  // Style of the marker tokens ("Marker", yellow background, bold); owned.
  TCodeHighlighterAttributes* MarkerAttri() const { return markerAttri_.get(); }
  void SetMarkerAttri(TCodeHighlighterAttributes* Value);
  const AnsiString& SchemeName() const { return schemeName_; }
  void SetSchemeName(const AnsiString& Value) { schemeName_ = Value; }

  TOnCheckMarker OnCheckStartMarker;
  TOnCheckMarker OnCheckEndMarker;

private:
  friend class TMultiHighlighter;
  TMultiHighlighter* Owner() const;
  // The compiled expressions, kept between lines.
  TRegexEngine& StartEngine();
  TRegexEngine& EndEngine();
  // Reads the start expression's leading text from its compiled program.
  void LearnStartPrefix();

  bool caseSensitive_ = true;
  AnsiString startExpr_;
  AnsiString endExpr_;
  TCodeCustomHighlighter* highlighter_ = nullptr;
  std::unique_ptr<TCodeHighlighterAttributes> markerAttri_;
  AnsiString schemeName_;
  std::unique_ptr<TRegexEngine> startEngine_;
  // Position in the current line from which the start expression is known
  // not to match.
  int noStartFrom_ = 0;
  // The text every match of the start expression begins with, and the same
  // with each character in the other letter case when case does not matter
  // (both "" when there is none); known once startPrefixKnown_.
  bool startPrefixKnown_ = false;
  AnsiString startPrefix_;
  AnsiString startPrefixAlt_;
  std::unique_ptr<TRegexEngine> endEngine_;
};

class TSchemes : public TCollection {
public:
  explicit TSchemes(TMultiHighlighter* AOwner);
  TScheme* Items(int Index) const { return static_cast<TScheme*>(TCollection::Items(Index)); }
  TScheme* operator[](int Index) const { return Items(Index); }
  TScheme* Add() { return static_cast<TScheme*>(TCollection::Add()); }
  TMultiHighlighter* MultiOwner() const { return owner_; }

protected:
  // Every change reaches the owner's subscribers, with the item (or the
  // owner, for the whole collection) as sender.
  void Update(TCollectionItem* Item) override;

private:
  TMultiHighlighter* owner_;
};

class TMultiHighlighter : public TCodeCustomHighlighter {
  CODE_HIGHLIGHTER_CLASS(TMultiHighlighter, TCodeCustomHighlighter)
public:
  explicit TMultiHighlighter(TComponent* AOwner);
  ~TMultiHighlighter() override;

  void Loaded() override;

  int GetAttributeCount() const override;
  // The schemes' marker styles, then the default highlighter's attributes,
  // then each scheme highlighter's, scheme by scheme.
  TCodeHighlighterAttributes* GetAttribute(int Index) const override;
  TCodeHighlighterAttributes* GetDefaultAttribute(int Index) const override;
  TCodeCharSet GetIdentChars() const override;
  AnsiString GetSampleSource() const override { return fSampleSource; }
  void SetSampleSource(const AnsiString& Value) override { fSampleSource = Value; }
  static AnsiString GetLanguageName() { return "General Multi-Highlighter"; }
  bool GetEol() const override;
  TCodeEditRange GetRange() const override;
  AnsiString GetToken() const override;
  TCodeHighlighterAttributes* GetTokenAttribute() const override;
  int GetTokenKind() const override;
  int GetTokenPos() const override { return fTokenPos; }
  void Next() override;
  void SetLine(const AnsiString& NewValue, int LineNumber) override;
  void SetRange(TCodeEditRange Value) override;
  void ResetRange() override;
  // The default highlighter under Key + "\DefaultHighlighter", each scheme's
  // marker style and highlighter under Key + "\" + SchemeName.
  bool LoadFromRegistry(HKEY RootKey, const AnsiString& Key) override;
  bool SaveToRegistry(HKEY RootKey, const AnsiString& Key) override;

  // Properties
  TCodeCustomHighlighter* DefaultHighlighter() const { return fDefaultHighlighter; }
  // Raises Exception "A MultiHighlighter cannot be its own
  // DefaultHighlighter." for this object (or one that uses it).
  void SetDefaultHighlighter(TCodeCustomHighlighter* Value);
  TSchemes* Schemes() const { return fSchemes.get(); }
  void SetSchemes(TSchemes* Value) { fSchemes->Assign(Value); }
  const AnsiString& DefaultLanguageName() const { return fDefaultLanguageName; }
  void SetDefaultLanguageName(const AnsiString& Value) { fDefaultLanguageName = Value; }
  const TCustomRangeEvent& OnCustomRange() const { return fOnCustomRange; }
  void SetOnCustomRange(const TCustomRangeEvent& Value);

  // Scanner state, for the curious.
  int CurrScheme() const { return fCurrScheme; }
  std::span<const TMarker> Markers() const {
    return std::span<const TMarker>(fMarkerStore.data(), static_cast<std::size_t>(fMarkerCount));
  }

  // Whether Target is this highlighter or is used by it (as default or
  // scheme highlighter, at any depth).
  bool Uses(const TCodeCustomHighlighter* Target) const;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  friend class TScheme;
  friend class TSchemes;

  enum class TRangeProc { BuiltIn, Nested, Custom };

  // Change handler hooked into the highlighters this one uses.
  void DefHighlightChange(TObject* Sender);
  TMethod<void(TObject*)> ChangeHandler();
  void Hook(TCodeCustomHighlighter* AHighlighter);
  void Unhook(TCodeCustomHighlighter* AHighlighter);
  // Chooses the range procedure again; true (and a change notification)
  // when it changed.
  bool ChooseRangeProc();
  void RangeProc(TRangeOperation Operation, TCodeEditRange& Range);
  void BuiltInRange(TRangeOperation Operation, TCodeEditRange& Range);
  void NestedRange(TRangeOperation Operation, TCodeEditRange& Range);
  // The scheme at Index when it exists and has a highlighter, else null.
  TScheme* SchemeAt(int Index) const;
  // The highlighter that scans the current piece.
  TCodeCustomHighlighter* ActiveHighlighter() const {
    return fActiveValid ? fActive : FindActiveHighlighter();
  }
  TCodeCustomHighlighter* FindActiveHighlighter() const;
  // Offers a found marker to the check handler and keeps it when it is
  // still a marker.
  void AddMarker(int Scheme, bool IsOpen, int StartPos, int Len, std::string_view Text,
                 int LineNumber);
  void NextSlow();
  // Length of the current token of H; the language scanners tell it without
  // building the text.
  int TokenLength(TCodeCustomHighlighter* H) {
    if (H != fLengthOf[0]) LookUpScanner(H);
    if (fLengthScan[0]) return static_cast<int>(fLengthScan[0]->TokenView().size());
    return static_cast<int>(H->GetToken().size());
  }
  void ForgetHighlighters();
  // Moves H to the front of the small cache of scanners, casting it once.
  void LookUpScanner(TCodeCustomHighlighter* H);
  void SetPiece(int Index, int Count);
  // Fills fStartPlaces for the current line.
  void FindStartPlaces();
  void LearnStartTexts();
  // How many places (default, schemes) use AHighlighter.
  int UseCount(const TCodeCustomHighlighter* AHighlighter) const;

  TRangeProc fRangeProc = TRangeProc::BuiltIn;
  AnsiString fDefaultLanguageName;
  // The markers of the current line: the first fMarkerCount of the store.
  std::vector<TMarker> fMarkerStore;
  int fMarkerCount = 0;
  int fMarker = -1;  // index of the marker that is the current token, -1 none
  // The places of the current line where the leading text of some start
  // expression fits, with the schemes (a bit each) whose text fits there.
  // A scheme of fScreenedSchemes with no place at or after a position has
  // no start marker there: its expression is not searched.
  struct TStartPlace {
    int Pos;  // 0-based
    std::uint32_t Schemes;
  };
  std::vector<TStartPlace> fStartPlaces;
  std::uint32_t fStartPlacesSchemes = 0;  // the schemes with a place on the line
  // The leading texts of the schemes' start expressions (of the first 32
  // schemes, those that have one: the screened schemes), and the characters
  // they start with and go on with. One first character alone (as "<" for
  // all of HTML's blocks) is looked for with memchr, and a place whose next
  // character no text has second is passed over at once. Learnt again after
  // ForgetHighlighters. Where a text's two cases differ in one bit a
  // character, its first eight characters are compared as one word: a byte
  // of the line with that bit set is the text's byte with it set.
  struct TStartText {
    std::string_view Text, Alt;  // the scheme's own strings
    std::uint32_t Bit = 0;
    bool Word = false;
    std::uint64_t Head = 0, Fold = 0, Mask = 0;  // bytes in the line's order
  };
  struct TStartTexts {
    bool Valid = false;
    std::uint32_t Screened = 0;
    int Count = 0;
    TStartText Texts[32];
    std::bitset<256> Firsts, Seconds;
    int Single = -1;  // the one first character, -2 several
    bool ShortText = false;  // a text of one character
  };
  TStartTexts fStartTexts;
  int fNextMarker = 0;
  int fCurrScheme = -1;
  AnsiString fTmpLine;
  TCodeEditRange fTmpRange = 0;
  TCustomRangeEvent fOnCustomRange;
  std::unique_ptr<TSchemes> fSchemes;
  TCodeCustomHighlighter* fDefaultHighlighter = nullptr;
  AnsiString fLine;
  int fLineNumber = 0;
  int fTokenPos = 0;
  int fRun = 1;
  AnsiString fSampleSource;
  // The highlighters TokenLength looked at last, each with itself as a
  // language scanner (null when it is none).
  static constexpr int kScanCache = 4;
  TCodeCustomHighlighter* fLengthOf[kScanCache] = {};
  TCodeScanHighlighter* fLengthScan[kScanCache] = {};
  // ActiveHighlighter's answer, until the scheme or a highlighter changes.
  mutable TCodeCustomHighlighter* fActive = nullptr;
  mutable bool fActiveValid = false;
  bool fLineStarted = false;
  // Within a piece: its scanner's token positions + fPieceOffset are line
  // positions, and the piece ends where the next marker starts (fPieceEnd,
  // 1-based; INT_MAX without one).
  bool fInPiece = false;
  int fPieceOffset = 0;
  int fPieceEnd = 0;  // the first piece of the line has been handed out
  bool fDestroying = false;
};
