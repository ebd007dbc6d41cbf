// The menu "Помощь", the print dialog and the About box: help files and
// links handed to a recording opener placed first on PATH, the help-path
// dialog saving at once, the section "Print" of the settings file, prints
// read back from PDF files with pdftotext, and the About box's links and
// animation. Dialogs are driven with real keys and clicks.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "app/AboutDlg.h"
#include "app/HelpDlg.h"
#include "app/PrintDlg.h"
#include "controls/AnimationEffect.h"
#include "controls/UiBckgnd.h"
#include "controls/UiEdit.h"
#include "controls/UiLabel.h"
#include "controls/UiSpnEdt.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Printers.h"
#include "platform/gui/StdCtrls.h"
#include "tests/app/MainFormFixture.h"

namespace {

template <typename T>
T* OpenForm() {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (auto* f = dynamic_cast<T*>(Screen->Forms(i))) return f;
  return nullptr;
}

// A main window whose desktop opener is a script first on PATH that
// appends each argument it gets to a file, one a line.
class HelpTest : public MainFormTest {
protected:
  HelpTest() {
    ForceDirectories(tmp / "bin");
    ForceDirectories(tmp / "prog/Help");
    const char* path = std::getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (ToNativePath(tmp / "bin") + ":" + savedPath).c_str(), 1);
    const std::string opener = ToNativePath(tmp / "bin/xdg-open");
    WriteBytes(tmp / "bin/xdg-open",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + ToNativePath(tmp / "opened") + "'; done\n");
    ::chmod(opener.c_str(), 0755);
  }
  ~HelpTest() override { setenv("PATH", savedPath.c_str(), 1); }
  // What the opener was given since the last call.
  AnsiString Opened() {
    const AnsiString name = tmp / "opened";
    AnsiString text = FileExists(name) ? ReadFileBytes(name) : AnsiString();
    DeleteFile(name);
    return text;
  }
  // A document open, its editor focused: keys go where a user's would.
  HWND Editor() {
    if (!form->HasDocuments()) form->N7Click(form);
    guitest::RunUntilIdle();
    return CurrentEditor->Handle();
  }
  TMenuItem* HelpItem(const char* Caption) {
    TMenuItem* bar = form->MainMenu1->Items();
    TMenuItem* help = bar->Items(bar->Count() - 1);
    EXPECT_EQ(help->Caption(), Ru("Помощь"));
    for (int i = 0; i < help->Count(); ++i)
      if (help->Items(i)->Caption() == Ru(Caption)) return help->Items(i);
    ADD_FAILURE() << Caption;
    return nullptr;
  }
  std::string savedPath;
};

TEST_F(HelpTest, F1OpensTheHtmlHelpWhenNoCompiledHelpExistsAndTheCompiledOneWhenItDoes) {
  WriteBytes(tmp / "prog/Help/Help.html", "<html></html>");
  Make();
  guitest::Key(Editor(), VK_F1);
  guitest::RunUntilIdle();
  EXPECT_EQ(Opened(), tmp / "prog/Help/Help.html\n");

  WriteBytes(tmp / "prog/Help/Help.chm", "ITSF");
  guitest::Key(Editor(), VK_F1);
  guitest::RunUntilIdle();
  EXPECT_EQ(Opened(), tmp / "prog/Help/Help.chm\n");

  // Neither: said so, with the file's name; nothing opened.
  DeleteFile(tmp / "prog/Help/Help.chm");
  DeleteFile(tmp / "prog/Help/Help.html");
  guitest::ShownBox box;
  guitest::AnswerBox(VK_RETURN, &box);
  HelpItem("Справка Stelvane")->Click();
  EXPECT_NE(box.text.find(tmp / "prog/Help/Help.html"), AnsiString::npos) << box.text;
  EXPECT_EQ(Opened(), "");
}

