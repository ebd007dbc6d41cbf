// The FTP browser against a real FTP server on 127.0.0.1: opened from the
// HTML toolbar, connected through the server combo, the folder commands by
// keys, clicks and the popup's handlers, the messages of refused input, the
// servers kept without passwords, and the window moving while it waits.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/FTPDlg.h"
#include "app/NoteForm.h"
#include "controls/UiPanel.h"
#include "controls/UiPrgres.h"
#include "controls/UiStatus.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestSupport.h"
#include "shell/UiShellList.h"
#include "tests/app/MainFormFixture.h"
#include "tests/platform/net/FtpTestServer.h"
#include "themes/Skin.h"
#include "themes/SkinExtItems.h"

namespace {

TEST(FtpServerAddress, TheComboTakesHostsPortsAndAddresses) {
  const struct {
    const char* text;
    const char* host;
    int port;
    const char* user;
    const char* password;
    bool hasPassword;
    const char* folder;
    const char* kept;
  } good[] = {
      {"example.org", "example.org", 21, "", "", false, "", "example.org"},
      {"  example.org:2121 ", "example.org", 2121, "", "", false, "", "example.org:2121"},
      {"ftp://u:p%40ss@h:99/a%20b/c", "h", 99, "u", "p@ss", true, "/a b/c", "ftp://u@h:99/a b/c"},
      {"FTP://u@h", "h", 21, "u", "", false, "", "ftp://u@h"},
      {"ftp://u:@h/", "h", 21, "u", "", true, "", "ftp://u@h"},
      {"ftp://h/pub", "h", 21, "", "", false, "/pub", "ftp://h/pub"},
      {"ftp://[::1]:2121/x", "::1", 2121, "", "", false, "/x", "ftp://[::1]:2121/x"},
      {"ftp://a@b:c@h", "h", 21, "a@b", "c", true, "", "ftp://a%40b@h"},
      // Escaped bytes are the server's: UTF-8 text, or bytes kept as they are.
      {"ftp://h/%E7%9B%AE", "h", 21, "", "", false, "/\x98" "0076EE", "ftp://h/\x98" "0076EE"},
      {"ftp://h/%CF%F0", "h", 21, "", "", false, "/\x98" "10FFCF\x98" "10FFF0", "ftp://h/%CF%F0"},
      {"ftp://%D0%BF@h/a%5Cb", "h", 21, "\xEF", "", false, "/a\x98" "00005Cb", "ftp://\xEF@h/a%5Cb"},
  };
  for (const auto& c : good) {
    TFtpServerAddress a;
    AnsiString error;
    ASSERT_TRUE(ParseFtpServer(c.text, a, error)) << c.text << ": " << error;
    EXPECT_EQ(a.Host, c.host) << c.text;
    EXPECT_EQ(a.Port, c.port) << c.text;
    EXPECT_EQ(a.User, c.user) << c.text;
    EXPECT_EQ(a.Password, c.password) << c.text;
    EXPECT_EQ(a.HasPassword, c.hasPassword) << c.text;
    EXPECT_EQ(a.Folder, c.folder) << c.text;
    EXPECT_EQ(FtpServerText(a), c.kept) << c.text;
  }
  const char* bad[] = {"", "   ", "http://h", "h:0", "h:65536", "h:x1", "h:", "ftp://:p@h", "ftp://u@",
                       "h/pub", "u@h", "a b", "ftp://h:21%", "ftp://h/%zz", "ftp://[::1"};
  for (const char* text : bad) {
    TFtpServerAddress a;
    AnsiString error;
    EXPECT_FALSE(ParseFtpServer(text, a, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// What the combo takes is kept as a text that reads back to the same
// server (the list is read from those texts at the next start): text that
// could not be read back, or that holds what cannot be sent, is refused.
TEST(FtpServerAddress, WhatIsKeptReadsBackAsItWas) {
  const char* refused[] = {"[[]", "ftp://[[]", "a]b", "ftp://[a]b]", "ftp://h/%00", "ftp://h/a%00b",
                           "ftp://u%00@h", "ftp://u:p%0A@h", "ftp://u:p%00@h", "ftp://h/%0D"};
  for (const char* text : refused) {
    TFtpServerAddress a;
    AnsiString error;
    EXPECT_FALSE(ParseFtpServer(text, a, error)) << text << " kept as " << FtpServerText(a);
  }
  const char* pieces[] = {"ftp://", "h",  "[", "]",   ":",   "21", "@", "/",    "%20", "%00", "%25", " ",
                          "u",      "\xCF", "%", "::1", "%2F", "#",  "?", "%5B", "%40", "x:y", "%3A",
                          "\x98" "0076EE", "%E7%9B%AE", "%CF%F0", "\x98" "00005C"};
  std::mt19937 rng(64);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    AnsiString text;
    const int count = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < count; ++i) text += pieces[rng() % std::size(pieces)];
    TFtpServerAddress a, b;
    AnsiString error;
    if (!ParseFtpServer(text, a, error)) continue;
    ++accepted;
    const AnsiString kept = FtpServerText(a);
    ASSERT_EQ(kept.find('\0'), AnsiString::npos) << text;
    ASSERT_EQ(Trim(kept), kept) << text;
    ASSERT_TRUE(ParseFtpServer(kept, b, error)) << text << " kept as " << kept << ": " << AnsiToUtf8(error);
    ASSERT_EQ(b.Host, a.Host) << text << " kept as " << kept;
    ASSERT_EQ(b.Port, a.Port) << text << " kept as " << kept;
    ASSERT_EQ(b.User, a.User) << text << " kept as " << kept;
    ASSERT_EQ(b.Folder, a.Folder) << text << " kept as " << kept;
    ASSERT_EQ(FtpServerText(b), kept) << text;
  }
  EXPECT_GT(accepted, 200);
}

class FtpDlgTest : public MainFormTest {
protected:
  FtpDlgTest() {
    Make();
    server.MakeFolder("docs/sub");
    server.MakeFile("docs/a b.txt", "12345");
    server.MakeFile("docs/#hash");
    server.MakeFile("docs/" + std::string("\xD0\xAF.txt"));  // "Я.txt"
  }
  ~FtpDlgTest() override {
    if (FTPDlg) FTPDlg->Close();
    guitest::RunUntilIdle();
  }
  // The browser from the HTML toolbar's first item.
  TFTPDlg* OpenDialog() {
    form->HtmlToolbar->Items()->Items(0)->Click();
    guitest::RunUntilIdle();
    return FTPDlg;
  }
  AnsiString Url(const char* rest = "", const char* credentials = "user:secret@") const {
    return "ftp://" + AnsiString(credentials) + "127.0.0.1:" + IntToStr(server.Port()) + rest;
  }
  void ConnectTo(TFTPDlg* d, const AnsiString& text) {
    d->ServerCombo->SetText(AnsiToWide(text));
    d->SkinItem4->Click();
    guitest::RunUntilIdle();
  }
  std::vector<AnsiString> Names(TFTPDlg* d) {
    std::vector<AnsiString> v;
    for (int i = 0; i < d->FtpList->Items()->Count(); ++i) v.push_back(d->FtpList->Items()->Item(i)->Caption());
    return v;
  }
  TListItem* Find(TFTPDlg* d, const AnsiString& name) {
    for (int i = 0; i < d->FtpList->Items()->Count(); ++i)
      if (d->FtpList->Items()->Item(i)->Caption() == name) return d->FtpList->Items()->Item(i);
    return nullptr;
  }
  // Selects an entry with a click on it.
  void Pick(TFTPDlg* d, const AnsiString& name) {
    TListItem* it = Find(d, name);
    ASSERT_NE(it, nullptr) << name;
    const TRect r = it->DisplayRect(TDisplayCode::drLabel);
    guitest::Click(d->FtpList->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2);
    guitest::RunUntilIdle();
    ASSERT_EQ(d->FtpList->Selected(), Find(d, name));
  }
  void Press(TFTPDlg* d, Word vk) {
    guitest::Key(d->FtpList->Handle(), vk);
    guitest::RunUntilIdle();
  }
  std::string SettingsText() {
    std::ifstream in(ToNativePath(SettingsFileName()), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  FtpTestServer server;
};

TEST_F(FtpDlgTest, BrowsesAFolderWithItsCommandsOnOneConnectionAndSaysGoodbyeOnClose) {
  TFTPDlg* d = OpenDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Caption(), Ru("Ftp Клиент"));
  EXPECT_EQ(d->FormStyle(), TFormStyle::fsStayOnTop);
  EXPECT_EQ(d->StatusPanel2->BarStyle(), bsLED);
  EXPECT_TRUE(d->PopupMenu1->OwnerDraw());  // the flat menu's drawing
  EXPECT_EQ(d->ActiveControl(), static_cast<TWinControl*>(d->ShellList));
  EXPECT_EQ(OpenDialog(), d);  // one browser
  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr) << AnsiToUtf8(d->StatusPanel1->Caption());
  EXPECT_EQ(d->RemoteFolder(), "/docs");
  EXPECT_EQ(d->StatusPanel3->Caption(), "/docs");
  EXPECT_EQ(Names(d), (std::vector<AnsiString>{"..", "sub", "#hash", "a b.txt", Ru("Я.txt")}));
  EXPECT_EQ(Find(d, "a b.txt")->SubItems()->Strings(0), "5");
  // Kept for next time, without the password.
  EXPECT_EQ(d->Servers(), (std::vector<AnsiString>{Url("/docs", "user@")}));
  EXPECT_EQ(SettingsText().find("secret"), std::string::npos);

  // Into a folder with a double click, and up again with Backspace.
  TListItem* sub = Find(d, "sub");
  const TRect r = sub->DisplayRect(TDisplayCode::drLabel);
  guitest::DoubleClick(d->FtpList->Handle(), r.Left + 4, (r.Top + r.Bottom) / 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(d->RemoteFolder(), "/docs/sub");
  EXPECT_EQ(Names(d), (std::vector<AnsiString>{".."}));
  Press(d, VK_BACK);
  EXPECT_EQ(d->RemoteFolder(), "/docs");
  ASSERT_NE(d->FtpList->Selected(), nullptr);
  EXPECT_EQ(d->FtpList->Selected()->Caption(), "sub");

  // "Создать папку" makes "new"; F2 renames it in place.
  d->ItemCreateDirClick();
  guitest::RunUntilIdle();
  EXPECT_TRUE(server.Exists("docs/new"));
  ASSERT_NE(d->FtpList->Selected(), nullptr);
  EXPECT_EQ(d->FtpList->Selected()->Caption(), "new");
  Press(d, VK_F2);
  ASSERT_TRUE(d->FtpList->IsEditing());
  guitest::Type(d->FtpList->EditHandle(), "old");
  guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
  guitest::RunUntilIdle();
  EXPECT_FALSE(server.Exists("docs/new"));
  EXPECT_TRUE(server.Exists("docs/old"));
  ASSERT_NE(d->FtpList->Selected(), nullptr);
  EXPECT_EQ(d->FtpList->Selected()->Caption(), "old");

  // Delete asks first: No keeps it, Yes deletes it.
  guitest::ShownBox seen;
  guitest::Key(d->FtpList->Handle(), VK_DELETE);
  guitest::ClickBoxButton(1, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Ru("Удалить папку «old» с сервера?"));
  EXPECT_TRUE(server.Exists("docs/old"));
  Pick(d, "a b.txt");
  guitest::Key(d->FtpList->Handle(), VK_DELETE);
  guitest::ClickBoxButton(0, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Ru("Удалить файл «a b.txt» с сервера?"));
  EXPECT_FALSE(server.Exists("docs/a b.txt"));
  EXPECT_EQ(Find(d, "a b.txt"), nullptr);

  // Refresh shows what changed meanwhile.
  server.MakeFile("docs/later.php");
  Press(d, VK_F5);
  EXPECT_NE(Find(d, "later.php"), nullptr);

  EXPECT_EQ(server.Count("CONNECT"), 1) << server.Log();
  EXPECT_EQ(server.Count("QUIT"), 0);
  d->Close();
  guitest::RunUntilIdle();
  EXPECT_EQ(FTPDlg, nullptr);
  EXPECT_TRUE(server.WaitFor("QUIT")) << server.Log();
}

TEST_F(FtpDlgTest, ConnectingAgainClosesTheOldConnectionFirstAndCommandsWithoutOneDoNothing) {
  TFTPDlg* d = OpenDialog();
  // Nothing to do yet: no connection.
  d->ItemOpenClick();
  d->ItemRenameClick();
  d->ItemDeleteClick();
  d->ItemCreateDirClick();
  d->ItemRefreshClick();
  guitest::RunUntilIdle();
  EXPECT_EQ(d->FtpList->Items()->Count(), 0);
  EXPECT_FALSE(d->ItemDelete->Enabled());
  ConnectTo(d, Url());
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(d->RemoteFolder(), "/");
  // Nothing selected: rename and delete do nothing.
  d->FtpList->SetSelected(nullptr);
  d->ItemDeleteClick();
  d->ItemRenameClick();
  EXPECT_TRUE(server.Exists("docs"));
  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_TRUE(server.WaitFor("QUIT")) << server.Log();
  EXPECT_EQ(server.Count("CONNECT"), 2);
  EXPECT_EQ(d->RemoteFolder(), "/docs");
  // The main window going takes the browser with it, and its connection.
  form->FormClose();
  delete form;
  form = nullptr;
  EXPECT_EQ(FTPDlg, nullptr);
  EXPECT_TRUE(server.WaitFor("QUIT", 2)) << server.Log();
}

TEST_F(FtpDlgTest, RefusedInputGivesClearMessagesAndTheConnectionStaysUsable) {
  TFTPDlg* d = OpenDialog();
  guitest::ShownBox seen;
  // A port nobody listens on (the server's, once it is gone, is not known:
  // port 1 refuses on the loopback interface).
  guitest::AnswerBox(VK_RETURN, &seen);
  ConnectTo(d, "127.0.0.1:1");
  EXPECT_EQ(seen.text, Ru("Хост \"127.0.0.1\" не доступен"));
  EXPECT_EQ(d->Connection, nullptr);
  EXPECT_EQ(d->Session, nullptr);
  guitest::AnswerBox(VK_RETURN, &seen);
  ConnectTo(d, Url("", "user:wrong@"));
  EXPECT_EQ(seen.text, Ru("Сервер \"127.0.0.1\" не принял имя пользователя или пароль"));
  EXPECT_EQ(d->Connection, nullptr);
  // The refused password is gone from the box too.
  EXPECT_EQ(WideToAnsi(d->ServerCombo->Text()), Url("", "user@"));
  guitest::AnswerBox(VK_RETURN, &seen);
  ConnectTo(d, "ftp://127.0.0.1:99999");
  EXPECT_EQ(seen.text, Ru("Порт должен быть числом от 1 до 65535"));
  // Nothing of it is kept.
  EXPECT_TRUE(d->Servers().empty());

  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr);
  server.MakeFile("docs/sub/inside.txt");
  // A folder with something in it stays, and says why.
  Pick(d, "sub");
  guitest::Key(d->FtpList->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_RETURN);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text.substr(0, seen.text.find('\n')), Ru("Не удалось удалить папку «sub»:"));
  EXPECT_NE(seen.text.find("550"), AnsiString::npos) << seen.text;
  EXPECT_TRUE(server.Exists("docs/sub/inside.txt"));
  // A rename onto a name that is taken replaces nothing.
  Pick(d, "#hash");
  Press(d, VK_F2);
  ASSERT_TRUE(d->FtpList->IsEditing());
  guitest::Type(d->FtpList->EditHandle(), "sub");
  guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_NE(seen.text.find(Ru("Не удалось переименовать «#hash»")), AnsiString::npos) << seen.text;
  EXPECT_TRUE(server.Exists("docs/#hash"));
  EXPECT_NE(Find(d, "#hash"), nullptr);
  // A name with a slash is refused before the server is asked.
  Pick(d, "#hash");
  Press(d, VK_F2);
  guitest::Type(d->FtpList->EditHandle(), "a/b");
  guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_NE(seen.text.find(Ru("недопустимо")), AnsiString::npos) << seen.text;
  // Still connected, on the same connection.
  Press(d, VK_F5);
  EXPECT_NE(Find(d, "sub"), nullptr);
  EXPECT_EQ(server.Count("CONNECT"), 2) << server.Log();  // the refused login, then this one
}

TEST_F(FtpDlgTest, APasswordIsAskedWhenTheAddressHasNoneAndNeverKept) {
  TFTPDlg* d = OpenDialog();
  // Enter in the combo connects, and leaves the server there without the
  // password typed with it.
  WideString typed = AnsiToWide(Url());
  bool accept = false;
  d->ServerCombo->OnAcceptText(d->ServerCombo, typed, accept);
  guitest::RunUntilIdle();
  EXPECT_TRUE(accept);
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(WideToAnsi(typed), Url("", "user@"));
  EXPECT_EQ(WideToAnsi(d->ServerCombo->Text()), Url("", "user@"));
  guitest::Then([] {
    guitest::Type(GetFocus(), "secret");
    guitest::Key(GetFocus(), VK_RETURN);
  });
  ConnectTo(d, Url("", "user@"));
  ASSERT_NE(d->Connection, nullptr) << AnsiToUtf8(d->StatusPanel1->Caption());
  EXPECT_EQ(d->Servers(), (std::vector<AnsiString>{Url("", "user@")}));
  EXPECT_EQ(SettingsText().find("secret"), std::string::npos);
  d->Close();
  guitest::RunUntilIdle();
  // Opened anew, the list offers the server again; declining the password
  // connects nothing.
  d = OpenDialog();
  EXPECT_EQ(d->Servers(), (std::vector<AnsiString>{Url("", "user@")}));
  EXPECT_EQ(WideToAnsi(d->ServerCombo->Text()), Url("", "user@"));
  guitest::Then([] { guitest::Key(GetFocus(), VK_ESCAPE); });
  d->SkinItem4->Click();
  guitest::RunUntilIdle();
  EXPECT_EQ(d->Connection, nullptr);
}

// A server's own listing, however odd: the window lives on, names keep
// their leading blanks and the command reaches that very file, a name in
// 1251 reads as text in the list and in the question, and the dates of
// both plain styles are shown.
TEST_F(FtpDlgTest, AnOddListingIsShownAsTheServerMeansIt) {
  const std::string priv = "\xCF\xF0\xE8\xE2\xE5\xF2.txt";  // "Привет.txt" in 1251
  server.MakeFolder("odd");
  server.MakeFile("odd/listing-here",
                  "01-31-24  12:00PM  99999999999999999999 big.txt\r\n"
                  "01-31-24  01:05PM                 1234 " + priv + "\r\n"
                  "-rw-r--r--    1 user     group           3 Dec 99999999999 12:00 day.txt\r\n"
                  "-rw-r--r--    1 user     group           5 Feb 29  2024  leading space.php\r\n"
                  "-rw-r--r--    1 user     group           7 Feb 29  2024 leading space.php\r\n");
  server.MakeFile("odd/ leading space.php");
  server.MakeFile("odd/leading space.php");
  server.MakeFile("odd/" + priv);
  const char* tz = std::getenv("TZ");
  const std::optional<std::string> savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
  ::setenv("TZ", "MSK-3", 1);
  ::tzset();
  ScopeGuard restoreTz([&savedTz] {
    if (savedTz)
      ::setenv("TZ", savedTz->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  });
  TFTPDlg* d = OpenDialog();
  ConnectTo(d, Url("/odd"));
  ASSERT_NE(d->Connection, nullptr) << AnsiToUtf8(d->StatusPanel1->Caption());
  const AnsiString shown = Ru("Привет.txt");
  for (const AnsiString& name : {AnsiString("big.txt"), AnsiString("day.txt"), AnsiString(" leading space.php"),
                                 AnsiString("leading space.php"), shown})
    EXPECT_NE(Find(d, name), nullptr) << AnsiToUtf8(name);
  // The dates as the list shows them: the server's times are UTC, shown
  // here three hours east of it.
  EXPECT_EQ(Find(d, shown)->SubItems()->Strings(1), "31.01.2024 16:05");
  EXPECT_EQ(Find(d, shown)->SubItems()->Strings(0), "1 234");
  EXPECT_EQ(Find(d, " leading space.php")->SubItems()->Strings(1), "29.02.2024 03:00");
  EXPECT_EQ(Find(d, "day.txt")->SubItems()->Strings(1), "");

  // Delete asks about the name as shown and deletes the file the server
  // named.
  const struct {
    AnsiString shown;
    std::string file;
  } deleted[] = {{" leading space.php", " leading space.php"}, {shown, priv}};
  for (const auto& c : deleted) {
    guitest::ShownBox seen;
    Pick(d, c.shown);
    guitest::Key(d->FtpList->Handle(), VK_DELETE);
    guitest::ClickBoxButton(0, &seen);
    guitest::RunUntilIdle();
    EXPECT_EQ(seen.text, Ru("Удалить файл «") + c.shown + Ru("» с сервера?"));
    EXPECT_FALSE(server.Exists("odd/" + c.file)) << c.file;
  }
  EXPECT_TRUE(server.Exists("odd/leading space.php"));
}

// A rename keeps the bytes of what the edit left alone, on a server that
// keeps 1251 names as they are too; what is typed is written as the other
// names of the folder are.
TEST_F(FtpDlgTest, ARenameKeepsTheServersBytesOfWhatWasNotEdited) {
  const std::string privet = "\xEF\xF0\xE8\xE2\xE5\xF2";  // "привет" in 1251
  server.MakeFolder("cp");
  server.MakeFile("cp/privet_" + privet + ".php");
  server.MakeFile("cp/" + privet + ".txt");
  server.MakeFile("cp/plain.txt");
  server.MakeFile("docs/\xE7\x9B\xAE.txt");  // "目.txt"
  const struct {
    const char* folder;
    AnsiString shown;  // the entry as the list shows it
    int left;          // the caret, from the end, where Typed goes
    AnsiString typed;
    std::string renamed;  // the server's new name
  } cases[] = {
      {"/cp", Ru("privet_привет.php"), 4, "2", "cp/privet_" + privet + "2.php"},
      {"/cp", Ru("привет.txt"), 4, Ru("ик"), "cp/" + privet + "\xE8\xEA.txt"},
      {"/cp", "plain.txt", 4, Ru("ё"), "cp/plain\xB8.txt"},
      {"/docs", Ru("Я.txt"), 4, Ru("ю"), "docs/\xD0\xAF\xD1\x8E.txt"},
      {"/docs", FromNativePath("\xE7\x9B\xAE.txt"), 4, "2", "docs/\xE7\x9B\xAE" "2.txt"},
  };
  TFTPDlg* d = OpenDialog();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renamed);
    ConnectTo(d, Url(c.folder));
    ASSERT_NE(d->Connection, nullptr);
    Pick(d, c.shown);
    Press(d, VK_F2);
    ASSERT_TRUE(d->FtpList->IsEditing());
    guitest::Key(d->FtpList->EditHandle(), VK_END);
    for (int i = 0; i < c.left; ++i) guitest::Key(d->FtpList->EditHandle(), VK_LEFT);
    guitest::Type(d->FtpList->EditHandle(), c.typed);
    guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
    guitest::RunUntilIdle();
    EXPECT_TRUE(server.Exists(c.renamed)) << AnsiToUtf8(d->StatusPanel1->Caption());
    // The renamed entry is the one selected.
    ASSERT_NE(d->FtpList->Selected(), nullptr);
    EXPECT_EQ(d->FtpList->Selected()->Caption(), c.shown.substr(0, c.shown.size() - c.left) + c.typed +
                                                      c.shown.substr(c.shown.size() - c.left));
  }
}

// The rename box is a names edit: a character outside 1251 shows as itself
// and is one to the keys, and what is not edited keeps the server's bytes;
// a character of the range the escapes keep for raw bytes is written as its
// UTF-8, never as the byte it would escape.
TEST_F(FtpDlgTest, TheRenameBoxEditsANameByItsCharacters) {
  const std::string mulu = "\xE7\x9B\xAE\xE5\xBD\x95";  // "目录"
  server.MakeFolder("docs/" + mulu);
  const struct {
    AnsiString shown;
    std::function<void(HWND)> edit;
    std::string renamed;
  } cases[] = {
      {FromNativePath(mulu), [](HWND e) { guitest::Key(e, VK_BACK); }, "docs/\xE7\x9B\xAE"},
      {"a b.txt", [](HWND e) {
         for (int i = 0; i < 4; ++i) guitest::Key(e, VK_LEFT);
         guitest::UnicodeKey(e, u"\U0010FF41");
       }, "docs/a b\xF4\x8F\xBD\x81.txt"},
  };
  TFTPDlg* d = OpenDialog();
  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.renamed);
    Pick(d, c.shown);
    Press(d, VK_F2);
    ASSERT_TRUE(d->FtpList->IsEditing());
    guitest::Key(d->FtpList->EditHandle(), VK_END);
    c.edit(d->FtpList->EditHandle());
    guitest::RunUntilIdle();
    guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
    guitest::RunUntilIdle();
    EXPECT_TRUE(server.Exists(c.renamed)) << AnsiToUtf8(d->StatusPanel1->Caption());
    EXPECT_EQ(Find(d, c.shown), nullptr);
  }
  EXPECT_EQ(server.Count("RNFR"), 2) << server.Log();
}

