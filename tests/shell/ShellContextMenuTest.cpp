// The context menu of file-system items (its items, verbs, help and
// commands), Open With from desktop entries, renaming through the folder,
// per-mount trash, and the shell controls' menu and item routines.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "ShellTestTree.h"
#include "platform/core/Cp1251.h"
#include "platform/core/Message.h"
#include "platform/core/XdgAssociations.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WinMenus.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellMenu.h"
#include "platform/shell/ShellTestSupport.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellDataObjects.h"

namespace shelltests {
namespace {

// The menu's texts in 1251 from UTF-8.
AnsiString R(const char* s) { return Utf8ToAnsi(s); }

// A missing file reads as "", which lets WaitFor poll before the program has created its output
// and lets a test check that nothing ran.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Waits a little for a file a started program writes.
std::string WaitFor(const std::string& path) {
  // Polls 200 times, 20 ms apart, so for about 4 seconds. The recording script writes its newline
  // last, so a final newline means the line is whole; after the timeout the caller gets whatever
  // is there.
  for (int i = 0; i < 200; ++i) {
    std::string s = ReadAll(path);
    if (!s.empty() && s.back() == '\n') return s;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return ReadAll(path);
}

// Points the home and XDG variables into the temporary tree, so that desktop entries, associations
// and the trash are read and written there and not in the account of whoever runs the tests. The
// opener and the clipboard are process-wide too, so both are reset around each test.
class ContextMenu : public TempTree {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }

  void SetUp() override {
    TempTree::SetUp();
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
      const char* old = std::getenv(v);
      // An unset variable is stored as nullopt, apart from one set to an empty string, so that
      // TearDown can unset it again.
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    MakeDir("home/.local");
    MakeDir("home/.local/share");
    MakeDir("home/.local/share/applications");
    MakeDir("home/.config");
    MakeDir("sys");
    // Only the system's MIME types, none of its applications.
    MakeLink("/usr/share/mime", "sys/mime");
    MakeDir("w");
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", P("sys").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", P("sys").c_str(), 1);
    // A recording program stands for the desktop's opener and applications.
    MakeFile("rec.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.out\"\necho >> \"$0.out\"\n");
    ::chmod(P("rec.sh").c_str(), 0755);
    // The script appends its arguments, each in brackets, to rec.sh.out; tests read that file to
    // see what was started and how the arguments were split.
    shelltest::SetOpener(P("rec.sh"));
    OleSetClipboard(nullptr);
  }

  // Undoes the process-wide settings before the tree they point into is taken down.
  void TearDown() override {
    shelltest::SetOpener("");
    OleSetClipboard(nullptr);
    for (auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    TempTree::TearDown();
  }

  // The context menu of names in the folder w.
  std::shared_ptr<IContextMenu> Menu(const std::vector<std::string>& names, UINT flags, HMENU* menu) {
    // Kept in the fixture so the folder outlives this call while the test uses the returned menu;
    // the next call replaces it.
    folder_ = Bind("w");
    std::vector<ListHolder> lists(names.size());
    std::vector<LPCITEMIDLIST> items;
    // The raw pointers in items are borrowed from lists, which therefore has its full size before
    // the loop and lives until the function returns.
    for (size_t i = 0; i < names.size(); ++i) {
      lists[i].p = Child(folder_.get(), names[i]);
      items.push_back(lists[i].p);
    }
    std::shared_ptr<IContextMenu> cm;
    // 1000 is the first command id, so an item's id is 1000 plus its verb offset: "delete" has
    // offset 4 and id 1004.
    HRESULT hr = GetContextMenu(nullptr, folder_.get(), static_cast<UINT>(items.size()), items.data(), flags, 1000,
                                *menu, cm);
    EXPECT_EQ(hr, S_OK);
    return cm;
  }

  // The menu object alone.
  std::shared_ptr<IContextMenu> MenuOf(const std::vector<std::string>& names) {
    HMENU menu = nullptr;
    auto cm = Menu(names, CMF_NORMAL, &menu);
    // The returned object does not need the popup: its verbs are run by name or offset after the
    // menu is destroyed.
    DestroyMenu(menu);
    return cm;
  }

  // "id text" per item ("-" for a separator, "> text" for a submenu).
  static std::vector<std::string> Items(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
      if (state & MF_SEPARATOR) {
        out.push_back("-");
        continue;
      }
      // Menu texts are in 1251; converting them lets the tests compare with the UTF-8 literals of
      // this source.
      std::string text = AnsiToUtf8(GetMenuString(menu, i, MF_BYPOSITION));
      if (GetSubMenu(menu, i)) out.push_back("> " + text);
      else out.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text + (state & MF_GRAYED ? " (grayed)" : "") +
                         (state & MF_DEFAULT ? " (default)" : ""));
    }
    return out;
  }

  // Writes an entry into the applications folder under XDG_DATA_HOME. The group header and the
  // type are added here, so body holds just the remaining keys.
  void Desktop(const std::string& id, const std::string& body) {
    MakeFile("home/.local/share/applications/" + id, "[Desktop Entry]\nType=Application\n" + body);
  }