TEST_F(HelpTest, CtrlF1WithoutAManualAsksItsPathSavesItAtOnceAndOpensItNextTime) {
  WriteBytes(tmp / "docs/php manual.html", "<html></html>");
  Make();
  // The help-path dialog in mode 0: its path chosen with the open dialog.
  guitest::ShownFileDialog shown;
  bool seenDialog = false;
  guitest::Key(Editor(), VK_F1, guitest::Ctrl);
  guitest::Then([&] {
    TFHelpDlg* d = OpenForm<TFHelpDlg>();
    ASSERT_NE(d, nullptr);
    seenDialog = true;
    EXPECT_EQ(d->Caption(), Ru("Справка"));
    EXPECT_EQ(d->Mode, 0);
    EXPECT_EQ(d->Edit->Text(), "");
    guitest::Click(d->Handle(), d->BtnOpen->Left() + 5, d->BtnOpen->Top() + 5);
    guitest::AnswerFileDialog(tmp / "docs/php manual.html", 2, &shown);
    guitest::Then([&, d] {
      EXPECT_EQ(d->Edit->Text(), tmp / "docs/php manual.html");
      guitest::Click(d->BtnOk->Handle(), 10, 10);
    });
  });
  guitest::RunUntilIdle();
  ASSERT_TRUE(seenDialog);
  EXPECT_EQ(shown.filters, (std::vector<AnsiString>{Ru("Файлы справок (*.chm;*.hlp)"), Ru("Все файлы (*.*)")}));
  EXPECT_FALSE(shown.placesBar);
  // In the settings file at once, and opened (not asked) the next time.
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Options", "PhpHelp", "?"), tmp / "docs/php manual.html");
  EXPECT_EQ(Options->PhpHelp, tmp / "docs/php manual.html");
  EXPECT_EQ(Opened(), "");
  guitest::Key(Editor(), VK_F1, guitest::Ctrl);
  guitest::RunUntilIdle();
  EXPECT_EQ(Opened(), tmp / "docs/php manual.html\n");
  EXPECT_EQ(OpenForm<TFHelpDlg>(), nullptr);

  // Ctrl+F2: mode 1 for the HTML reference; a typed path and Cancel keep
  // the settings as they were.
  guitest::Key(Editor(), VK_F2, guitest::Ctrl);
  guitest::Then([&] {
    TFHelpDlg* d = OpenForm<TFHelpDlg>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Mode, 1);
    guitest::Type(d->Edit->Handle(), "/nowhere.chm");
    guitest::Key(d->Edit->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(Options->HtmHelp, "");
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadString("Options", "HtmHelp", "?"), "");
}

TEST_F(HelpTest, TheTwoLinksAreTheProjectsOwnAddresses) {
  Make();
  HelpItem("Обратная связь")->Click();
  HelpItem("Проверка обновления")->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(Opened(), "mailto:feedback@vellumar.example\nhttps://vellumar.example/\n");
}

// ---------------------------------------------------------------------------
// Printing

// The text of a PDF file as pdftotext reads it (layout kept).
std::string PdfText(const AnsiString& Pdf) {
  const std::string out = ToNativePath(Pdf) + ".txt";
  const std::string command = "pdftotext -q -layout '" + ToNativePath(Pdf) + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return "(pdftotext failed)";
  return ReadFileBytes(FromNativePath(out));
}

int Occurrences(const std::string& Text, const std::string& Part) {
  int n = 0;
  for (auto p = Text.find(Part); p != std::string::npos; p = Text.find(Part, p + 1)) ++n;
  return n;
}

// A main window with a printer of the test's own (no job reaches a real
// printer) and a document of 40 numbered lines.
class PrintTest : public HelpTest {
protected:
  PrintTest() : previous_(SetPrinter(new TPrinter)) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "line number " + std::to_string(i) + "\r\n";
    WriteBytes(tmp / "docs/report.php", text);
  }
  ~PrintTest() override { delete SetPrinter(previous_); }
  void Open() {
    Make();
    ASSERT_TRUE(form->OpenDocument(tmp / "docs/report.php"));
    guitest::RunUntilIdle();
  }
  // Ctrl+P in the editor; Step runs in the dialog once it shows.
  void PrintDialog(std::function<void(TPrintDlg*)> Step) {
    bool seen = false;
    guitest::Key(CurrentEditor->Handle(), 'P', guitest::Ctrl);
    guitest::Then([&, Step] {
      TPrintDlg* d = OpenForm<TPrintDlg>();
      ASSERT_NE(d, nullptr);
      seen = true;
      Step(d);
    });
    guitest::RunUntilIdle();
    EXPECT_TRUE(seen);
    EXPECT_EQ(OpenForm<TPrintDlg>(), nullptr);
  }
  TPrinter* previous_;
};

