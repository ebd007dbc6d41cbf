// The context menu of file-system items: its commands in a menu of the
// layer, their verbs and help texts, and what each does.

#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ChoiceDlg.h"
#include "platform/gui/DataObject.h"
#include "platform/gui/WinMenus.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellMenu.h"
#include "platform/shell/detail/Shell.h"

namespace shellmenu {

namespace {

// Builds the context menu for a fixed set of items and carries out the commands chosen from it.
// Each command is known by an offset, which is its row in kCommands or, from kCmdFirstApp up, a
// place in the list of applications. QueryContextMenu puts the permitted offsets into a menu,
// GetCommandString describes one, and InvokeCommand takes an offset or a verb and runs it. All
// three ask Allowed first, so what is shown and what can be run follow the same rule. The query
// flags and the application list are kept between calls.
struct Command {
  const char* verb;
  const char* text;  // with the access letter
  const char* help;
};

// Rows are looked up by command offset, so their order must match the kCmd constants, and
// OffsetOfVerb needs a row for every offset below kCmdFirstApp.
const Command kCommands[] = {
    {"open", "&Открыть", "Открывает выбранные объекты"},
    {"cut", "Вы&резать", "Вырезает выбранные объекты в буфер обмена"},
    {"copy", "&Копировать", "Копирует выбранные объекты в буфер обмена"},
    {"paste", "Вст&авить", "Вставляет в эту папку объекты из буфера обмена"},
    {"delete", "&Удалить", "Перемещает выбранные объекты в корзину"},
    {"rename", "Переименова&ть", "Переименовывает выбранный объект"},
    {"properties", "Сво&йства", "Показывает свойства выбранных объектов"},
};
// GetCommandString puts this before an application's Id, and OffsetOfVerb strips it again to find
// the application.
constexpr const char* kOpenWithVerb = "openwith:";

AnsiString Ru(const char* utf8) { return Utf8ToAnsi(utf8); }

using shellns::BaseNameOf;
using shellns::FileUrl;

class TShellContextMenu final : public IContextMenu2 {
public:
  explicit TShellContextMenu(std::vector<TMenuItemTarget> items) : items_(std::move(items)) {}

  // Returns the largest offset used plus one, not the number of items added, so the caller knows
  // which ids are taken.
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override {
    if (!IsMenu(menu)) return E_INVALIDARG;
    // Stored before any insert because Allowed reads it to decide on renaming.
    flags_ = flags;
    UINT pos = index;
    UINT largest = 0;
    bool any = false;
    bool separatorDue = false;
    // A command that is not permitted or whose id would pass `last` is skipped; the others keep
    // their fixed ids, first + offset.
    auto insert = [&](UINT offset, UINT extra = 0) {
      if (!Allowed(offset) || first + offset > last) return;
      // The line is drawn only when an item really follows it, so a group left out entirely gives
      // no doubled or trailing separator.
      if (separatorDue && any) InsertMenu(menu, pos++, MF_BYPOSITION | MF_SEPARATOR, 0, "");
      separatorDue = false;
      InsertMenu(menu, pos++, MF_BYPOSITION | MF_STRING | extra, first + offset, Ru(kCommands[offset].text));
      largest = std::max(largest, offset + 1);
      any = true;
    };
    insert(kCmdOpen, MF_DEFAULT);
    // Stops before Apps(), which saves looking up the item's type when only the default command is
    // wanted.
    if (flags & CMF_DEFAULTONLY) return static_cast<HRESULT>(largest);
    // Open with: the applications of the item's type, the default first.
    if (Apps().size() > 0 && first + kCmdFirstApp <= last) {
      HMENU sub = CreatePopupMenu();
      // apps_ can be read directly since the Apps() call above has filled it. The list is cut
      // where the ids run out.
      for (UINT i = 0; i < apps_.size() && first + kCmdFirstApp + i <= last; ++i) {
        AnsiString name = apps_[i].Name;
        AnsiString escaped;
        // A single & would mark an access letter, so a name like "A&B" is passed as "A&&B".
        for (char c : name) escaped += c == '&' ? AnsiString("&&") : AnsiString(1, c);
        AppendMenu(sub, MF_STRING, first + kCmdFirstApp + i, escaped);
        largest = std::max(largest, kCmdFirstApp + i + 1);
      }
      InsertMenu(menu, pos++, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), Ru("Открыть &с помощью"));
      any = true;
    }
    separatorDue = true;
    insert(kCmdCut);
    insert(kCmdCopy);
    // Paste on a folder stays visible but grey when the clipboard has no files. Allowed does not
    // look at the clipboard, so InvokeCommand checks it again.
    insert(kCmdPaste, ClipboardHasFiles() ? UINT{0} : UINT{MF_GRAYED});
    separatorDue = true;
    insert(kCmdDelete);
    insert(kCmdRename);
    separatorDue = true;
    insert(kCmdProperties);
    return static_cast<HRESULT>(largest);
  }