  std::shared_ptr<IShellFolder> folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(ContextMenu, ItemsVerbsHelpAndRenameOnlyWhenAsked) {
  MakeFile("w/a.zzq", "x");
  MakeDir("w/d");
  HMENU menu = nullptr;
  auto cm = Menu({"a.zzq"}, CMF_NORMAL, &menu);
  ASSERT_TRUE(cm);
  // The ids 1003 (paste) and 1005 (rename) are missing, yet the later items keep their numbers: an
  // id belongs to a verb, not to a position.
  EXPECT_EQ(Items(menu), (std::vector<std::string>{"1000 &Открыть (default)", "-", "1001 Вы&резать",
                                                   "1002 &Копировать", "-", "1004 &Удалить", "-", "1006 Сво&йства"}));
  DestroyMenu(menu);
  cm = Menu({"a.zzq"}, CMF_CANRENAME, &menu);
  // Rename takes position 6, right after "delete" at 5, where the last separator stood before.
  EXPECT_EQ(Items(menu)[6], "1005 Переименова&ть");
  const std::pair<UINT, const char*> verbs[] = {{0, "open"},   {1, "cut"},    {2, "copy"},
                                                {4, "delete"}, {5, "rename"}, {6, "properties"}};
  for (auto [offset, verb] : verbs) {
    AnsiString name;
    EXPECT_EQ(cm->GetCommandString(offset, GCS_VERBA, &name), S_OK);
    EXPECT_EQ(name, verb);
    EXPECT_EQ(cm->GetCommandString(offset, GCS_HELPTEXTA, &name), S_OK);
    EXPECT_FALSE(name.empty());
  }
  AnsiString help;
  cm->GetCommandString(4, GCS_HELPTEXTA, &help);
  EXPECT_EQ(help, R("Перемещает выбранные объекты в корзину"));
  // Offset 3 belongs to "paste", but this menu was built without it, so it is refused like the
  // unknown offset 99.
  EXPECT_EQ(cm->GetCommandString(3, GCS_VERBA, &help), E_INVALIDARG);  // no paste on a file
  EXPECT_EQ(cm->GetCommandString(99, GCS_VERBA, &help), E_INVALIDARG);
  DestroyMenu(menu);

  // A folder takes a paste, greyed while the clipboard holds no files.
  cm = Menu({"d"}, CMF_NORMAL, &menu);
  EXPECT_EQ(Items(menu)[4], "1003 Вст&авить (grayed)");
  DestroyMenu(menu);
  ASSERT_TRUE(shellops::SetFileClipboard({P("w/a.zzq")}, false));
  // The menu is built anew, since the paste item gets its greyed state from the clipboard when the
  // menu is filled.
  cm = Menu({"d"}, CMF_NORMAL, &menu);
  EXPECT_EQ(Items(menu)[4], "1003 Вст&авить");
  DestroyMenu(menu);
  // Several items: no paste, no rename, one menu for all.
  cm = Menu({"a.zzq", "d"}, CMF_CANRENAME, &menu);
  EXPECT_EQ(Items(menu).size(), 8u);
  DestroyMenu(menu);
}

TEST_F(ContextMenu, VerbsRunTheirCommandsAndAMissingVerbRunsNothing) {
  MakeFile("w/a b.zzq", "x");
  MakeFile("w/c", "y");
  auto cm = MenuOf({"a b.zzq"});
  // Verbs are matched without regard to case; the result is the offset, not the menu id.
  EXPECT_EQ(FindVerbOffset(cm.get(), "COPY"), 2);
  EXPECT_EQ(FindVerbOffset(cm.get(), "paste"), -1);
  EXPECT_EQ(FindVerbOffset(cm.get(), "nonsense"), -1);

  // A verb the menu lacks: a beep and nothing run (not the first command).
  const int beeps = guitest::BeepCount();
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("paste")), E_INVALIDARG);
  EXPECT_EQ(guitest::BeepCount(), beeps + 1);
  EXPECT_EQ(ReadAll(P("rec.sh.out")), "");

  // "open" hands the opener a file URL.
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("open")), S_OK);
  // The opener is a separate process, so its output has to be waited for. The space arrives as %20
  // because it gets a URL and not a path.
  EXPECT_EQ(WaitFor(P("rec.sh.out")), "[file://" + P("w/a%20b.zzq") + "]\n");

  // "copy" then "paste" on a folder; "delete" trashes.
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("copy")), S_OK);
  MakeDir("w/d");
  auto folder = MenuOf({"d"});
  EXPECT_EQ(InvokeVerb(nullptr, folder.get(), AnsiString("paste")), S_OK);
  EXPECT_EQ(ReadAll(P("w/d/a b.zzq")), "x");
  // The answer must be queued before the call, because InvokeVerb does not return until its box is
  // closed.
  guitest::AnswerBox(VK_RETURN);  // move it to the trash
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("delete")), S_OK);
  EXPECT_NE(::access(P("w/a b.zzq").c_str(), F_OK), 0);
  EXPECT_EQ(ReadAll(home + "/.local/share/Trash/files/a b.zzq"), "x");
  // The info file is named after the item as it stands, while the path written inside it is
  // percent-escaped.
  EXPECT_NE(ReadAll(home + "/.local/share/Trash/info/a b.zzq.trashinfo").find("Path=" + P("w/a%20b.zzq")),
            std::string::npos);
}

