// Every language scanner as a class: registered once its unit is linked in,
// under its language name, creatable through its class reference, and with
// its built-in colours and styles as the defaults of every attribute.

#include <gtest/gtest.h>

#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"

TEST(HighlighterClasses, AreRegisteredWithTheirLanguageNames) {
  struct TClass {
    TCodeCustomHighlighterClass Class;
    const char* Language;
  };
  const TClass classes[] = {
      {TPHPHighlighter::StaticClass(), "PHP"},
      {THTMLHighlighter::StaticClass(), "HTML"},
      {TCssHighlighter::StaticClass(), "Cascading Style Sheet"},
      {TJScriptHighlighter::StaticClass(), "JavaScript"},
      {TVBScriptHighlighter::StaticClass(), "MS VBScript"},
      {TXMLHighlighter::StaticClass(), "XML"},
      {TIniHighlighter::StaticClass(), "INI"},
      {TPerlHighlighter::StaticClass(), "Perl"},
      {TCppHighlighter::StaticClass(), "C/C++"},
      {TPasHighlighter::StaticClass(), "Object Pascal"},
  };
  for (const TClass& c : classes) {
    SCOPED_TRACE(c.Language);
    EXPECT_GE(RegisteredHighlighters().IndexOfClass(c.Class), 0);
    EXPECT_EQ(c.Class->GetLanguageName(), c.Language);
    std::unique_ptr<TCodeCustomHighlighter> hl(c.Class->Create(nullptr));
    ASSERT_NE(hl, nullptr);
    EXPECT_EQ(hl->HighlighterClass(), c.Class);
    // Every attribute's defaults are the built-in values.
    for (int i = 0; i < hl->GetAttributeCount(); ++i) {
      const TCodeHighlighterAttributes* a = hl->GetAttribute(i);
      EXPECT_EQ(a->Foreground(), a->ForegroundDefault()) << a->Name();
      EXPECT_EQ(a->Background(), a->BackgroundDefault()) << a->Name();
      EXPECT_EQ(a->Style(), a->StyleDefault()) << a->Name();
    }
  }
}
