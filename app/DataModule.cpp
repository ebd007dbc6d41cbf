/*
 * Builds one highlighter per language with its built-in colours, and hands them to editors by
 * syntax number. The constructor sets the defaults; LoadSyntax, run later through OnCreate, lays
 * the colour files over them, and SaveSyntax writes them back. Two numberings meet here: Stored
 * counts from 0 and has the plain Html at 2, while SyntaxHighlighter counts from 1 and gives
 * HtmlEx for 3. HtmlEx has no colour file of its own and works through pointers to Html, Css, Js
 * and php.
 */
#include "app/DataModule.h"

#include "app/DataRoot.h"
#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterMulti.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"
#include "platform/core/SysUtils.h"

TData* Data = nullptr;

namespace {

// The low byte is red: red 255, green 128, blue 0.
constexpr TColor kOrange = 33023;  // 0x0080FF
const TFontStyles kBold{TFontStyle::fsBold};

// Leaves the style the highlighter came with; the overload below replaces the whole style set, so
// an empty set removes bold or italic.
void Colour(TCodeHighlighterAttributes* a, TColor fg) { a->SetForeground(fg); }
void Colour(TCodeHighlighterAttributes* a, TColor fg, TFontStyles style) {
  a->SetForeground(fg);
  a->SetStyle(style);
}

// The name is more than a label: LoadSyntax and SaveSyntax build the file name from it, so "php"
// means "Syntax\php.ini".
template <class T>
T* Make(TComponent* owner, const char* name) {
  auto* h = new T(owner);
  h->SetName(name);
  return h;
}

void AddScheme(TMultiHighlighter* multi, const char* start, const char* end,
               TCodeCustomHighlighter* hl) {
  TScheme* s = multi->Schemes()->Add();
  s->SetCaseSensitive(false);
  s->SetStartExpr(start);
  s->SetEndExpr(end);
  s->SetHighlighter(hl);
  s->MarkerAttri()->SetBackground(clNone);
  s->MarkerAttri()->SetStyle(TFontStyles{});
}

}  // namespace

// HtmlEx has to come last, because the pointers it is given are unset until their highlighters are
// made.
TData::TData(TComponent* AOwner) : TDataModule(AOwner) {
  // The components in the order of the module's component list.
  Pas = Make<TPasHighlighter>(this, "Pas");
  Pas->SetDefaultFilter(
      "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.dfm;*.inc");
  Colour(Pas->AsmAttri(), kOrange);
  Colour(Pas->CommentAttri(), clGreen);
  Colour(Pas->DirectiveAttri(), clGreen);
  Colour(Pas->SymbolAttri(), clGreen);
  Colour(Pas->NumberAttri(), clBlue);
  Colour(Pas->FloatAttri(), clBlue);
  Colour(Pas->HexAttri(), clBlue);
  Colour(Pas->StringAttri(), clGray);
  Colour(Pas->CharAttri(), clGray);

  Cpp = Make<TCppHighlighter>(this, "Cpp");

  Html = Make<THTMLHighlighter>(this, "Html");
  Html->SetDefaultFilter("HTML Document (*.htm,*.html)|*.htm;*.html");
  Colour(Html->CommentAttri(), clGray, TFontStyles{TFontStyle::fsItalic});
  Colour(Html->SymbolAttri(), clNavy, TFontStyles{});

  Css = Make<TCssHighlighter>(this, "Css");
  Colour(Css->CommentAttri(), clGray);
  Colour(Css->NumberAttri(), clFuchsia);
  Colour(Css->KeyAttri(), clNavy);
  Colour(Css->StringAttri(), clBlue, kBold);
  Colour(Css->SymbolAttri(), clNavy, kBold);

  Ini = Make<TIniHighlighter>(this, "Ini");
  Colour(Ini->SymbolAttri(), clRed);

  Js = Make<TJScriptHighlighter>(this, "Js");
  Js->SetDefaultFilter("JavaScript files (*.js)|*.js;*.java");
  Colour(Js->CommentAttri(), clGray);
  Colour(Js->IdentifierAttri(), clTeal, kBold);
  Colour(Js->KeyAttri(), clPurple);
  Colour(Js->NumberAttri(), clRed);
  Colour(Js->StringAttri(), clBlue);
  Colour(Js->SymbolAttri(), clGreen, kBold);

  Vb = Make<TVBScriptHighlighter>(this, "Vb");

  Xml = Make<TXMLHighlighter>(this, "Xml");
  Xml->SetWantBracesParsed(false);

  php = Make<TPHPHighlighter>(this, "php");
  Colour(php->CommentAttri(), kOrange);

  perl = Make<TPerlHighlighter>(this, "perl");

  HtmlEx = Make<TMultiHighlighter>(this, "HtmlEx");
  HtmlEx->SetDefaultFilter(Html->DefaultFilter());
  HtmlEx->SetDefaultHighlighter(Html);
  AddScheme(HtmlEx, "<style[^>]*>", "</style>", Css);
  // Needs at least one character between "<script" and "language=", so <script
  // language="javascript"> starts this scheme and a bare <script> does not.
  AddScheme(HtmlEx, "<script.+language=(\"|')?javascript(\"|')?[^>]*>", "</script>", Js);
  AddScheme(HtmlEx, "<\\?(php)?", "\\?>", php);

  OnCreate = [this](TObject*) { LoadSyntax(); };
}

TData::~TData() {
  // Destroying some other instance leaves the pointer to the running one alone.
  if (Data == this) Data = nullptr;
}

// Index is not checked and must be 0 to 9, the range both loops below use.
TCodeCustomHighlighter* TData::Stored(int Index) const {
  TCodeCustomHighlighter* const list[] = {Pas, Cpp, Html, Css, Ini, Js, Vb, Xml, php, perl};
  return list[Index];
}

TCodeCustomHighlighter* TData::SyntaxHighlighter(int Syntax) const {
  switch (Syntax) {
    case 1: return Pas;
    case 2: return Cpp;
    case 3: return HtmlEx;
    case 4: return Css;
    case 5: return Ini;
    case 6: return Js;
    case 7: return Vb;
    case 8: return Xml;
    case 9: return php;
    case 10: return perl;
    default: return nullptr;
  }
}

void TData::SetSyntax(TCustomCodeEdit* Editor, int Syntax) {
  // Without the upper limit, 11 would resolve to null and take the editor's highlighter away, as 0
  // does on purpose.
  if (!Editor || Syntax < 0 || Syntax > 10) return;
  Editor->SetHighlighter(SyntaxHighlighter(Syntax));
}

AnsiString TData::SyntaxFileName(const AnsiString& Name) {
  return DataFileToRead("Syntax\\" + Name + ".ini");
}

void TData::LoadSyntax() {
  for (int i = 0; i < 10; ++i) Stored(i)->LoadFromFile(SyntaxFileName(Stored(i)->Name()));
}

// An exception ends the loop: if Css (index 3) fails, Pas, Cpp and Html are already written and
// the rest are not.
void TData::SaveSyntax() {
  for (int i = 0; i < 10; ++i)
    Stored(i)->SaveToFile(DataFileToWrite("Syntax\\" + Stored(i)->Name() + ".ini"));
}