// A name a command cannot carry whole (a NUL or a CR inside) shows whole,
// and every command on it is refused with nothing sent, so that none
// reaches the file its start names; "." and ".." a server lists are no rows.
TEST_F(FtpDlgTest, ANameNoCommandCarriesIsShownWholeAndRefused) {
  server.MakeFile("mlsd-here", "type=pdir; ..\r\ntype=dir; ..\r\ntype=dir; .\r\ntype=dir; odd\r\n");
  const char listing[] = "type=dir; ..\r\n"
                         "type=dir; .\r\n"
                         "type=file;size=1;modify=20240101120000; keep\r\n"
                         "type=file;size=1;modify=20240101120000; keep\0evil.txt\r\n"
                         "type=dir; keep\revil\r\n";
  server.MakeFolder("odd");
  server.MakeFile("odd/mlsd-here", std::string(listing, sizeof listing - 1));
  server.MakeFile("odd/keep");
  TFTPDlg* d = OpenDialog();
  ConnectTo(d, Url());
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(Names(d), std::vector<AnsiString>{"odd"});
  Pick(d, "odd");
  Press(d, VK_RETURN);
  ASSERT_EQ(d->RemoteFolder(), "/odd");
  const AnsiString nul = "keep" + WideToName(u"\u2400") + "evil.txt", cr = "keep" + WideToName(u"\u240D") + "evil";
  EXPECT_EQ(Names(d), (std::vector<AnsiString>{"..", cr, "keep", nul}));

  const AnsiString refused = Ru("недопустимое имя");
  // A box's text as the test reads it: 1251, with "?" for what it cannot hold.
  const auto boxed = [](const AnsiString& s) { return WideToAnsi(NameToWide(s)); };
  guitest::ShownBox question, error;
  Pick(d, nul);
  guitest::Key(d->FtpList->Handle(), VK_DELETE);
  guitest::AnswerBox(VK_RETURN, &question);
  guitest::AnswerBox(VK_RETURN, &error);
  guitest::RunUntilIdle();
  EXPECT_EQ(question.text, boxed(Ru("Удалить файл «") + nul + Ru("» с сервера?")));
  EXPECT_EQ(error.text, boxed(Ru("Не удалось удалить файл «") + nul + Ru("»:\n") + refused));

  Pick(d, nul);
  Press(d, VK_F2);
  ASSERT_TRUE(d->FtpList->IsEditing());
  guitest::Key(d->FtpList->EditHandle(), VK_END);
  guitest::Type(d->FtpList->EditHandle(), "2");
  guitest::Key(d->FtpList->EditHandle(), VK_RETURN);
  error = {};
  guitest::AnswerBox(VK_RETURN, &error);
  guitest::RunUntilIdle();
  EXPECT_EQ(error.text, boxed(Ru("Не удалось переименовать «") + nul + Ru("»:\n") + refused));

  Pick(d, cr);
  guitest::Key(d->FtpList->Handle(), VK_RETURN);
  error = {};
  guitest::AnswerBox(VK_RETURN, &error);
  guitest::RunUntilIdle();
  EXPECT_EQ(error.text, boxed(Ru("Не удалось открыть папку «") + cr + Ru("»:\n") + refused));
  EXPECT_EQ(d->RemoteFolder(), "/odd");

  EXPECT_TRUE(server.Exists("odd/keep"));
  for (const char* sent : {"DELE", "RMD", "RNFR"}) EXPECT_EQ(server.Count(sent), 0) << sent;
}