  HRESULT GetCommandString(UINT_PTR id, UINT type, AnsiString* name) override {
    if (name) name->clear();
    const UINT offset = static_cast<UINT>(id);
    // Also keeps the table and list lookups below within bounds.
    if (!Allowed(offset)) return E_INVALIDARG;
    // Answered before the check of `name`, because validation needs no place for text.
    if (type == GCS_VALIDATEA) return S_OK;
    if (!name) return E_INVALIDARG;
    if (offset >= kCmdFirstApp) {
      const TDesktopApp& app = Apps()[offset - kCmdFirstApp];
      *name = type == GCS_VERBA ? AnsiString(kOpenWithVerb) + app.Id
                                : Ru("Открывает выбранный объект в программе «") + app.Name + Ru("»");
      return type == GCS_VERBA || type == GCS_HELPTEXTA ? S_OK : E_INVALIDARG;
    }
    if (type == GCS_VERBA) *name = kCommands[offset].verb;
    else if (type == GCS_HELPTEXTA) *name = Ru(kCommands[offset].help);
    else return E_INVALIDARG;
    return S_OK;
  }

  HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* info) override {
    if (!info) return E_INVALIDARG;
    UINT offset = info->verbOffset;
    // A verb given as text wins over the numeric offset.
    if (!info->lpVerb.empty()) {
      if (!OffsetOfVerb(info->lpVerb, &offset)) return E_INVALIDARG;
    }
    // Past this point there is at least one item, exactly one folder for paste, and a valid index
    // for an application.
    if (!Allowed(offset)) return E_INVALIDARG;
    const bool noUi = info->fMask & CMIC_MASK_FLAG_NO_UI;
    std::vector<std::string> paths;
    for (const TMenuItemTarget& t : items_) paths.push_back(t.Path);
    std::string error;
    bool ok = true;
    switch (offset) {
      case kCmdOpen:
        // A failure does not stop the loop; the remaining items are still opened, and the message
        // names the last one that failed.
        for (const std::string& p : paths)
          if (!shellns::RunOpener(FileUrl(p))) {
            ok = false;
            error = "Не удалось открыть «" + BaseNameOf(p) + "»: не найдена программа для этого файла";
          }
        break;
      case kCmdCut:
      case kCmdCopy:
        ok = shellops::SetFileClipboard(paths, offset == kCmdCut);
        if (!ok) error = "Не удалось поместить файлы в буфер обмена";
        break;
      case kCmdPaste: {
        std::vector<std::string> sources;
        bool cut = false;
        if (!shellops::GetFileClipboard(&sources, &cut)) {
          ok = false;
          error = "В буфере обмена нет файлов";
          break;
        }
        ok = RunFileJob(info->hwnd, cut ? shellops::TOpKind::Move : shellops::TOpKind::Copy, sources, paths[0], noUi,
                        &error, cut);
        break;
      }
      case kCmdDelete:
        // Asked first, where boxes may be shown; No does nothing.
        if (!noUi && !ConfirmTrash()) return S_FALSE;
        ok = shellops::TrashItems(
            paths,
            [noUi](const std::string& path) {
              // With no way to ask, permanent deletion is refused.
              if (noUi) return false;
              const AnsiString text = Ru("Корзина не может принять «") + FromNativePath(BaseNameOf(path)) +
                                      Ru("».\n\nУдалить его навсегда? Восстановить его будет нельзя.");
              // Button 0 is Yes, but the default is button 1, No, unlike in ConfirmTrash, since
              // this deletion cannot be undone.
              return ChoiceDlg(text, mtConfirmation, {Ru("Да"), Ru("Нет")}, 1, 1) == 0;
            },
            &error);
        break;
      case kCmdRename:
        // The view that showed the menu edits the name in place and renames
        // through its folder: there is nothing to do without it.
        return E_NOTIMPL;
      case kCmdProperties:
        ShowProperties(info->hwnd, items_);
        break;
      // Allowed has refused every other offset, so only applications arrive here.
      default: ok = LaunchApplication(Apps()[offset - kCmdFirstApp], paths, &error); break;
    }
    // With CMIC_MASK_FLAG_NO_UI the caller learns of a failure from E_FAIL alone.
    if (!ok && !error.empty() && !noUi) MessageDlg(FromNativePath(error), mtError, {mbOK});
    return ok ? S_OK : E_FAIL;
  }