TEST_F(PrintTest, AFreshSettingsFileGivesTheDefaultsAndCancelWritesTheSection) {
  Open();
  PrintDialog([](TPrintDlg* d) {
    EXPECT_EQ(d->Caption(), Ru("Печать"));
    EXPECT_EQ(d->SpinLeft->IntValue(), 5);
    EXPECT_EQ(d->SpinRight->IntValue(), 5);
    EXPECT_EQ(d->SpinTop->IntValue(), 15);
    EXPECT_EQ(d->SpinBottom->IntValue(), 15);
    EXPECT_EQ(d->SpinCount->IntValue(), 1);
    for (TCheckBox* c : {d->CHighlight, d->CColors, d->CLineNumbers, d->CSelected}) EXPECT_TRUE(c->Checked());
    EXPECT_EQ(d->CSelected->Caption(), Ru("Тоолько выделенное"));
    EXPECT_EQ(d->EditHeader->Text(), "report.php");
    // Changed by keys, then cancelled.
    guitest::Click(d->SpinLeft->Handle(), 5, 5);
    guitest::Key(d->SpinLeft->Handle(), VK_UP);
    guitest::Key(d->SpinLeft->Handle(), VK_UP);
    guitest::Click(d->CColors->Handle(), 6, 8);
    guitest::Click(d->BtnCancel->Handle(), 10, 10);
  });
  TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Print", "Left", 0), 7);
  EXPECT_EQ(ini.ReadInteger("Print", "Right", 0), 5);
  EXPECT_EQ(ini.ReadInteger("Print", "Top", 0), 15);
  EXPECT_EQ(ini.ReadInteger("Print", "Bottom", 0), 15);
  EXPECT_EQ(ini.ReadInteger("Print", "Count", 0), 1);
  EXPECT_EQ(ini.ReadString("Print", "cHighlight", ""), "1");
  EXPECT_EQ(ini.ReadString("Print", "cColors", ""), "0");
  EXPECT_EQ(ini.ReadString("Print", "cSelected", ""), "1");
  EXPECT_EQ(ini.ReadString("Print", "cLineNumbers", ""), "1");
  EXPECT_FALSE(FileExists(tmp / "docs/report.pdf"));

  // Read back the next time; values out of range are brought in.
  ini.WriteInteger("Print", "Count", -3);
  ini.WriteInteger("Print", "Top", 900);
  PrintDialog([](TPrintDlg* d) {
    EXPECT_EQ(d->SpinLeft->IntValue(), 7);
    EXPECT_FALSE(d->CColors->Checked());
    EXPECT_EQ(d->SpinCount->IntValue(), 1);
    guitest::Key(d->Handle(), VK_ESCAPE);
  });
}

