#pragma once
// The highlighter data module: one instance of each language highlighter,
// shared by every document's editor, and their colour files "Syntax\<Name>.ini".

#include "platform/gui/Forms.h"

class TCodeCustomHighlighter;
class TCustomCodeEdit;
class TPasHighlighter;
class TCppHighlighter;
class THTMLHighlighter;
class TCssHighlighter;
class TIniHighlighter;
class TJScriptHighlighter;
class TVBScriptHighlighter;
class TXMLHighlighter;
class TPHPHighlighter;
class TPerlHighlighter;
class TMultiHighlighter;

class TData : public TDataModule {
public:
  // Makes the highlighters with their settings; its OnCreate (run by
  // Application->CreateForm, or AfterConstruction) loads the colour files.
  explicit TData(TComponent* AOwner);
  ~TData() override;

  // 0 none, 1 Pas, 2 Cpp, 3 HtmlEx, 4 Css, 5 Ini, 6 Js, 7 Vb, 8 Xml, 9 php,
  // 10 perl; a number above 10 changes nothing.
  void SetSyntax(TCustomCodeEdit* Editor, int Syntax);
  // The highlighter of a syntax number (null for 0 and unknown numbers).
  TCodeCustomHighlighter* SyntaxHighlighter(int Syntax) const;
  // The colour files of the ten language highlighters, in component order;
  // a missing or damaged file leaves that highlighter as it is.
  void LoadSyntax();
  // Writes them, making the folder "Syntax\" when it is missing. Raises when
  // a file cannot be written; the old file stays whole.
  void SaveSyntax();
  // The colour file of one of the ten (for reading).
  static AnsiString SyntaxFileName(const AnsiString& Name);

  TPasHighlighter* Pas;
  TCppHighlighter* Cpp;
  THTMLHighlighter* Html;
  TCssHighlighter* Css;
  TIniHighlighter* Ini;
  TJScriptHighlighter* Js;
  TVBScriptHighlighter* Vb;
  TXMLHighlighter* Xml;
  TPHPHighlighter* php;
  TPerlHighlighter* perl;
  TMultiHighlighter* HtmlEx;

private:
  // The ten with colour files, in component order.
  TCodeCustomHighlighter* Stored(int Index) const;
};

// The data module of the running program (made by the entry).
extern TData* Data;