// A folder outside 1251 in the address is the server's folder: entered,
// shown in the status bar as a whole, and kept with the server; a folder
// that cannot be opened is not kept.
TEST_F(FtpDlgTest, AFolderOutside1251InTheAddressIsTheServersFolder) {
  const std::string folder = "\xE7\x9B\xAE\xE5\xBD\x95";  // "目录"
  server.MakeFolder(folder + "/abc/sub");
  const AnsiString named = FromNativePath("/" + folder);
  TFTPDlg* d = OpenDialog();
  const auto enter = [&](const WideString& Folder) {
    WideString typed = AnsiToWide(Url()) + Folder;
    bool accept = false;
    d->ServerCombo->OnAcceptText(d->ServerCombo, typed, accept);
    guitest::RunUntilIdle();
    return typed;
  };
  guitest::ShownBox unexpected;
  guitest::AnswerBox(VK_RETURN, &unexpected);
  const WideString kept = enter(u"/目录/abc");
  EXPECT_EQ(unexpected.text, "");
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(d->RemoteFolder(), named + "/abc");
  EXPECT_TRUE(kept == AnsiToWide(Url("", "user@")) + u"/目录/abc");
  EXPECT_EQ(d->Servers(), (std::vector<AnsiString>{Url("", "user@") + named + "/abc"}));
  // The status bar, changed as the folder changes, shows what a whole paint
  // of it shows.
  const auto statusPainted = [&] {
    guitest::RunUntilIdle();
    const auto changed = guitest::ClientPixels(d->StatusBar->Handle());
    d->StatusBar->Invalidate();
    d->StatusPanel3->Invalidate();
    guitest::RunUntilIdle();
    return changed.rgb == guitest::ClientPixels(d->StatusBar->Handle()).rgb;
  };
  EXPECT_EQ(d->StatusPanel3->Caption(), named + "/abc");
  EXPECT_TRUE(statusPainted());
  Pick(d, "..");
  Press(d, VK_RETURN);
  EXPECT_EQ(d->StatusPanel3->Caption(), named);
  EXPECT_TRUE(statusPainted());
  Pick(d, "abc");
  Press(d, VK_RETURN);
  EXPECT_EQ(d->StatusPanel3->Caption(), named + "/abc");
  EXPECT_TRUE(statusPainted());

  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  enter(u"/目录/missing");
  EXPECT_EQ(seen.text.substr(0, seen.text.find(Ru("«"))), Ru("Не удалось открыть папку "));
  EXPECT_EQ(d->Servers(), (std::vector<AnsiString>{Url("", "user@"), Url("", "user@") + named + "/abc"}));
}

