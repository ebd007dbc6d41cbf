// The highlighter data module: syntax numbers, the HTML schemes and the
// colour files.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterMulti.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterXML.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "tests/app/AppTestSupport.h"

namespace {

// The module over folders of the test's own.
class DataModuleTest : public testing::Test {
protected:
  // The fourth argument says whether the program folder counts as writable: true here, while two
  // tests below set the roots again with false. The tests build their modules after this has run,
  // so those modules look for colour files under the temporary folders.
  DataModuleTest() { SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", true); }
  // A destructor's body runs before the members are destroyed, so the roots are reset while tmp
  // still exists.
  ~DataModuleTest() override { ResetDataRootsForTesting(); }
  TempFolder tmp;
};

// The module as the entry makes it: built, then its creation handler run.
struct Module {
  Module() { data.AfterConstruction(); }
  TData data{nullptr};
};

TEST_F(DataModuleTest, EverySyntaxNumberGivesItsHighlighter) {
  Module m;
  TData& data = m.data;
  TCodeEdit edit(nullptr);
  // The order matters after the loop: the last entry must stay 10, "perl", because the check for
  // number 11 expects that highlighter to be still in place.
  const std::pair<int, const char*> table[] = {{1, "Pas"}, {2, "Cpp"}, {3, "HtmlEx"}, {4, "Css"},
                                               {5, "Ini"}, {6, "Js"},  {7, "Vb"},     {8, "Xml"},
                                               {9, "php"}, {10, "perl"}};
  for (const auto& [number, name] : table) {
    SCOPED_TRACE(number);
    data.SetSyntax(&edit, number);
    ASSERT_NE(edit.Highlighter(), nullptr);
    EXPECT_EQ(edit.Highlighter()->Name(), name);
    // The owner shows that SetSyntax hands out the module's own highlighter instead of making one
    // for the editor.
    EXPECT_EQ(edit.Highlighter()->Owner(), &data);
  }
  data.SetSyntax(&edit, 11);  // above 10: nothing changes
  EXPECT_EQ(edit.Highlighter()->Name(), "perl");
  data.SetSyntax(&edit, 0);
  EXPECT_EQ(edit.Highlighter(), nullptr);
  // The component list keeps the module's order.
  ASSERT_EQ(data.ComponentCount(), 11);
  // Indexes run from 0 to 10 and do not follow the syntax numbers: HtmlEx is number 3 to SetSyntax
  // but the last component.
  EXPECT_EQ(data.Components(0), data.Pas);
  EXPECT_EQ(data.Components(10), data.HtmlEx);
}

TEST_F(DataModuleTest, TheFormValuesAreSet) {
  Module m;
  TData& data = m.data;
  EXPECT_EQ(data.Pas->AsmAttri()->Foreground(), 0x0080FF);
  EXPECT_EQ(data.Pas->StringAttri()->Foreground(), clGray);
  EXPECT_EQ(data.Pas->DefaultFilter(),
            "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.dfm;*.inc");
  EXPECT_EQ(data.Html->CommentAttri()->Style(), TFontStyles{TFontStyle::fsItalic});
  EXPECT_EQ(data.HtmlEx->DefaultFilter(), "HTML Document (*.htm,*.html)|*.htm;*.html");
  EXPECT_EQ(data.Js->DefaultFilter(), "JavaScript files (*.js)|*.js;*.java");
  // 33023 is 0x0080FF in decimal, the same value as the Pas assembler colour above.
  EXPECT_EQ(data.php->CommentAttri()->Foreground(), 33023);
  EXPECT_FALSE(data.Xml->WantBracesParsed());
  ASSERT_EQ(data.HtmlEx->Schemes()->Count(), 3);
  // The ".+" needs at least one character between "script" and "language", and the quotes round
  // the name are optional. So "<script language=javascript>" matches through its single space, and
  // a bare "<script>" does not.
  const AnsiString script = data.HtmlEx->Schemes()->Items(1)->StartExpr();
  EXPECT_EQ(script, "<script.+language=(\"|')?javascript(\"|')?[^>]*>");
  EXPECT_EQ(script.size(), 46u);
  // "php" is optional, so a plain "<?" opens the block as well.
  EXPECT_EQ(data.HtmlEx->Schemes()->Items(2)->StartExpr(), "<\\?(php)?");
  EXPECT_EQ(data.HtmlEx->Schemes()->Items(2)->EndExpr(), "\\?>");
  EXPECT_EQ(data.HtmlEx->DefaultHighlighter(), data.Html);
}

// Which of the module's highlighters coloured each word of a one-line text.
std::string Owners(const TData& data, const AnsiString& line) {
  // This array and names run in parallel, and the loop below counts to 4: a highlighter added here
  // needs its name at the same index and a higher bound.
  const TCodeCustomHighlighter* hls[] = {data.Html, data.Css, data.Js, data.php};
  const char* names[] = {"html", "css", "js", "php"};
  std::string out;
  // Without the reset a block left open by an earlier scan would carry over into this line.
  data.HtmlEx->ResetRange();
  data.HtmlEx->SetLine(line, 0);
  while (!data.HtmlEx->GetEol()) {
    const TCodeHighlighterAttributes* a = data.HtmlEx->GetTokenAttribute();
    const AnsiString token = Trim(data.HtmlEx->GetToken());
    // rfind with position 0 can match only at the start, so this takes tokens that begin with "ID"
    // and no others.
    if (token.rfind("ID", 0) == 0) {
      // Ownership is found by comparing attribute pointers, not colours, so two languages with
      // equal colours are still told apart. "marker" stays when none of the four highlighters has
      // the attribute.
      std::string owner = "marker";
      for (int h = 0; h < 4; ++h)
        for (int i = 0; i < hls[h]->GetAttributeCount(); ++i)
          if (hls[h]->GetAttribute(i) == a) owner = names[h];
      out += token + "=" + owner + " ";
    }
    // This stands outside the if because tokens that are not reported must be stepped over too, or
    // the loop would not end.
    data.HtmlEx->Next();
  }
  return out;
}

TEST_F(DataModuleTest, BlocksInsideHtmlAreColouredByTheirLanguage) {
  Module m;
  TData& data = m.data;
  // Each word found adds a trailing blank, hence the blank at the end of the expected texts.
  EXPECT_EQ(Owners(data, "<p>ID1</p><?php ID2; ?> ID3"), "ID1=html ID2=php ID3=html ");
  EXPECT_EQ(Owners(data, "<? ID1 ?>"), "ID1=php ");
  // The tags are in mixed case on purpose: the schemes must open and close whatever the case.
  EXPECT_EQ(Owners(data, "<STYLE type=\"text/css\">ID1 { }</Style>ID2"), "ID1=css ID2=html ");
  EXPECT_EQ(Owners(data, "<script type=\"x\" language=\"JavaScript\">ID1</script>ID2"),
            "ID1=js ID2=html ");
  EXPECT_EQ(Owners(data, "<script language=javascript>ID1</script>"), "ID1=js ");
  // Without a language the script stays HTML.
  EXPECT_EQ(Owners(data, "<script>ID1</script>"), "ID1=html ");
}

// After every edit of an HTML page the ranges the editor keeps for its lines
// are those a scan of the whole text from its first line gives, whatever
// block the edit opens or closes.
TEST_F(DataModuleTest, EditsInsideBlocksLeaveTheRangesOfAFreshScan) {
  Module m;
  TData& data = m.data;
  TCodeEdit edit(nullptr);
  edit.SetHighlighter(data.HtmlEx);
  // The range is reset once, before the first line, and then carried from line to line. It is read
  // only after NextToEol, since a line's range is the state at its end.
  auto fresh = [&] {
    std::vector<TCodeEditRange> out;
    data.HtmlEx->ResetRange();
    for (int i = 0; i < edit.Lines()->Count(); ++i) {
      data.HtmlEx->SetLine(edit.Lines()->Strings(i), i);
      data.HtmlEx->NextToEol();
      out.push_back(data.HtmlEx->GetRange());
    }
    return out;
  };
  // This only reads what the editor has stored, so it does not matter which of kept and fresh the
  // assertion below calls first.
  auto kept = [&] {
    std::vector<TCodeEditRange> out;
    for (int i = 0; i < edit.Lines()->Count(); ++i) out.push_back(edit.Lines()->Ranges(i));
    return out;
  };
  const AnsiString page =
      "<html>\r\n<body>\r\n<?php\r\n$a = 1;\r\necho $a;\r\n// \xea\xee\xec\xec\xe5\xed\xf2\xe0\xf0\xe8\xe9 PHP\r\n"
      "$b = 'x';\r\n?>\r\n<p title=\"<?php echo 1 ?>\">t</p>\r\n<style>\r\np { }\r\n</style>\r\n"
      "<script language=javascript>\r\nvar s;\r\n</script>\r\n</body>\r\n</html>";
  // The fixed seed repeats the same edits on each run with the same standard library, so a failing
  // round can be reproduced.
  std::mt19937 rng(7);
  const char* pieces[] = {"/*", "*/", "//", "<?php", "?>", "'", "\"", "<!--", "-->", "<style>",
                          "</style>", "<script language=javascript>", "</script>", "\r", "#", "x"};
  for (int round = 0; round < 600; ++round) {
    SCOPED_TRACE(round);
    // Edits pile up for 20 rounds, then the page is restored: 30 fresh starts in 600 rounds.
    if (round % 20 == 0) edit.SetText(page);
    const int line = std::uniform_int_distribution<int>(1, edit.Lines()->Count())(rng);
    const int len = static_cast<int>(edit.Lines()->Strings(line - 1).size());
    // Caret coordinates count from 1 while Strings counts from 0, hence line - 1 above. Column len
    // + 1 is the place after the last character, so text can also be added at a line's end.
    TBufferCoord at(std::uniform_int_distribution<int>(1, len + 1)(rng), line);
    edit.ProcessCommand(ecGotoXY, 0, &at);
    const AnsiString what = pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
    // Two values of four type a piece, one deletes and one undoes, so about half the rounds insert
    // text.
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0:
      case 1:
        // The piece is typed one character at a time, so the editor also passes through
        // half-written markers such as "<?p".
        for (char c : what) edit.ProcessCommand(c == '\r' ? ecLineBreak : ecChar, c, nullptr);
        break;
      case 2:
        edit.ProcessCommand(ecDeleteChar, 0, nullptr);
        break;
      default:
        edit.Undo();
        break;
    }
    ASSERT_EQ(kept(), fresh()) << edit.Text();
  }
}

TEST_F(DataModuleTest, ColoursRoundTripThroughASyntaxFolderItMakes) {
  ASSERT_FALSE(DirectoryExists(tmp / "prog/Syntax"));
  {
    // The block ends this module before the second one is built, so the colours can reach the
    // second only through the files.
    Module m;
    TData& data = m.data;
    data.php->CommentAttri()->SetForeground(0x112233);
    data.Css->StringAttri()->SetStyle(TFontStyles{TFontStyle::fsUnderline});
    data.SaveSyntax();
  }
  for (const char* name : {"Pas", "Cpp", "Html", "Css", "Ini", "Js", "Vb", "Xml", "php", "perl"})
    EXPECT_TRUE(FileExists(tmp / "prog/Syntax/" + AnsiString(name) + ".ini")) << name;
  // Html has a file of its own in the list above, but HtmlEx, which combines the others, gets
  // none.
  EXPECT_FALSE(FileExists(tmp / "prog/Syntax/HtmlEx.ini"));
  Module m2;
  TData& again = m2.data;
  EXPECT_EQ(again.php->CommentAttri()->Foreground(), 0x112233);
  EXPECT_EQ(again.Css->StringAttri()->Style(), TFontStyles{TFontStyle::fsUnderline});
  EXPECT_EQ(again.Js->KeyAttri()->Foreground(), clPurple);
}

TEST_F(DataModuleTest, AMissingOrDamagedFileKeepsTheFormValues) {
  ForceDirectories(tmp / "prog/Syntax");
  // One file holds several kinds of damage: a line outside any section, values that do not parse,
  // stray bytes and an unfinished section header. One good value sits among them.
  WriteFileAtomic(tmp / "prog/Syntax/Js.ini",
                  "garbage\r\n[Comment]\r\nForeground=notanumber\r\nStyle=zz\r\n[Number]\r\nForeground=255\r\n"
                  "\x01\x02\xff\r\n[");
  Module m;
  TData& data = m.data;
  EXPECT_EQ(data.Js->CommentAttri()->Foreground(), clGray);
  // The good value is taken although the section before it is damaged: a bad entry costs only
  // itself.
  EXPECT_EQ(data.Js->NumberAttri()->Foreground(), 255);
  // php has no file here, which covers the missing case.
  EXPECT_EQ(data.php->CommentAttri()->Foreground(), 33023);
}

TEST_F(DataModuleTest, AReadOnlyProgramFolderKeepsColoursInTheUsersFolder) {
  ForceDirectories(tmp / "prog/Syntax");
  WriteFileAtomic(tmp / "prog/Syntax/php.ini", "[Comment]\r\nForeground=42\r\n");
  // Only the flag changes: the folder on disk can still be written, so the byte comparison below
  // would show a stray save.
  SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", false);
  {
    Module m;
    TData& data = m.data;
    EXPECT_EQ(data.php->CommentAttri()->Foreground(), 42);  // the shipped file
    data.php->KeyAttri()->SetForeground(0x0A0B0C);
    data.SaveSyntax();
  }
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Syntax/php.ini"), "[Comment]\r\nForeground=42\r\n");
  ASSERT_TRUE(FileExists(tmp / "user/Syntax/php.ini"));
  Module m2;
  TData& again = m2.data;
  EXPECT_EQ(again.php->KeyAttri()->Foreground(), 0x0A0B0C);
  // This colour came from the shipped file and was not edited, and it must still be 42 once a
  // user's file exists.
  EXPECT_EQ(again.php->CommentAttri()->Foreground(), 42);
}

TEST_F(DataModuleTest, DataFilesAreReadFromTheUsersCopyFirst) {
  ForceDirectories(tmp / "prog/Patterns");
  WriteFileAtomic(tmp / "prog/Patterns/ACorrect.dci", "shipped");
  EXPECT_EQ(DataFileToRead("Patterns\\ACorrect.dci"), tmp / "prog/Patterns/ACorrect.dci");
  EXPECT_EQ(DataFileToWrite("Patterns\\ACorrect.dci"), tmp / "prog/Patterns/ACorrect.dci");
  SetDataRootsForTesting(tmp / "prog/", tmp / "user/", tmp / "config/", false);
  // In this mode the call does more than build a path: it also puts the shipped content at the
  // target, as the check below shows.
  const AnsiString target = DataFileToWrite("Patterns\\ACorrect.dci");
  EXPECT_EQ(target, tmp / "user/Patterns/ACorrect.dci");
  EXPECT_EQ(ReadFileBytes(target), "shipped");  // copied before the first write
  WriteFileAtomic(target, "mine");
  // With a user's copy present, reading now gives that path, while the same call gave the program
  // folder's file earlier.
  EXPECT_EQ(DataFileToRead("Patterns\\ACorrect.dci"), target);
  EXPECT_EQ(ReadFileBytes(tmp / "prog/Patterns/ACorrect.dci"), "shipped");
}

}  // namespace