// "delete" asks before it moves anything to the trash, about the item or
// the number of items; No (Escape too) leaves them. Without boxes nothing
// is asked.
TEST_F(ContextMenu, DeleteAsksBeforeMovingToTheTrash) {
  const struct {
    std::vector<std::string> items;
    const char* question;
  } cases[] = {
      {{"f.txt"}, "Вы действительно хотите переместить «f.txt» в корзину?"},
      {{"d"}, "Вы действительно хотите переместить папку «d» и всё её содержимое в корзину?"},
      {{"f.txt", "d"}, "Вы действительно хотите переместить эти объекты (2) в корзину?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.question);
    // The case before has moved its items to the trash, so each one starts from a newly made
    // folder.
    std::filesystem::remove_all(P("w"));
    MakeDir("w");
    MakeFile("w/f.txt", "x");
    MakeDir("w/d");
    MakeFile("w/d/inner", "y");
    auto cm = MenuOf(c.items);
    // True only while each item of this case is still in w, so a partly done delete shows as well.
    auto present = [&] {
      return std::all_of(c.items.begin(), c.items.end(),
                         [&](const std::string& n) { return ::access(P("w/" + n).c_str(), F_OK) == 0; });
    };
    guitest::ShownBox seen;
    guitest::AnswerBox(VK_ESCAPE, &seen);
    // Declining gives S_FALSE, which is a success code: the user's No is not reported as an error.
    EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("delete")), S_FALSE);
    EXPECT_EQ(seen.text, R(c.question));
    EXPECT_EQ(seen.buttons, (std::vector<AnsiString>{R("Да"), R("Нет")}));
    // The default is Да here, since an item can be brought back from the trash. The question about
    // deleting for good defaults to Нет.
    EXPECT_EQ(seen.defaultButton, 0);
    EXPECT_EQ(seen.escapeButton, 1);
    EXPECT_EQ(seen.icon, static_cast<UINT>(MB_ICONQUESTION));
    EXPECT_TRUE(present());
    guitest::AnswerBox(VK_RETURN);
    EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("delete")), S_OK);
    for (const std::string& n : c.items) {
      EXPECT_NE(::access(P("w/" + n).c_str(), F_OK), 0) << n;
      EXPECT_EQ(::access((home + "/.local/share/Trash/files/" + n).c_str(), F_OK), 0) << n;
    }
    // "f.txt" and "d" come up again in the third case. With the old trash gone they land there
    // under their own names, which the checks above expect.
    std::filesystem::remove_all(home + "/.local/share/Trash");
  }
  // Without boxes: no question.
  MakeFile("w/quiet", "x");
  auto cm = MenuOf({"quiet"});
  CMINVOKECOMMANDINFO info;
  info.lpVerb = "delete";
  info.fMask = CMIC_MASK_FLAG_NO_UI;
  // No answer is queued for this call; the flag alone has to keep the question away.
  EXPECT_EQ(cm->InvokeCommand(&info), S_OK);
  EXPECT_NE(::access(P("w/quiet").c_str(), F_OK), 0);
}

TEST_F(ContextMenu, DeleteAsksBeforeDeletingForGoodWhenTheTrashRefuses) {
  MakeFile("w/f", "x");
  // A plain file stands where the trash folder belongs, so moving anything to the trash fails.
  MakeFile("home/.local/share/Trash", "not a folder");
  auto cm = MenuOf({"f"});
  // Enter answers the default, Нет: the file stays, and the failure is told.
  guitest::ShownBox question, told;
  // The queued answers are used in the order the boxes appear: the trash question, the question
  // about deleting for good, then the message about the failure.
  guitest::AnswerBox(VK_RETURN);  // move it to the trash
  guitest::AnswerBox(VK_RETURN, &question);
  guitest::AnswerBox(VK_RETURN, &told);
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("delete")), E_FAIL);
  EXPECT_EQ(question.buttons, (std::vector<AnsiString>{R("Да"), R("Нет")}));
  EXPECT_EQ(question.defaultButton, 1);
  EXPECT_NE(question.text.find(R("Удалить его навсегда?")), std::string::npos);
  EXPECT_NE(told.text.find(R("Корзина не приняла")), std::string::npos);
  EXPECT_EQ(ReadAll(P("w/f")), "x");
  // Without boxes nothing is deleted for good.
  CMINVOKECOMMANDINFO info;
  info.lpVerb = "delete";
  info.fMask = CMIC_MASK_FLAG_NO_UI;
  // Without boxes nobody can agree to a permanent delete, so a refusing trash makes the command
  // fail and the file stays.
  EXPECT_EQ(cm->InvokeCommand(&info), E_FAIL);
  EXPECT_EQ(ReadAll(P("w/f")), "x");
  guitest::AnswerBox(VK_RETURN);
  // Enter would pick Нет in the second box, so Да is pressed by its index, 0.
  guitest::ClickBoxButton(0);
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("delete")), S_OK);
  EXPECT_NE(::access(P("w/f").c_str(), F_OK), 0);
}