// The number boxes take digits typed over a selection or after the old
// value was rubbed out, and keep what is typed within their range.
TEST_F(PrintTest, TheNumberBoxesTakeTypedDigits) {
  Open();
  PrintDialog([](TPrintDlg* d) {
    auto selectAllAndType = [](TUiSpinEdit* Spin, const char* Digits) {
      guitest::Click(Spin->Handle(), 5, 5);
      guitest::Key(Spin->Handle(), 'A', guitest::Ctrl);
      guitest::Type(Spin->Handle(), Digits);
    };
    auto rubOutAndType = [](TUiSpinEdit* Spin, const char* Digits) {
      guitest::Click(Spin->Handle(), 5, 5);
      guitest::Key(Spin->Handle(), VK_END);
      for (int i = 0; i < 3; ++i) guitest::Key(Spin->Handle(), VK_BACK);
      guitest::Type(Spin->Handle(), Digits);
    };
    selectAllAndType(d->SpinCount, "4");
    rubOutAndType(d->SpinLeft, "30");
    selectAllAndType(d->SpinRight, "12");
    rubOutAndType(d->SpinTop, "250");  // past the margins' 100
    selectAllAndType(d->SpinBottom, "0");
    guitest::Click(d->BtnCancel->Handle(), 10, 10);
  });
  TIniFile ini(SettingsFileName());
  EXPECT_EQ(ini.ReadInteger("Print", "Count", 0), 4);
  EXPECT_EQ(ini.ReadInteger("Print", "Left", 0), 30);
  EXPECT_EQ(ini.ReadInteger("Print", "Right", 0), 12);
  EXPECT_EQ(ini.ReadInteger("Print", "Top", 0), 100);
  EXPECT_EQ(ini.ReadInteger("Print", "Bottom", -1), 0);
}

TEST_F(PrintTest, WithNothingSelectedTheWholeDocumentPrintsThroughThePrinterSetUpsPdfFile) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  Open();
  // "Настройки печати": the PDF file chosen as where jobs go.
  const AnsiString pdf = tmp / "docs/report.pdf";
  guitest::ShownPrinterSetup setup;
  guitest::Key(CurrentEditor->Handle(), 'P', guitest::Ctrl | guitest::Shift);
  guitest::AnswerPrinterSetup(Printer()->Printers()->Count(), pdf, 0, false, &setup);
  guitest::RunUntilIdle();
  EXPECT_EQ(setup.caption, Ru("Настройка печати"));
  ASSERT_EQ(Printer()->OutputFileName(), pdf);

  // Two copies, a title of our own, "only the selection" left checked with
  // nothing selected.
  PrintDialog([](TPrintDlg* d) {
    EXPECT_TRUE(d->CSelected->Checked());
    guitest::Click(d->SpinCount->Handle(), 5, 5);
    guitest::Key(d->SpinCount->Handle(), VK_UP);
    guitest::Click(d->EditHeader->Handle(), 5, 5);
    guitest::Key(d->EditHeader->Handle(), VK_HOME);
    guitest::Key(d->EditHeader->Handle(), VK_END, guitest::Shift);
    guitest::Type(d->EditHeader->Handle(), Ru("Отчёт за год"));
    guitest::Click(d->BtnPrint->Handle(), 10, 10);
  });
  const std::string text = PdfText(pdf);
  // 40 lines fit one page: two copies are two pages, each with the whole
  // text, its line numbers, the title and the page.
  EXPECT_EQ(Occurrences(text, "\f"), 2) << text;
  EXPECT_EQ(Occurrences(text, "line number 1\n"), 2) << text;
  EXPECT_EQ(Occurrences(text, "40: line number 40"), 2) << text;
  EXPECT_EQ(Occurrences(text, " 1: line number 1"), 2) << text;
  EXPECT_EQ(Occurrences(text, "Отчёт за год"), 2) << text;
  EXPECT_EQ(Occurrences(text, "Страница 1 из 1"), 2) << text;
  EXPECT_EQ(TIniFile(SettingsFileName()).ReadInteger("Print", "Count", 0), 2);

  // With a selection (lines 3 to 5, by keys), only the selection prints.
  HWND ed = CurrentEditor->Handle();
  guitest::Key(ed, VK_HOME, guitest::Ctrl);
  guitest::Key(ed, VK_DOWN);
  guitest::Key(ed, VK_DOWN);
  for (int i = 0; i < 3; ++i) guitest::Key(ed, VK_DOWN, guitest::Shift);
  guitest::RunUntilIdle();
  ASSERT_TRUE(CurrentEditor->SelAvail());
  PrintDialog([](TPrintDlg* d) {
    EXPECT_EQ(d->SpinCount->IntValue(), 2);
    guitest::Click(d->SpinCount->Handle(), 5, 5);
    guitest::Key(d->SpinCount->Handle(), VK_DOWN);
    guitest::Click(d->BtnPrint->Handle(), 10, 10);
  });
  const std::string part = PdfText(pdf);
  EXPECT_EQ(Occurrences(part, "\f"), 1) << part;
  EXPECT_NE(part.find("3: line number 3"), std::string::npos) << part;
  EXPECT_NE(part.find("5: line number 5"), std::string::npos) << part;
  EXPECT_EQ(part.find("line number 6"), std::string::npos) << part;
  EXPECT_EQ(part.find("line number 2\n"), std::string::npos) << part;
}