// The address typed into the box, a folder outside 1251 and all, reaches the
// server as typed, and the box shows the folder.
TEST_F(FtpDlgTest, AFolderOutside1251TypedIntoTheBoxIsTheServersFolder) {
  const std::string folder = "\xE7\x9B\xAE\xE5\xBD\x95";  // "目录"
  server.MakeFolder(folder + "/abc");
  TFTPDlg* d = OpenDialog();
  TBarItemViewer* v = d->Toolbar->View()->Find(d->ServerCombo);
  ASSERT_NE(v, nullptr);
  const TPoint box{(v->BoundsRect.Left + v->BoundsRect.Right) / 2, (v->BoundsRect.Top + v->BoundsRect.Bottom) / 2};
  guitest::ShownBox unexpected;
  guitest::MouseMove(d->Toolbar->Handle(), box.X, box.Y);
  guitest::Click(d->Toolbar->Handle(), box.X, box.Y);
  guitest::Then([&] {
    ASSERT_NE(d->ServerCombo->EditingViewer(), nullptr);
    guitest::Key(GetFocus(), 'A', guitest::Ctrl);
    guitest::Type(GetFocus(), Url("/"));
    for (const char16_t* c : {u"\u76EE", u"\u5F55"}) guitest::UnicodeKey(GetFocus(), c);
    guitest::Type(GetFocus(), "/abc");
    guitest::Key(GetFocus(), VK_RETURN);
    guitest::AnswerBox(VK_RETURN, &unexpected);
  });
  for (int i = 0; i < 100 && (d->Busy() || !d->Connection); ++i) guitest::RunFor(50);
  EXPECT_EQ(unexpected.text, "");
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(d->RemoteFolder(), FromNativePath("/" + folder) + "/abc");
  EXPECT_TRUE(d->ServerCombo->Text() == AnsiToWide(Url("", "user@")) + u"/\u76EE\u5F55/abc");
}