TEST_F(ContextMenu, PasteAsksAboutATakenNameInARussianBox) {
  MakeFile("w/f", "new");
  MakeDir("w/d");
  MakeFile("w/d/f", "old");
  ASSERT_TRUE(shellops::SetFileClipboard({P("w/f")}, false));
  auto folder = MenuOf({"d"});
  const struct {
    int button;
    const char* content;
    // The buttons are 0 replace, 1 skip and 2 cancel. Replace comes last, as it overwrites the
    // "old" text the first two cases check. Skip counts as success, cancel as failure.
    HRESULT result;
  } cases[] = {{1, "old", S_OK}, {2, "old", E_FAIL}, {0, "new", S_OK}};
  for (const auto& c : cases) {
    guitest::ShownBox seen;
    guitest::ClickBoxButton(c.button, &seen);
    EXPECT_EQ(InvokeVerb(nullptr, folder.get(), AnsiString("paste")), c.result) << c.button;
    EXPECT_EQ(seen.buttons, (std::vector<AnsiString>{R("Заменить"), R("Пропустить"), R("Отмена")}));
    EXPECT_NE(seen.text.find(R("Файл «f» уже есть")), std::string::npos);
    EXPECT_EQ(ReadAll(P("w/d/f")), c.content) << c.button;
  }
  // Without boxes a taken name is skipped.
  ::truncate(P("w/d/f").c_str(), 0);
  // The target was just emptied, so an empty file after the paste shows the skip; a replaced one
  // would hold "new".
  CMINVOKECOMMANDINFO info;
  info.lpVerb = "paste";
  info.fMask = CMIC_MASK_FLAG_NO_UI;
  EXPECT_EQ(folder->InvokeCommand(&info), S_OK);
  EXPECT_EQ(ReadAll(P("w/d/f")), "");
}

// The form of a caption among the shown ones, or null.
TCustomForm* FormOf(const AnsiString& caption) {
  for (int i = 0; i < Screen->FormCount(); ++i)
    if (Screen->Forms(i)->Caption() == caption) return Screen->Forms(i);
  return nullptr;
}

// Collects the owner's components of one type in the owner's order. The properties test relies on
// that order when it reads labels by index.
template <typename T>
std::vector<T*> Parts(TComponent* owner) {
  std::vector<T*> out;
  for (int i = 0; i < owner->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<T*>(owner->Components(i))) out.push_back(c);
  return out;
}

TEST_F(ContextMenu, ALongJobShowsAProgressWindowWhoseCancelStopsIt) {
  MakeDir("w/d");
  for (const char* name : {"a", "b"}) {
    MakeFile(std::string("w/") + name, "new");
    MakeFile(std::string("w/d/") + name, "old");
  }
  ASSERT_TRUE(shellops::SetFileClipboard({P("w/a"), P("w/b")}, false));
  auto folder = MenuOf({"d"});
  // The first question is answered late, so the job outlasts half a second;
  // while the second waits, the window's Отмена is pressed and the question
  // answered with Заменить, which the cancelled job no longer does.
  int stage = 0;
  AnsiString shownLabel;
  const auto start = std::chrono::steady_clock::now();
  // InvokeVerb blocks while a box is open, so the test acts from a timer that the message loop
  // runs meanwhile. Stage 0 waits to answer the first question, stage 1 waits for the progress
  // window, and stage 2 has nothing left to do.
  UINT_PTR timer = SetTimer(nullptr, 0, 50, [&](HWND, UINT, UINT_PTR, DWORD) {
    if (stage == 0 && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(700)) {
      stage = 1;
      // Button 1 is skip, so "a" keeps its old text and the job goes on to "b".
      guitest::ClickBoxButton(1);
    } else if (stage == 1) {
      TCustomForm* progress = FormOf(R("Копирование"));
      // The window may not be up at this tick; the stage stays 1 and the next tick looks again.
      if (!progress) return;
      // Advanced before the clicks, so that a further tick does not press the buttons a second
      // time.
      stage = 2;
      for (TLabel* l : Parts<TLabel>(progress)) shownLabel = l->Caption();
      auto buttons = Parts<TButton>(progress);
      ASSERT_EQ(buttons.size(), 1u);
      EXPECT_EQ(buttons[0]->Caption(), R("Отмена"));
      // Cancel has to come before the answer: the job must already be cancelled when it gets the
      // reply to replace "b".
      buttons[0]->Click();
      guitest::ClickBoxButton(0);
    }
  });
  EXPECT_EQ(InvokeVerb(nullptr, folder.get(), AnsiString("paste")), E_FAIL);
  // The callback holds references to this test's locals, so the timer must end before they do.
  KillTimer(nullptr, timer);
  EXPECT_EQ(stage, 2);
  // The label counts both files of the job, not just those still to be done.
  EXPECT_EQ(shownLabel, R("Объектов: 2, в папку «d»"));
  EXPECT_EQ(FormOf(R("Копирование")), nullptr);
  // "a" is unchanged because it was skipped, "b" because the job was cancelled before its
  // replacement.
  EXPECT_EQ(ReadAll(P("w/d/a")), "old");
  EXPECT_EQ(ReadAll(P("w/d/b")), "old");
  // Hidden names are listed too, so a temporary file with a leading dot would also be noticed.
  auto left = Names(Bind("w/d").get(), SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"a", "b"}));  // no partial copy left behind
}

