#pragma once
// The highlighter base: token styles (attributes) and the scanner interface
// every language implements. The editor hands a highlighter one line at a
// time and walks its tokens:
//
//   hl->SetRange(range_of_previous_line);   // or ResetRange() for line 1
//   hl->SetLine(text, lineNumber);
//   while (!hl->GetEol()) {
//     ... hl->GetToken(), GetTokenPos(), GetTokenKind(), GetTokenAttribute() ...
//     hl->Next();
//   }
//   range_of_this_line = hl->GetRange();
//
// Attributes are kept in a list sorted by name without regard to case, so
// GetAttribute(i) runs in alphabetical order. Every change of an attribute
// or of the highlighter reaches the subscribers of the change chain
// (HookChangeEvent). Colours are stored in INI files (one section per
// attribute) and in the registry (one sub-key per attribute); that storage
// is its own unit, editor/CodeEditHighlighterStorage.
//
// A language class declares itself with CODE_HIGHLIGHTER_CLASS and hides the
// class operations GetLanguageName and GetCapabilities with its own static
// versions where it has them:
//
//   class TPHPHighlighter : public TCodeCustomHighlighter {
//     CODE_HIGHLIGHTER_CLASS(TPHPHighlighter, TCodeCustomHighlighter)
//   public:
//     explicit TPHPHighlighter(TComponent* AOwner);   // ends with
//         // SetAttributesOnChange([this](TObject* s) { HighlightChanged(s); });
//     static AnsiString GetLanguageName() { return "PHP"; }
//     ...
//   };
//   // at start-up: RegisterHighlighter(TPHPHighlighter::StaticClass());

#include <type_traits>

#include "editor/CodeEditMethodChain.h"
#include "editor/CodeEditTypes.h"
#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/core/Registry.h"

class TCustomIniFile;

// ---------------------------------------------------------------------------
// Token styles

class TCodeHighlighterAttributes : public TPersistent {
public:
  // Colours clNone (the editor's own), no style.
  explicit TCodeHighlighterAttributes(const AnsiString& AName);
  TCodeHighlighterAttributes(const TCodeHighlighterAttributes&) = delete;
  TCodeHighlighterAttributes& operator=(const TCodeHighlighterAttributes&) = delete;

  // From another attribute: the name, then colours and style as
  // AssignColorAndStyle. Other sources: the base class.
  void Assign(TPersistent* Source) override;
  // Copies colours and style (not the name); Changed once when anything differed.
  void AssignColorAndStyle(TCodeHighlighterAttributes* Source);
  // The current colours and style become the defaults.
  void SaveDefaultValues();

  // INI storage in the section named after the attribute: the integer keys
  // "Background", "Foreground" and "Style". Loading answers False and leaves
  // the attribute alone when the section is missing or empty.
  bool LoadFromFile(TCustomIniFile* Ini);
  bool SaveToFile(TCustomIniFile* Ini);
  // Registry storage in the sub-key named after the attribute, below the
  // key open in Reg; Reg's current key is the same afterwards.
  bool LoadFromRegistry(TRegistry* Reg);
  bool SaveToRegistry(TRegistry* Reg);
  // Reads another editor's colour settings for this attribute from
  // AttrKey (old layout: the comma-separated value AttrName; new layout:
  // the sub-key AttrName). True when the attribute was set; a missing or bad
  // value answers False and changes nothing.
  virtual bool LoadFromIdeRegistry(HKEY RootKey, const AnsiString& AttrKey,
                                   const AnsiString& AttrName, bool OldStyle);

  // Style as bits: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
  int GetStyleAsInteger() const;
  void SetStyleFromInteger(int Value);

  // Properties
  TColor Background() const { return background_; }
  void SetBackground(TColor Value);
  TColor Foreground() const { return foreground_; }
  void SetForeground(TColor Value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles Value);
  const AnsiString& Name() const { return name_; }

  // The values the attribute had when its highlighter finished construction.
  TColor BackgroundDefault() const { return backgroundDefault_; }
  TColor ForegroundDefault() const { return foregroundDefault_; }
  TFontStyles StyleDefault() const { return styleDefault_; }
  // Form streams store a property only when it differs from its default.
  bool IsBackgroundStored() const { return background_ != backgroundDefault_; }
  bool IsForegroundStored() const { return foreground_ != foregroundDefault_; }
  bool IsStyleStored() const { return style_ != styleDefault_; }

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  TColor background_ = clNone;
  TColor backgroundDefault_ = clNone;
  TColor foreground_ = clNone;
  TColor foregroundDefault_ = clNone;
  AnsiString name_;
  TFontStyles style_;
  TFontStyles styleDefault_;
};