// Closing the window while the server keeps a listing unanswered abandons
// the listing: the window goes at once, with nothing more to answer.
TEST_F(FtpDlgTest, ClosingWhileTheServerDoesNotAnswerClosesAtOnce) {
  server.MakeFolder("docs/stall");
  server.MakeFile("docs/stall/stall-here");
  TFTPDlg* d = OpenDialog();
  d->ReceiveTimeout = 60000;
  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr);
  Pick(d, "stall");
  bool waited = false;
  std::chrono::steady_clock::time_point closedAt;
  guitest::Key(d->FtpList->Handle(), VK_RETURN);
  // Once the folder is entered and its listing waited for: the window is
  // closed.
  std::function<void()> closeWhenListing = [&] {
    if (d->StatusPanel1->Caption() != Ru("Чтение папки...")) {
      guitest::Then(closeWhenListing);
      return;
    }
    waited = d->Busy();
    closedAt = std::chrono::steady_clock::now();
    d->Close();
  };
  guitest::Then(closeWhenListing);
  // The loop that waits for the listing runs inside this one: the window
  // goes when that wait ends, long before the server's time-out.
  for (int i = 0; i < 100 && FTPDlg; ++i) guitest::RunFor(100);
  EXPECT_TRUE(waited);
  EXPECT_EQ(FTPDlg, nullptr);
  EXPECT_LT(std::chrono::steady_clock::now() - closedAt, std::chrono::seconds(20));
}