TEST_F(PrintTest, WithoutAPrinterTheUserNamesThePdfFileForTheJob) {
  if (Printer()->Printers()->Count() > 0) GTEST_SKIP() << "this machine has a printer";
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  Open();
  // The file dialog cancelled: nothing printed, the dialog still there.
  PrintDialog([this](TPrintDlg* d) {
    auto shown = std::make_shared<guitest::ShownFileDialog>();
    guitest::Click(d->BtnPrint->Handle(), 10, 10);
    guitest::AnswerFileDialog("", 0, shown.get());
    guitest::Then([this, d, shown] {
      EXPECT_TRUE(shown->saving);
      EXPECT_EQ(shown->caption, Ru("Печать в файл PDF"));
      EXPECT_EQ(shown->fileName, "report.pdf");
      EXPECT_EQ(shown->folder, tmp / "docs");
      EXPECT_TRUE(d->Visible());
      // Named: printed there.
      guitest::Click(d->BtnPrint->Handle(), 10, 10);
      guitest::AnswerFileDialog(tmp / "docs/named");
    });
  });
  EXPECT_NE(PdfText(tmp / "docs/named.pdf").find("40: line number 40"), std::string::npos);
  // Asked again for the next job: the file was for that job only.
  EXPECT_EQ(Printer()->OutputFileName(), "");
}

TEST_F(PrintTest, AJobThatCannotBeWrittenIsReportedAndTheDialogStays) {
  Open();
  Printer()->SetOutputFileName(tmp / "missing/report.pdf");
  auto box = std::make_shared<guitest::ShownBox>();
  PrintDialog([this, box](TPrintDlg* d) {
    guitest::Click(d->BtnPrint->Handle(), 10, 10);
    guitest::AnswerBox(VK_RETURN, box.get());
    guitest::Then([this, d] {
      EXPECT_TRUE(d->Visible());
      // The next job, to a place that can be written, prints.
      Printer()->SetOutputFileName(tmp / "docs/again.pdf");
      guitest::Click(d->BtnPrint->Handle(), 10, 10);
    });
  });
  EXPECT_NE(box->text.find(Ru("Не удалось напечатать документ.")), AnsiString::npos) << box->text;
  EXPECT_NE(box->text.find("report.pdf"), AnsiString::npos) << box->text;
  EXPECT_FALSE(DirectoryExists(tmp / "missing"));
  EXPECT_TRUE(FileExists(tmp / "docs/again.pdf"));
}

// ---------------------------------------------------------------------------
// The About box

// Pixels within Tolerance of a colour in each channel (text is drawn
// smoothed, so its edges take in-between colours).
int CountNear(const guitest::Pixels& P, const TRect& R, COLORREF C, int Tolerance) {
  auto near = [&](COLORREF v, int shift) {
    return std::abs(static_cast<int>((v >> shift) & 0xFF) - static_cast<int>((C >> shift) & 0xFF)) <= Tolerance;
  };
  int n = 0;
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) {
      const COLORREF v = P.At(x, y);
      if (near(v, 0) && near(v, 8) && near(v, 16)) ++n;
    }
  return n;
}

class CountingSink : public TAEOutlineSink {
public:
  void Begin() override { ++runs; }
  void Outline(const std::vector<TPoint>&) override { ++outlines; }
  int runs = 0, outlines = 0;
};

