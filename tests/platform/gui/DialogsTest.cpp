// Message boxes and message dialogs: the texts, buttons, icons, default and
// Escape answers they show, read back from the shown box.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

class DialogsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void TearDown() override { guitest::RunUntilIdle(); }
};

std::vector<AnsiString> Names(std::initializer_list<const char*> utf8) {
  std::vector<AnsiString> v;
  for (const char* s : utf8) v.push_back(operator""_a(s, std::strlen(s)));
  return v;
}

struct BoxCase {
  UINT flags;
  std::vector<AnsiString> buttons;
  UINT icon;
  int escapeAnswer;  // 0: Escape does nothing
  int enterAnswer;
};

TEST_F(DialogsTest, MessageBoxesShowTheLayersButtonsAndAnswerWithTheWindowsNumbers) {
  const BoxCase cases[] = {
      {0x21, Names({"ОК", "Отмена"}), MB_ICONQUESTION, IDCANCEL, IDOK},
      {0x23, Names({"Да", "Нет", "Отмена"}), MB_ICONQUESTION, IDCANCEL, IDYES},
      {0x24, Names({"Да", "Нет"}), MB_ICONQUESTION, 0, IDYES},
      {0x30, Names({"ОК"}), MB_ICONWARNING, IDOK, IDOK},
      {0x40, Names({"ОК"}), MB_ICONINFORMATION, IDOK, IDOK},
      {0x124, Names({"Да", "Нет"}), MB_ICONQUESTION, 0, IDNO},
      {0x12, Names({"Прервать", "Повтор", "Пропустить"}), MB_ICONERROR, 0, IDABORT},
      {0x5, Names({"Повтор", "Отмена"}), 0, IDCANCEL, IDRETRY},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    guitest::ShownBox seen;
    guitest::AnswerBox(VK_RETURN, &seen);
    EXPECT_EQ(MessageBox(nullptr, "Text", "Vellumar 2007", c.flags), c.enterAnswer);
    EXPECT_EQ(seen.caption, "Vellumar 2007");
    EXPECT_EQ(seen.buttons, c.buttons);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.defaultButton, static_cast<int>((c.flags >> 8) & 0xF));
    if (c.escapeAnswer) {
      guitest::AnswerBox(VK_ESCAPE);
      EXPECT_EQ(MessageBox(nullptr, "Text", "Vellumar 2007", c.flags), c.escapeAnswer);
    } else {
      // Escape does nothing: the box waits for a button.
      guitest::AnswerBox(VK_ESCAPE, &seen);
      guitest::AnswerBox(VK_RETURN);
      EXPECT_EQ(MessageBox(nullptr, "Text", "Vellumar 2007", c.flags), c.enterAnswer);
      EXPECT_EQ(seen.escapeButton, -1);
    }
  }
}