// A connect to a server that takes the connection and never says a word
// is abandoned at once by closing the window, by "Отключить" (offered
// meanwhile) and by the program ending, with nothing to answer.
TEST_F(FtpDlgTest, AConnectToAServerThatNeverAnswersEndsAtOnceWhenAbandoned) {
  SilentFtpServer quiet;
  const AnsiString silent = "127.0.0.1:" + IntToStr(quiet.Port());
  enum class TAbandon { CloseWindow, Disconnect, EndProgram };
  for (const TAbandon how : {TAbandon::CloseWindow, TAbandon::Disconnect, TAbandon::EndProgram}) {
    SCOPED_TRACE(static_cast<int>(how));
    TFTPDlg* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    d->ConnectTimeout = 60000;
    d->ReceiveTimeout = 60000;
    if (how == TAbandon::EndProgram) Application->SetMainForm(form);
    bool offered = false;
    AnsiString doing;
    std::chrono::steady_clock::time_point abandonedAt;
    std::function<void()> abandon = [&] {
      if (!d->Busy()) {
        guitest::Then(abandon);
        return;
      }
      doing = d->StatusPanel1->Caption();
      offered = d->SkinItem5->Enabled();
      abandonedAt = std::chrono::steady_clock::now();
      if (how == TAbandon::CloseWindow) d->Close();
      if (how == TAbandon::Disconnect) d->SkinItem5->Click();
      if (how == TAbandon::EndProgram) form->Close();
    };
    guitest::Then(abandon);
    guitest::ShownBox unexpected;
    guitest::AnswerBox(VK_RETURN, &unexpected);
    ConnectTo(d, silent);
    EXPECT_EQ(unexpected.text, "");
    EXPECT_LT(std::chrono::steady_clock::now() - abandonedAt, std::chrono::seconds(20));
    EXPECT_EQ(doing, Ru("Соединение..."));
    EXPECT_TRUE(offered);
    if (how == TAbandon::CloseWindow) {
      EXPECT_EQ(FTPDlg, nullptr);
    } else if (how == TAbandon::Disconnect) {
      EXPECT_EQ(d->StatusPanel1->Caption(), Ru("Отключено"));
      EXPECT_EQ(d->StatusPanel3->Caption(), Ru("Нет соединения"));
      EXPECT_EQ(d->Session, nullptr);
      EXPECT_FALSE(d->SkinItem5->Enabled());
      EXPECT_TRUE(d->SkinItem4->Enabled());
      d->Close();
      guitest::RunUntilIdle();
    } else {
      EXPECT_TRUE(Application->Terminated());
      EXPECT_EQ(d->Session, nullptr);
      Application->SetMainForm(nullptr);
      Application->Initialize();
    }
  }
}