TEST_F(HelpTest, TheAboutBoxShowsItsTextsAndLinksAndComesAndGoesWithTheScatterGather) {
  Make();
  // F12 is the item's key (the box is made as below and shown modally; the
  // keys of the menu are proven by the help items).
  EXPECT_EQ(HelpItem("О программе")->ShortCut(), VK_F12);

  auto dlg = std::make_unique<TAboutDlg>(form);
  CountingSink sink;
  dlg->AnimationEffect1->SetOutlineSink(&sink);
  dlg->AnimationEffect1->SetDelay(0);
  EXPECT_EQ(dlg->AnimationEffect1->EffectType(), TAnimationEffectType::etScatterGather);
  EXPECT_EQ(dlg->Label3->Caption(), "Version 0.9");
  EXPECT_EQ(dlg->Label3->TextStyle(), tsShadow);
  EXPECT_TRUE(dlg->Separator1->ShowGradient());
  EXPECT_EQ(dlg->Label4->Caption(), Ru("Адрес для ваших замечаний:"));
  EXPECT_EQ(dlg->Label5->Caption(), Ru("Информация и новые версии:"));
  TAboutDlg* d = dlg.get();
  guitest::Then([&, d] {
    EXPECT_EQ(sink.runs, 1);  // shown
    EXPECT_GT(sink.outlines, 0);
    TUiLabel* link = d->Label1;
    EXPECT_EQ(link->Cursor(), crHandPoint);
    EXPECT_EQ(link->Font()->Color(), TAboutDlg::LinkColor);
    // The shadowed label paints its shadow beside the text.
    guitest::RunUntilIdle();
    const guitest::Pixels shown = guitest::ClientPixels(d->Handle());
    const TRect version = d->Label3->BoundsRect();
    EXPECT_GT(CountNear(shown, version, static_cast<COLORREF>(ColorToRGB(clBtnShadow)), 16), 20);
    EXPECT_GT(CountNear(shown, version, RGB(0x28, 0x48, 0x98), 16), 20);
    // Navy; under the mouse underlined and pure blue; away navy again.
    const TRect r = link->BoundsRect();
    EXPECT_GT(CountNear(shown, r, RGB(0, 0, 0x80), 24), 10);
    EXPECT_EQ(CountNear(shown, r, RGB(0, 0, 255), 24), 0);
    guitest::MouseMove(d->Handle(), r.Left + 4, r.Top + 4);
    guitest::RunUntilIdle();
    EXPECT_EQ(link->Font()->Color(), TAboutDlg::HoverColor);
    EXPECT_TRUE(link->Font()->Style().Contains(TFontStyle::fsUnderline));
    EXPECT_GT(guitest::ClientPixels(d->Handle()).Count(r, RGB(0, 0, 255)), 10);
    guitest::MouseMove(d->Handle(), 2, d->ClientHeight() - 2);
    guitest::RunUntilIdle();
    EXPECT_EQ(link->Font()->Color(), TAboutDlg::LinkColor);
    EXPECT_FALSE(link->Font()->Style().Contains(TFontStyle::fsUnderline));
    const guitest::Pixels left = guitest::ClientPixels(d->Handle());
    EXPECT_EQ(CountNear(left, r, RGB(0, 0, 255), 24), 0);
    EXPECT_GT(CountNear(left, r, RGB(0, 0, 0x80), 24), 10);
    // Clicks open the links.
    guitest::Click(d->Handle(), r.Left + 4, r.Top + 4);
    const TRect r2 = d->Label2->BoundsRect();
    guitest::Click(d->Handle(), r2.Left + 4, r2.Top + 4);
    guitest::RunUntilIdle();
    EXPECT_EQ(Opened(), "mailto:feedback@vellumar.example\nhttps://vellumar.example/\n");
    guitest::Key(d->BtnOk->Handle(), VK_RETURN);
  });
  EXPECT_EQ(dlg->ShowModal(), mrOk);
  guitest::RunUntilIdle();
  EXPECT_EQ(sink.runs, 2);  // and hidden
  EXPECT_EQ(dlg->AnimationEffect1->CurrentEffect(), TAnimationEffectType::etScatterGather);
}

}  // namespace