  HRESULT HandleMenuMsg(UINT, WPARAM, LPARAM) override { return S_OK; }

private:
  // "Move to the trash?" about the items, Yes the default.
  bool ConfirmTrash() const {
    // items_[0] exists here because Allowed refuses deletion for an empty list.
    AnsiString text;
    if (items_.size() > 1)
      text = Ru("Вы действительно хотите переместить эти объекты (") + IntToStr(static_cast<int>(items_.size())) +
             Ru(") в корзину?");
    else if (items_[0].Folder)
      text = Ru("Вы действительно хотите переместить папку «") + FromNativePath(BaseNameOf(items_[0].Path)) +
             Ru("» и всё её содержимое в корзину?");
    else
      text = Ru("Вы действительно хотите переместить «") + FromNativePath(BaseNameOf(items_[0].Path)) +
             Ru("» в корзину?");
    return ChoiceDlg(text, mtConfirmation, {Ru("Да"), Ru("Нет")}, 0, 1) == 0;
  }

  // One item without the bit rules the command out for the whole selection.
  bool AllHave(SFGAOF bit) const {
    for (const TMenuItemTarget& t : items_)
      if (!(t.Attributes & bit)) return false;
    return !items_.empty();
  }

  bool Allowed(UINT offset) {
    if (items_.empty()) return false;
    switch (offset) {
      case kCmdOpen: return true;
      case kCmdCut: return AllHave(SFGAO_CANMOVE);
      case kCmdCopy: return AllHave(SFGAO_CANCOPY);
      case kCmdPaste: return items_.size() == 1 && items_[0].Folder;
      case kCmdDelete: return AllHave(SFGAO_CANDELETE);
      // flags_ is CMF_NORMAL until QueryContextMenu runs, so renaming is refused unless a menu was
      // asked for with CMF_CANRENAME.
      case kCmdRename: return (flags_ & CMF_CANRENAME) && items_.size() == 1 && AllHave(SFGAO_CANRENAME);
      case kCmdProperties: return true;
      // The first test must come first: the subtraction is unsigned and would wrap for a smaller
      // offset.
      default: return offset >= kCmdFirstApp && offset - kCmdFirstApp < Apps().size();
    }
  }

  bool OffsetOfVerb(const AnsiString& verb, UINT* offset) {
    for (UINT i = 0; i < kCmdFirstApp; ++i)
      if (AnsiSameText(verb, kCommands[i].verb)) {
        *offset = i;
        return true;
      }
    const size_t n = std::strlen(kOpenWithVerb);
    // Something must follow the prefix. The prefix matches in either case, the Id only exactly.
    if (verb.size() > n && AnsiSameText(verb.substr(0, n), kOpenWithVerb))
      for (UINT i = 0; i < Apps().size(); ++i)
        if (verb.substr(n) == apps_[i].Id) {
          *offset = kCmdFirstApp + i;
          return true;
        }
    return false;
  }

  const std::vector<TDesktopApp>& Apps() {
    if (!appsRead_) {
      // Set before the lookup so that an empty result is remembered too. With several items the
      // list stays empty and no application is offered.
      appsRead_ = true;
      if (items_.size() == 1) apps_ = ApplicationsFor(MimeTypeOf(items_[0].Path));
    }
    return apps_;
  }

  static bool ClipboardHasFiles() {
    std::vector<std::string> paths;
    bool cut = false;
    return shellops::GetFileClipboard(&paths, &cut);
  }

  std::vector<TMenuItemTarget> items_;
  std::vector<TDesktopApp> apps_;
  bool appsRead_ = false;
  UINT flags_ = CMF_NORMAL;
};

}  // namespace

std::shared_ptr<IContextMenu2> MakeContextMenu(std::vector<TMenuItemTarget> Items) {
  return std::make_shared<TShellContextMenu>(std::move(Items));
}

}  // namespace shellmenu