TEST_F(ContextMenu, PropertiesShowNameTypeFolderAndSize) {
  MakeFile("w/page.html", std::string(1500, 'x'));
  auto cm = MenuOf({"page.html"});
  std::vector<AnsiString> texts;
  bool closed = false;
  UINT_PTR timer = SetTimer(nullptr, 0, 50, [&](HWND, UINT, UINT_PTR, DWORD) {
    TCustomForm* form = FormOf(R("Свойства"));
    // The form may still be there at a later tick; without the flag its labels would be collected
    // twice and the indexes below would no longer be sure.
    if (!form || closed) return;
    closed = true;
    for (TLabel* l : Parts<TLabel>(form)) texts.push_back(l->Caption());
    // Enter closes the window, which lets the blocked InvokeVerb return.
    guitest::Key(form->Handle(), VK_RETURN);
  });
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), AnsiString("properties")), S_OK);
  KillTimer(nullptr, timer);
  // A failure must stop the test here, since the lines below index up to 7. Captions and values
  // alternate: 0 and 1 are the name, 2 and 3 the type.
  ASSERT_GE(texts.size(), 8u);
  EXPECT_EQ(texts[0], R("Имя:"));
  EXPECT_EQ(texts[1], "page.html");
  EXPECT_EQ(texts[2], R("Тип:"));
  // The type's wording comes from the MIME data of the machine, so the test asks just for some
  // text.
  EXPECT_FALSE(texts[3].empty());
  EXPECT_EQ(texts[5], FromNativePath(P("w")));
  // The expected text is built with the same formatting call, so the check holds whatever the
  // thousands separator is.
  EXPECT_EQ(texts[7], FormatFloat("#,##0", 1500) + R(" байт"));
}

TEST_F(ContextMenu, OpenWithListsTheDefaultFirstAndRunsWithoutAShell) {
  const std::string rec = P("rec.sh");
  Desktop("other.desktop", "Name=Other\nMimeType=text/plain;\nExec=" + rec + " other %f\n");
  Desktop("viewer.desktop", "Name=Viewer\nName[ru]=Просмотр\nMimeType=text/plain;\nExec=" + rec + " \"a b\" %U\n");
  Desktop("hidden.desktop", "Name=Hidden\nHidden=true\nMimeType=text/plain;\nExec=" + rec + "\n");
  Desktop("term.desktop", "Name=Term\nTerminal=true\nMimeType=text/plain;\nExec=" + rec + "\n");
  Desktop("gone.desktop", "Name=Gone\nTryExec=/no/such/program\nMimeType=text/plain;\nExec=" + rec + "\n");
  Desktop("img.desktop", "Name=Img\nMimeType=image/png;\nExec=" + rec + "\n");
  // The first default has no entry file and is passed over, so viewer.desktop leads the list
  // although other.desktop was written first.
  MakeFile("home/.config/mimeapps.list", "[Default Applications]\ntext/plain=missing.desktop;viewer.desktop;\n");
  auto apps = shellmenu::ApplicationsFor("text/plain");
  // Four of the six entries drop out: one is marked hidden, one needs a terminal, one has a
  // TryExec program that does not exist, and one handles another type.
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].Id, "viewer.desktop");
  // The Russian Name[ru] wins over the plain Name.
  EXPECT_EQ(apps[0].Name, R("Просмотр"));
  EXPECT_EQ(apps[1].Id, "other.desktop");

  MakeFile("w/my file.txt", "text");
  HMENU menu = nullptr;
  auto cm = Menu({"my file.txt"}, CMF_NORMAL, &menu);
  ASSERT_EQ(Items(menu)[1], "> " + AnsiToUtf8(R("Открыть &с помощью")));
  HMENU sub = GetSubMenu(menu, 1);
  // The applications are numbered on from the fixed commands, whose last id is 1006; 1007 and 1008
  // are therefore the offsets 7 and 8 used below.
  EXPECT_EQ(Items(sub), (std::vector<std::string>{"1007 Просмотр", "1008 Other"}));
  DestroyMenu(menu);
  AnsiString verb;
  EXPECT_EQ(cm->GetCommandString(8, GCS_VERBA, &verb), S_OK);
  EXPECT_EQ(verb, "openwith:other.desktop");
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), 7u), S_OK);
  // The quoted "a b" arrives as one argument, so no shell has split it again, and %U turns the
  // path into a file URL.
  EXPECT_EQ(WaitFor(P("rec.sh.out")), "[a b][file://" + P("w/my%20file.txt") + "]\n");
  ::unlink(P("rec.sh.out").c_str());
  // The script appends to its output, so the earlier recording was removed first; otherwise
  // WaitFor would return at once with the old line. This time the verb's text picks the
  // application, and %f passes a plain path.
  EXPECT_EQ(InvokeVerb(nullptr, cm.get(), verb), S_OK);
  EXPECT_EQ(WaitFor(P("rec.sh.out")), "[other][" + P("w/my file.txt") + "]\n");
}