TEST_F(FtpDlgTest, TheWindowMovesWhileTheServerIsSlowAndATimeOutIsReported) {
  server.MakeFile("docs/sub/slow-here");
  TFTPDlg* d = OpenDialog();
  d->ReceiveTimeout = 1000;
  ConnectTo(d, Url("/docs"));
  ASSERT_NE(d->Connection, nullptr);
  int moves = 0;
  d->StatusPanel2->OnChange = [&](TObject*, Word) { ++moves; };
  guitest::ShownBox seen;
  Pick(d, "sub");
  guitest::Key(d->FtpList->Handle(), VK_RETURN);
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  // The progress bar moved on the window's timer while the listing waited.
  EXPECT_GE(moves, 5);
  EXPECT_NE(seen.text.find(Ru("время ожидания")), AnsiString::npos) << seen.text;
  EXPECT_EQ(d->StatusPanel2->Percent(), 0);
  EXPECT_FALSE(d->Busy());
  // Up again once the server is free.
  guitest::RunFor(1500);
  Press(d, VK_BACK);
  EXPECT_EQ(d->RemoteFolder(), "/docs");
  EXPECT_NE(Find(d, "sub"), nullptr);
  // Closed while it waits: the window goes once the command has ended.
  guitest::RunFor(1500);
  Pick(d, "sub");
  guitest::Key(d->FtpList->Handle(), VK_RETURN);
  guitest::Then([d] {
    ASSERT_TRUE(d->Busy());
    d->Close();
  });
  guitest::AnswerBox(VK_RETURN, &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(FTPDlg, nullptr);
}

}  // namespace