// ---------------------------------------------------------------------------
// Highlighter classes

enum class TCodeHighlighterCapability { hcUserSettings, hcRegistry };
using TCodeHighlighterCapabilities = Set<TCodeHighlighterCapability>;

class TCodeCustomHighlighter;

// A highlighter class as a value (what the class library calls a class
// reference): its name, its class operations and a way to create one.
struct TCodeHighlighterClassInfo {
  const char* ClassName;
  const TCodeHighlighterClassInfo* Parent;  // null for the base class
  AnsiString (*GetLanguageName)();
  TCodeHighlighterCapabilities (*GetCapabilities)();
  // Null for a class that cannot be created (an abstract one).
  TCodeCustomHighlighter* (*Create)(TComponent* AOwner);

  // True for this class and its descendants.
  bool InheritsFrom(const TCodeHighlighterClassInfo* AClass) const;
};
using TCodeCustomHighlighterClass = const TCodeHighlighterClassInfo*;

namespace highlighter_detail {
template <class T>
TCodeCustomHighlighter* Create(TComponent* AOwner) {
  return new T(AOwner);
}
template <class T>
constexpr auto Factory() -> TCodeCustomHighlighter* (*)(TComponent*) {
  if constexpr (std::is_abstract_v<T>)
    return nullptr;
  else
    return &Create<T>;
}
}  // namespace highlighter_detail

// Declares the class reference of a highlighter class; put it first in the
// class body.
#define CODE_HIGHLIGHTER_CLASS(Self, Parent)                                              \
 public:                                                                                  \
  static TCodeCustomHighlighterClass StaticClass() {                                      \
    static const TCodeHighlighterClassInfo info{#Self, Parent::StaticClass(),             \
                                                &Self::GetLanguageName,                   \
                                                &Self::GetCapabilities,                   \
                                                highlighter_detail::Factory<Self>()};     \
    return &info;                                                                         \
  }                                                                                       \
  TCodeCustomHighlighterClass HighlighterClass() const override { return StaticClass(); } \
                                                                                          \
 private:

// ---------------------------------------------------------------------------
// The highlighter base

class TCodeCustomHighlighter : public TComponent {
public:
  explicit TCodeCustomHighlighter(TComponent* AOwner);
  ~TCodeCustomHighlighter() override;

  static TCodeCustomHighlighterClass StaticClass();
  // The class of this object.
  virtual TCodeCustomHighlighterClass HighlighterClass() const;

  // From another highlighter: each own attribute takes the source attribute
  // of exactly the same name; the sample source when the source is of this
  // class or a descendant; then WordBreakChars, DefaultFilter and Enabled.
  void Assign(TPersistent* Source) override;
  void Loaded() override;