// Our own desktop entry, as the association writes it, for a program in a
// folder whose name holds what the Exec and key file rules escape: read
// back through the list of applications, it starts that program.
TEST_F(ContextMenu, OurOwnEntryStartsAProgramWhosePathNeedsEscapes) {
  // Spaces, a dollar sign, double quotes, backticks, a backslash and a percent sign each mean
  // something in an Exec line, so one that is not escaped would change the path or make the line
  // fail.
  const std::string folder = "odd $HOME \"q\" `x` back\\slash 100%";
  MakeDir(folder);
  MakeFile(folder + "/rec.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done >> \"$0.out\"\necho >> \"$0.out\"\n");
  const std::string program = P(folder + "/rec.sh");
  ::chmod(program.c_str(), 0755);
  Desktop("ours.desktop", "Name=Ours\nMimeType=text/plain;\nExec=" + DesktopExecLine(FromNativePath(program)) + "\n");
  const auto apps = shellmenu::ApplicationsFor("text/plain");
  ASSERT_EQ(apps.size(), 1u);
  std::vector<std::vector<std::string>> commands;
  std::string error;
  ASSERT_TRUE(shellmenu::ExpandExec(apps[0], {"/a b"}, &commands, &error)) << apps[0].Exec << error;
  // The expansion gives argument lists, so the program has to come back as one unbroken first
  // element with the file as the second.
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{program, "/a b"}})) << apps[0].Exec;
  MakeFile("w/x.txt", "x");
  ASSERT_TRUE(shellmenu::LaunchApplication(apps[0], {P("w/x.txt")}, &error)) << error;
  // The script writes beside itself, so finding the output next to this program proves that this
  // copy was the one started.
  EXPECT_EQ(WaitFor(program + ".out"), "[" + P("w/x.txt") + "]\n");
}

// Two files are given, which tells the codes apart: %F and %U put both into one command, while %f
// gives one command per file, repeating the other arguments. %i becomes the two arguments "--icon"
// and "ed", %% a single percent sign, and %d and %m vanish. A line without a file code gets the
// files at its end.
TEST(ExecLine, FieldCodesQuotingAndBadLines) {
  shellmenu::TDesktopApp app;
  app.Name = "Ed";
  app.File = "/apps/ed.desktop";
  app.Icon = "ed";
  const std::vector<std::string> two{"/a b", "/c"};
  const struct {
    const char* exec;
    std::vector<std::vector<std::string>> commands;
  } good[] = {
      {"ed %F", {{"ed", "/a b", "/c"}}},
      {"ed %f", {{"ed", "/a b"}, {"ed", "/c"}}},
      {"ed --file=%f -x", {{"ed", "--file=/a b", "-x"}, {"ed", "--file=/c", "-x"}}},
      {"ed %U", {{"ed", "file:///a%20b", "file:///c"}}},
      {"\"/opt/my ed\" \"100%%\" %i %c %k 50%%", {{"/opt/my ed", "100%", "--icon", "ed", "Ed", "/apps/ed.desktop",
                                                  "50%", "/a b", "/c"}}},
      {"ed \"say \\\"hi\\\"\" %F", {{"ed", "say \"hi\"", "/a b", "/c"}}},
      {"ed", {{"ed", "/a b", "/c"}}},
      {"ed %d %m %F", {{"ed", "/a b", "/c"}}},
  };
  for (const auto& c : good) {
    app.Exec = c.exec;
    std::vector<std::vector<std::string>> commands;
    std::string error;
    EXPECT_TRUE(shellmenu::ExpandExec(app, two, &commands, &error)) << c.exec << error;
    EXPECT_EQ(commands, c.commands) << c.exec;
  }
  // In order: an empty and a blank line, an open quote, a lone percent sign, an unknown code, %F
  // inside a longer word, an empty program name, and a backslash before a character that takes no
  // escape.
  for (const char* bad : {"", "  ", "ed \"open", "ed %", "ed %z", "ed x%F", "\"\" %f", "ed \"\\q\""}) {
    app.Exec = bad;
    std::vector<std::vector<std::string>> commands;
    std::string error;
    EXPECT_FALSE(shellmenu::ExpandExec(app, two, &commands, &error)) << bad;
    // The error names the entry's file, so the user can tell which application has the bad line.
    EXPECT_NE(error.find("/apps/ed.desktop"), std::string::npos) << bad;
  }
}