// Enter in the server box connects, and the server is waited for with the
// window's loop running: a click made meanwhile, on the main window's first
// button, does what it does there at once, and the refused connect is
// still reported.
TEST_F(FtpDlgTest, AClickWhileEnterInTheServerBoxConnectsReachesItsWindow) {
  server.MakeFolder("slow");
  server.MakeFile("slow/slow-here");  // listed after two seconds
  TFTPDlg* d = OpenDialog();
  auto center = [](TSkinToolbar* bar, TBarCustomItem* item) {
    TBarItemViewer* v = bar->View()->Find(item);
    EXPECT_NE(v, nullptr);
    return v ? TPoint{(v->BoundsRect.Left + v->BoundsRect.Right) / 2, (v->BoundsRect.Top + v->BoundsRect.Bottom) / 2}
             : TPoint{0, 0};
  };
  const TPoint first = center(form->Toolbar, form->Toolbar->Items()->Items(0));
  bool clickedWhileBusy = false;
  // Enter in the box; once the server is waited for, a click on the main
  // window's first button ("Новый").
  auto enter = [&](const AnsiString& text, guitest::ShownBox* refused) {
    const TPoint box = center(d->Toolbar, d->ServerCombo);
    guitest::MouseMove(d->Toolbar->Handle(), box.X, box.Y);
    guitest::Click(d->Toolbar->Handle(), box.X, box.Y);
    guitest::Then([&, text, refused] {
      ASSERT_NE(d->ServerCombo->EditingViewer(), nullptr);
      guitest::Key(GetFocus(), 'A', guitest::Ctrl);
      guitest::Type(GetFocus(), text);
      guitest::Key(GetFocus(), VK_RETURN);
      if (refused) guitest::AnswerBox(VK_RETURN, refused);
    });
  };
  const int pages = form->PageCount();
  enter(Url("/slow"), nullptr);
  std::function<void()> clickWhileBusy = [&] {
    if (!d->Busy()) {
      guitest::Then(clickWhileBusy);
      return;
    }
    guitest::MouseMove(form->Toolbar->Handle(), first.X, first.Y);
    guitest::Click(form->Toolbar->Handle(), first.X, first.Y);
    clickedWhileBusy = true;
  };
  guitest::Then(clickWhileBusy);
  for (int i = 0; i < 100 && (d->Busy() || !d->Connection || form->PageCount() == pages); ++i) guitest::RunFor(50);
  EXPECT_TRUE(clickedWhileBusy);
  EXPECT_EQ(form->PageCount(), pages + 1);
  ASSERT_NE(d->Connection, nullptr);
  EXPECT_EQ(d->RemoteFolder(), "/slow");
  EXPECT_EQ(WideToAnsi(d->ServerCombo->Text()), Url("/slow", "user@"));
  // Refused: said, and the next click on the button opens a page.
  guitest::ShownBox seen;
  enter("127.0.0.1:1", &seen);
  guitest::RunUntilIdle();
  EXPECT_EQ(seen.text, Ru("Хост \"127.0.0.1\" не доступен"));
  EXPECT_EQ(d->Connection, nullptr);
  guitest::MouseMove(form->Toolbar->Handle(), first.X, first.Y);
  guitest::Click(form->Toolbar->Handle(), first.X, first.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(form->PageCount(), pages + 2);
}