// A box asked for while a window that stays on top is shown (a tool
// dialog warning about its input) comes above that window, not under it.
TEST_F(DialogsTest, AMessageBoxComesAboveAWindowThatStaysOnTop) {
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  MessageBox(nullptr, "Text", "Vellumar 2007", MB_OK);
  EXPECT_FALSE(seen.onTop);
  auto* tool = new TForm(nullptr);
  tool->SetFormStyle(fsStayOnTop);
  tool->SetBounds(100, 100, 300, 200);
  tool->Show();
  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_EQ(MessageBox(tool->Handle(), "Text", "Vellumar 2007", MB_OK | MB_ICONWARNING), IDOK);
  EXPECT_TRUE(seen.onTop);
  EXPECT_NE(GetWindowLong(tool->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  delete tool;
}

// A box belongs to the window it comes up over: the desktop keeps it above
// that window, a dialog of the main window rather than the main window.
TEST_F(DialogsTest, AMessageBoxBelongsToTheActiveWindowAndADialogToItsOwner) {
  auto* main = new TForm(nullptr);
  main->SetBounds(50, 50, 400, 300);
  main->Show();
  auto* dialog = new TForm(nullptr);
  dialog->SetBounds(100, 100, 200, 150);
  SetWindowLongPtr(dialog->Handle(), GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(main->Handle()));
  dialog->Show();
  guitest::RunUntilIdle();
  ASSERT_EQ(GetActiveWindow(), dialog->Handle());
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  MessageBox(nullptr, "Text", "Vellumar 2007", MB_OK);
  EXPECT_EQ(seen.owner, dialog->Handle());
  delete dialog;
  guitest::RunUntilIdle();
  SetActiveWindow(main->Handle());
  guitest::AnswerBox(VK_RETURN, &seen);
  MessageBox(nullptr, "Text", "Vellumar 2007", MB_OK);
  EXPECT_EQ(seen.owner, main->Handle());
  delete main;
}

// What a test leaves behind, a step scripted for a box that never came, a
// WM_QUIT, the application's loop ended by one, is gone before the next
// test of the program runs.
TEST_F(DialogsTest, WhatATestLeavesIsGoneBeforeTheNext) {
  guitest::AnswerBox(VK_RETURN);  // no box comes up
  PostQuitMessage(5);
  Application->HandleMessage();
  ASSERT_TRUE(Application->Terminated());
  PostQuitMessage(6);
  guitest::EndOfTest();
  EXPECT_FALSE(Application->Terminated());
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // Only this step answers the next box: Escape, not the Enter left over.
  guitest::AnswerBox(VK_ESCAPE);
  EXPECT_EQ(MessageBox(nullptr, "Text", "Vellumar 2007", MB_OKCANCEL), IDCANCEL);
}

TEST_F(DialogsTest, EveryKindOfLineBreakIsOneAndTrailingTabsShowNothing) {
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  MessageBox(nullptr, "CR\rLF\nCRLF\r\nLFCR\n\rtwo\r\n\r\nend\t\t", "t", MB_OK);
  EXPECT_EQ(seen.text, "CR\nLF\nCRLF\nLFCR\ntwo\n\nend");
  // Markup is plain text.
  guitest::AnswerBox(VK_RETURN, &seen);
  MessageBox(nullptr, "<b>bold</b> & <i>", "t", MB_OK);
  EXPECT_EQ(seen.text, "<b>bold</b> & <i>");
}

TEST_F(DialogsTest, AnUnbrokenTextWiderThanTheScreenIsWrappedAndTheBoxStaysOnScreen) {
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  AnsiString huge(3000, 'W');
  MessageBox(nullptr, huge, "t", MB_OK);
  EXPECT_EQ(seen.text, huge);  // nothing lost
  TRect screen = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  EXPECT_LE(seen.bounds.Width(), screen.Width());
  EXPECT_GT(seen.bounds.Width(), 0);
}

TEST_F(DialogsTest, ShowMessageIsTitledWithTheApplicationAndMessageDlgWithItsKind) {
  Application->SetTitle("Vellumar 2007");
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_ESCAPE, &seen);
  ShowMessage("Hello");
  EXPECT_EQ(seen.caption, "Vellumar 2007");
  EXPECT_EQ(seen.buttons, Names({"ОК"}));
  EXPECT_EQ(seen.icon, 0u);

  guitest::AnswerBox(VK_ESCAPE, &seen);
  EXPECT_EQ(MessageDlg("Save?", mtConfirmation, mbYesNoCancel), mrCancel);
  EXPECT_EQ(seen.caption, "Подтверждение"_a);
  EXPECT_EQ(seen.buttons, Names({"Да", "Нет", "Отмена"}));
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_EQ(seen.defaultButton, 0);

  guitest::AnswerBox(VK_ESCAPE, &seen);
  EXPECT_EQ(MessageDlg("Sure?", mtWarning, {mbYes, mbNo}), mrNo);  // no Cancel: Escape is No
  EXPECT_EQ(seen.caption, "Предупреждение"_a);

  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_EQ(MessageDlg("Failed", mtError, {mbOK}), mrOk);
  EXPECT_EQ(seen.caption, "Ошибка"_a);
  EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONERROR));

  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_EQ(MessageDlg("Info", mtInformation, mbAbortRetryIgnore), mrAbort);
  EXPECT_EQ(seen.caption, "Информация"_a);
  EXPECT_EQ(seen.buttons, Names({"Прервать", "Повтор", "Пропустить"}));

  guitest::AnswerBox(VK_RETURN, &seen);
  EXPECT_EQ(MessageDlg("Mine", mtCustom, {}), mrOk);  // no buttons asked: an OK button
  EXPECT_EQ(seen.caption, "Vellumar 2007");
  Application->SetTitle("");
}

}  // namespace