TEST_F(ContextMenu, SetNameOfRefusesBadAndTakenNamesAndTellsTheOwner) {
  MakeFile("w/a", "a");
  MakeFile("w/b", "b");
  auto folder = Bind("w");
  ListHolder a(Child(folder.get(), "a"));
  const struct {
    AnsiString name;
    HRESULT hr;
  } refused[] = {{"", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
                 {".", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
                 {"..", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
                 {"x/y", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
                 {"x\\y", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
                 {AnsiString(256, 'n'), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)},
                 {"b", HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)}};
  for (const auto& c : refused) {
    // Starts as a made-up non-null pointer, so the check below proves that a failed rename sets it
    // to null.
    LPITEMIDLIST out = reinterpret_cast<LPITEMIDLIST>(1);
    EXPECT_EQ(folder->SetNameOf(nullptr, a.p, c.name, SHGDN_INFOLDER, &out), c.hr) << c.name;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ReadAll(P("w/a")), "a");
    EXPECT_EQ(ReadAll(P("w/b")), "b");
  }
  // With an owner the reason is shown.
  TForm owner(nullptr);
  guitest::ShownBox seen;
  guitest::AnswerBox(VK_RETURN, &seen);
  // The result list is optional: null is passed where just the outcome matters.
  EXPECT_TRUE(FAILED(folder->SetNameOf(owner.Handle(), a.p, "b", SHGDN_INFOLDER, nullptr)));
  EXPECT_EQ(seen.text, R("Объект с именем «b» уже существует. Укажите другое имя."));
  // A good name: the item's new list.
  LPITEMIDLIST out = nullptr;
  ASSERT_EQ(folder->SetNameOf(nullptr, a.p, R("новое имя"), SHGDN_INFOLDER, &out), S_OK);
  ListHolder renamed(out);
  // The name went in as 1251 text, and the file on disk has it in UTF-8.
  EXPECT_EQ(ReadAll(P("w/новое имя")), "a");
  EXPECT_EQ(GetDisplayNameOfEx(folder.get(), out, SHGDN_INFOLDER), R("новое имя"));
  EXPECT_EQ(::access(P("w/a").c_str(), F_OK), -1);
}

TEST_F(ContextMenu, TrashOnAnotherFileSystemUsesItsOwnTopFolder) {
  struct stat shm {}, tmp {};
  // The case needs a second writable file system, recognized by its differing device number; where
  // there is none, the test is skipped.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(root.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "/dev/shm is no separate writable file system";
  const std::string own = "/dev/shm/.Trash-" + std::to_string(::getuid());
  // Remembered so that the cleanup does not take away a trash folder that was there before the
  // test.
  const bool existed = ::access(own.c_str(), F_OK) == 0;
  char tmpl[] = "/dev/shm/vellumar-trash-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl, item = dir + "/x y";
  std::ofstream(item) << "data";
  std::string error;
  ASSERT_TRUE(shellops::TrashItems({item}, nullptr, &error)) << error;
  const std::string entry = item.substr(item.rfind('/') + 1);
  EXPECT_EQ(ReadAll(own + "/files/" + entry), "data");
  const std::string info = ReadAll(own + "/info/" + entry + ".trashinfo");
  // In the trash of another file system the path is relative to that system's top folder, so
  // "/dev/shm/" is cut from the expected text. The home trash records the full path.
  EXPECT_NE(info.find("Path=" + dir.substr(std::string("/dev/shm/").size()) + "/x%20y\n"), std::string::npos) << info;
  ::unlink((own + "/files/" + entry).c_str());
  ::unlink((own + "/info/" + entry + ".trashinfo").c_str());
  ::rmdir(dir.c_str());
  // rmdir removes only empty folders, so anything else trashed here in the meantime stays.
  if (!existed) {
    ::rmdir((own + "/files").c_str());
    ::rmdir((own + "/info").c_str());
    ::rmdir(own.c_str());
  }
}

TEST_F(ContextMenu, SplitsListsAndGivesHelpOfTheCommandUnderTheMouse) {
  MakeFile("w/f", "x");
  LPITEMIDLIST abs = nullptr;
  ASSERT_EQ(PathToIdList(FromNativePath(P("w/f")), abs), S_OK);
  ListHolder absHolder(abs);
  std::shared_ptr<IShellFolder> parent;
  LPITEMIDLIST parentList = nullptr, item = nullptr;
  ASSERT_EQ(SplitAbsIdList(abs, parent, parentList, item), S_OK);
  ListHolder p1(parentList), i1(item);
  EXPECT_EQ(IdListToPath(parentList), FromNativePath(P("w")));
  EXPECT_EQ(GetDisplayNameOfEx(parent.get(), item, SHGDN_INFOLDER), "f");
  EXPECT_EQ(GetDisplayNameOfEx(parent.get(), item, SHGDN_FORPARSING), FromNativePath(P("w/f")));
  // The desktop is its folder on disk.
  ASSERT_EQ(SplitAbsIdList(nullptr, parent, parentList, item), S_OK);
  // The variables were used again for this second result; the first pair stays with p1 and i1, so
  // new holders are needed.
  ListHolder p2(parentList), i2(item);
  EXPECT_EQ(GetDisplayNameOfEx(parent.get(), item, SHGDN_FORPARSING), FromNativePath(desktop));
  LPITEMIDLIST dp = nullptr, di = nullptr;
  ASSERT_EQ(SplitDesktopDirIdList(dp, di), S_OK);
  ListHolder p3(dp), i3(di);
  // The desktop's folder lies directly in the home folder, so its parent list is the home path.
  EXPECT_EQ(IdListToPath(dp), FromNativePath(home));

  std::shared_ptr<IContextMenu> cm;
  ASSERT_EQ(GetUIObjectOfAbsIdList(abs, cm), S_OK);
  std::vector<AnsiString> hints;
  auto hint = [&](TObject*, const AnsiString& h) { hints.push_back(h); };
  // Only the first value names a command, 1002 for copying. With MF_POPUP the low word stands for
  // a submenu, 999 lies below the first id and 1050 beyond the last; each of these gives an empty
  // hint, which clears the one shown before.
  for (WPARAM w : {MAKEWPARAM(1002, 0), MAKEWPARAM(1002, MF_POPUP), MAKEWPARAM(999, 0), MAKEWPARAM(1050, 0)}) {
    TMessage m;
    m.Msg = WM_MENUSELECT;
    m.WParam = w;
    HandleMenuSelect(m, cm.get(), nullptr, hint);
  }
  EXPECT_EQ(hints, (std::vector<AnsiString>{R("Копирует выбранные объекты в буфер обмена"), "", "", ""}));

  // The shortest pair around the limit: four characters count as long, three do not.
  EXPECT_TRUE(IsLongDrivePath("/abc"));
  EXPECT_FALSE(IsLongDrivePath("/ab"));
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  EXPECT_EQ(GetParentFormHandle(button), form.Handle());
  TButton loose(nullptr);
  // A control without a parent has no form, and the result is null instead of a failure.
  EXPECT_EQ(GetParentFormHandle(&loose), nullptr);
  EXPECT_THROW(RaiseSysError(ENOENT), Exception);
  // The hour-glass only for the pause.
  Screen->SetCursor(crDefault);
  WaitCursorSleep(1);
  EXPECT_EQ(Screen->Cursor(), crDefault);
}

// A data object of one file, as the tree and the list make them.
IDataObject* FileData(const std::string& dir, const std::string& name) {
  LPITEMIDLIST parent = nullptr;
  EXPECT_EQ(PathToIdList(FromNativePath(dir), parent), S_OK);
  ListHolder parentHolder(parent);
  std::shared_ptr<IShellFolder> folder;
  EXPECT_EQ(BindToFolder(parent, folder), S_OK);
  LPITEMIDLIST rel = nullptr;
  EXPECT_EQ(folder->ParseDisplayName(FromNativePath(name), nullptr, &rel, nullptr), S_OK);
  ListHolder relHolder(rel);
  std::vector<LPCITEMIDLIST> items{rel};
  // The object gets the item both as an id list relative to its folder and as a full path. The
  // caller holds the reference and has to release it.
  return TUiShellDataObject::Create(parent, items, {FromNativePath(dir + "/" + name)});
}

TEST_F(ContextMenu, FoldersAndTheDesktopHandOutDropTargets) {
  MakeFile("w/f", "data");
  MakeDir("w/sub");
  IDataObject* data = FileData(P("w"), "f");
  ASSERT_NE(data, nullptr);
  struct Case {
    const char* name;
    std::string path;  // empty: the desktop itself
    HRESULT result;
    std::string landsIn;
  };
  const Case cases[] = {
      {"a folder", P("w/sub"), S_OK, P("w/sub")},
      {"the desktop", "", S_OK, desktop},
      {"a file", P("w/f"), E_NOINTERFACE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LPITEMIDLIST abs = nullptr;
    // For the desktop the list stays null, which stands for the desktop itself.
    if (!c.path.empty()) {
      ASSERT_EQ(PathToIdList(FromNativePath(c.path), abs), S_OK);
    }
    ListHolder holder(abs);
    // A made-up non-null start value proves that the refused case sets the pointer to null.
    IDropTarget* target = reinterpret_cast<IDropTarget*>(1);
    EXPECT_EQ(GetUIObjectOfAbsIdList(abs, target), c.result);
    if (FAILED(c.result)) {
      EXPECT_EQ(target, nullptr);
      continue;
    }
    ASSERT_NE(target, nullptr);
    // The control key asks for a copy, so w/f stays in place and the same data object serves the
    // next drop.
    EXPECT_EQ(DropOnShellTarget(target, data, MK_CONTROL, TPoint{0, 0}, DROPEFFECT_COPY), DROPEFFECT_COPY);
    target->Release();
    // Pending messages are run before the result is looked for, so work the drop has put off is
    // done by then.
    guitest::RunUntilIdle();
    EXPECT_EQ(ReadAll(c.landsIn + "/f"), "data");
    // The desktop gets the same file again below; with this copy gone, that drop meets no taken
    // name and the check cannot pass on an old file.
    std::remove((c.landsIn + "/f").c_str());
  }
  // The desktop's folder on disk by its own routine.
  IDropTarget* desk = nullptr;
  ASSERT_EQ(GetDesktopDirDropTarget(desk), S_OK);
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(DropOnShellTarget(desk, data, MK_CONTROL, TPoint{0, 0}, DROPEFFECT_COPY), DROPEFFECT_COPY);
  desk->Release();
  guitest::RunUntilIdle();
  EXPECT_EQ(ReadAll(desktop + "/f"), "data");
  // Released last, since each of the drops above uses this one object.
  data->Release();
}

}  // namespace
}  // namespace shelltests