  // --- virtual operations ---
  virtual int GetAttributeCount() const;
  // The attribute at Index in name order; null outside the list.
  virtual TCodeHighlighterAttributes* GetAttribute(int Index) const;
  // The attribute for a role: 0 comment, 1 identifier, 2 keyword, 3 string,
  // 4 whitespace, 5 symbol; null for others.
  virtual TCodeHighlighterAttributes* GetDefaultAttribute(int Index) const = 0;
  virtual AnsiString GetDefaultFilter() const;
  // Identifier characters; here every character from 33 to 255.
  virtual TCodeCharSet GetIdentChars() const;
  // Sample text for a preview; here empty.
  virtual AnsiString GetSampleSource() const;
  virtual bool IsFilterStored() const;
  virtual void SetDefaultFilter(const AnsiString& Value);
  virtual void SetSampleSource(const AnsiString& Value);
  virtual void SetWordBreakChars(const TCodeCharSet& Value);
  // Class operations; a language hides them with its own static versions.
  static TCodeHighlighterCapabilities GetCapabilities();  // {hcRegistry}
  static AnsiString GetLanguageName();                    // "<Unknown>"
  // True once the scan has passed the end of the line.
  virtual bool GetEol() const = 0;
  // The scanner state after the current token; here 0.
  virtual TCodeEditRange GetRange() const;
  virtual AnsiString GetToken() const = 0;
  // Null: the editor's default colours.
  virtual TCodeHighlighterAttributes* GetTokenAttribute() const = 0;
  virtual int GetTokenKind() const = 0;
  // 0-based start of the current token in the line.
  virtual int GetTokenPos() const = 0;
  virtual bool UnusedQuery() const;
  virtual void Next() = 0;
  // Starts scanning a line and makes its first token current. The caller
  // keeps NewValue alive and unchanged until the next SetLine.
  virtual void SetLine(const AnsiString& NewValue, int LineNumber) = 0;
  // The same for a line the caller holds as bytes followed by a NUL (a line
  // of the editor's own text), kept alive and unchanged until the next
  // SetLine; here through a copy, a scanner reads it in place.
  virtual void SetLineText(const char* Text, int LineNumber);
  // Starts scanning Text (as for SetLineText) at byte Pos, where a token
  // started when the line was scanned from its start, in the state Range
  // that GetRange gave just before that token, so that a long line is
  // shown from a point near its shown part. False (and nothing started)
  // where the language's state is more than its range; here always.
  virtual bool ResumeLineAt(const char* Text, int LineNumber, int Pos, TCodeEditRange Range);
  // Whether ResumeLineAt can start a line within it.
  virtual bool CanResumeWithinLine() const { return false; }
  // Restores a state GetRange gave; here nothing.
  virtual void SetRange(TCodeEditRange Value);
  // The state at the start of a text; here nothing.
  virtual void ResetRange();
  // Another editor's colour sets: apply one (here False) / list them (here
  // Settings is cleared).
  virtual bool UseUserSettings(int SettingIndex);
  virtual void EnumUserSettings(TStrings* Settings);
  // The attributes under RootKey\Key, one sub-key each. Loading answers
  // False when Key does not exist, else whether every attribute loaded.
  virtual bool LoadFromRegistry(HKEY RootKey, const AnsiString& Key);
  virtual bool SaveToRegistry(HKEY RootKey, const AnsiString& Key);

  // --- other operations ---
  // Takes ownership of Attr (also when it is refused); an attribute whose
  // name is in the list already raises EStringListError.
  void AddAttribute(TCodeHighlighterAttributes* Attr);
  // For every attribute, last to first: OnChange := AEvent, then the current
  // values become its defaults. A language calls it at the end of its
  // constructor with HighlightChanged.
  void SetAttributesOnChange(const TNotifyEvent& AEvent);
  // Tells the change chain (with Sender), unless the highlighter is still
  // being loaded from a form stream.
  void HighlightChanged(TObject* Sender);
  // Subscribers are called with the changed object (an attribute, or null
  // for the highlighter itself). A subscriber told through a free
  // notification that the highlighter goes away only forgets it: the
  // highlighter's own parts (and its chain) are gone by then.
  void HookChangeEvent(const TMethod<void(TObject*)>& AEvent);
  void UnhookChangeEvent(const TMethod<void(TObject*)>& AEvent);
  // Next() until GetEol().
  void NextToEol();
  // Colours of every attribute in an INI file. Loading answers True only
  // when every attribute had its section (every section present is
  // applied); saving writes every attribute and raises when the file cannot
  // be written.
  bool LoadFromFile(const AnsiString& AFileName);
  bool SaveToFile(const AnsiString& AFileName);

  // Properties
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value);
  const TCodeCharSet& WordBreakChars() const { return wordBreakChars_; }
  AnsiString DefaultFilter() const { return GetDefaultFilter(); }

private:
  // Both owned; null once the highlighter is being destroyed.
  TStringList* attributes_ = nullptr;
  TCodeNotifyEventChain* changeChain_ = nullptr;
  bool enabled_ = true;
  TCodeCharSet wordBreakChars_;
  AnsiString defaultFilter_;
  AnsiString lineText_;  // SetLineText's copy
};

// The characters that end a word for word-wise caret moves, by default:
// ! " ' ( ) * + , - . / : ; = ? [ \ ] ^ { | }
TCodeCharSet DefaultWordBreakChars();

// ---------------------------------------------------------------------------
// The registered highlighter classes

class TCodeHighlighterList : public TList {
public:
  TCodeCustomHighlighterClass Classes(int Index) const {
    return static_cast<TCodeCustomHighlighterClass>(Items(Index));
  }
  int IndexOfClass(TCodeCustomHighlighterClass AClass) const {
    return IndexOf(const_cast<TCodeHighlighterClassInfo*>(AClass));
  }
};

// The process-wide list (made on first use).
TCodeHighlighterList& RegisteredHighlighters();
// Adds AClass to the list unless it is there already.
void RegisterHighlighter(TCodeCustomHighlighterClass AClass);
