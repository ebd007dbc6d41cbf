/*
 * Provides command-line, string and path helpers, a hand-managed pointer list, chained message
 * handlers for windows, and the single-instance protocol. The pointer list also stores the
 * handlers of each window, in a process-wide map that HandlerProc consults for incoming messages.
 * IsFirstInstance comes first in the protocol: it either serves this process's windows or sets up
 * the link through which a later start finds them. That later start can then send its
 * CommandLinePaths with HandOverToFirstInstance, packed by HandOverText and unpacked by
 * HandOverPaths.
 */
#include "app/AppUtils.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

#include "platform/core/InstanceLock.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/InstanceLink.h"
#include "platform/shell/ShellAPI.h"

// ---------------------------------------------------------------------------
// The command line

namespace {

// The cast to unsigned matters where char is signed: bytes from 128 up, such as Cyrillic letters,
// would otherwise be negative and count as blanks.
bool NeedsQuotes(const AnsiString& arg) {
  if (arg.empty()) return true;
  for (char c : arg)
    if (static_cast<unsigned char>(c) <= 32) return true;
  return false;
}

// NUL is not a blank, so loops that skip blanks stop at the end of the text.
bool IsBlank(char c) { return c != 0 && static_cast<unsigned char>(c) <= 32; }

}  // namespace

AnsiString GetCommandLineA() {
  AnsiString text;
  for (int i = 0; i <= ParamCount(); ++i) {
    const AnsiString arg = ParamStr(i);
    if (i > 0) text += ' ';
    text += NeedsQuotes(arg) ? "\"" + arg + "\"" : arg;
  }
  return text;
}

// Scans from the start for each call. In the text ed "" "a b" c with n = 1, round 0 takes ed;
// round 1 passes over the empty pair and takes "a b", whose quotes come off at the end. A negative
// n gives an empty result.
AnsiString CmdLineParamOf(const AnsiString& CommandLine, int n) {
  const char* p = CommandLine.c_str();
  AnsiString result;
  for (int k = 0; k <= n; ++k) {
    // Blanks, and empty quote pairs standing where a parameter begins.
    for (;;) {
      while (IsBlank(*p)) ++p;
      if (p[0] == '"' && p[1] == '"') {
        p += 2;
        continue;
      }
      break;
    }
    const char* start = p;
    while (*p && !IsBlank(*p)) {
      if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        // An unclosed quote runs to the end of the text; the test keeps p from stepping past the
        // terminator.
        if (*p) ++p;
      } else {
        ++p;
      }
    }
    if (p == start) return {};  // the end of the text: no parameter k
    result.assign(start, p);
  }
  // Quotes come off only when they are both the first and the last character: x="a b" keeps its
  // pair.
  if (result.size() >= 2 && result.front() == '"' && result.back() == '"')
    result = result.substr(1, result.size() - 2);
  return result;
}

namespace {
// The process's arguments as parameters: each argument whole, whatever it
// holds; an empty one stands for nothing, as an empty pair of quotes does in
// a command-line text.
std::vector<AnsiString> Params() {
  std::vector<AnsiString> params;
  // Skipping empty arguments shifts the numbering: with the arguments a, an empty one and b,
  // parameter 2 is b. CmdLineParamCount uses the same list, so count and index agree.
  for (int i = 1; i <= ParamCount(); ++i)
    if (AnsiString arg = ParamStr(i); !arg.empty()) params.push_back(std::move(arg));
  return params;
}
}  // namespace

AnsiString CmdLineParam(int n) {
  if (n == 0) return ParamStr(0);
  const std::vector<AnsiString> params = Params();
  return n > 0 && n <= static_cast<int>(params.size()) ? params[static_cast<std::size_t>(n - 1)] : AnsiString();
}

int CmdLineParamCount() { return static_cast<int>(Params().size()); }

// ---------------------------------------------------------------------------
// Strings and paths

AnsiString CutToken(AnsiString& S, const TCodeCharSet& Separators) {
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (Separators.Contains(S[i])) {
      AnsiString head = S.substr(0, i);
      // The separator goes too: "a,b,c" cut at a comma returns "a" and leaves "b,c". A leading
      // separator returns an empty part while S still holds text, so an empty result does not mean
      // the end.
      S.erase(0, i + 1);
      return head;
    }
  }
  AnsiString all;
  all.swap(S);
  return all;
}

bool ReplaceFirst(AnsiString& S, const AnsiString& OldText, const AnsiString& NewText) {
  // find would match an empty text at position 0 and NewText would be inserted there.
  if (OldText.empty()) return false;
  const auto at = S.find(OldText);
  if (at == AnsiString::npos) return false;
  S.replace(at, OldText.size(), NewText);
  return true;
}

namespace {

bool IsNameDelimiter(char c) { return c == '\\' || c == '/'; }

AnsiString ShellDisplayName(const AnsiString& path) {
  std::shared_ptr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(&desktop)) || !desktop) return {};
  LPITEMIDLIST pidl = nullptr;
  if (FAILED(desktop->ParseDisplayName(path, nullptr, &pidl, nullptr)) || !pidl) return {};
  SHFILEINFO info;
  const bool ok = SHGetFileInfo(pidl, 0, &info, SHGFI_PIDL | SHGFI_DISPLAYNAME) != 0;
  // The item list was allocated by the shell and belongs to the caller; it is released on both
  // outcomes, after SHGetFileInfo has read it.
  CoTaskMemFree(pidl);
  return ok ? info.szDisplayName : AnsiString();
}

}  // namespace

// Each component is looked up under the prefix built so far. For C:\dir\a.txt the drive is kept as
// written, then the shell is asked for C:\dir and for C:\dir\a.txt. A component the shell cannot
// name keeps its own text.
AnsiString PathDisplayName(const AnsiString& Path) {
  AnsiString result;
  std::size_t pos = 0;
  bool first = true;
  // The equal case matters for a path ending in a separator: the last round has an empty part but
  // still appends that separator.
  while (pos <= Path.size()) {
    std::size_t end = pos;
    while (end < Path.size() && !IsNameDelimiter(Path[end])) ++end;
    const AnsiString part = Path.substr(pos, end - pos);
    if (!first) result += Path[pos - 1];  // the path's own separator
    if (first && part.size() == 2 && part[1] == ':') {
      result += part;
    } else if (!part.empty()) {
      const AnsiString name = ShellDisplayName(result + part);
      result += name.empty() ? part : name;
    }
    first = false;
    if (end >= Path.size()) break;
    pos = end + 1;
  }
  // If the rebuilt name has no dot, the path's own extension is appended.
  if (FileExtPart(result).empty()) result += FileExtPart(Path);
  return result;
}

AnsiString FileNamePart(const AnsiString& Path) {
  const auto at = Path.find_last_of("\\/:");
  return at == AnsiString::npos ? Path : Path.substr(at + 1);
}

AnsiString FileExtPart(const AnsiString& Path) {
  // Cutting the folder off first keeps a dot in it from counting: dir.x\name has no extension. A
  // name such as .htaccess is all extension.
  const AnsiString name = FileNamePart(Path);
  const auto dot = name.rfind('.');
  return dot == AnsiString::npos ? AnsiString() : name.substr(dot);
}

std::vector<AnsiString> ListVisibleFiles(const AnsiString& Dir, const AnsiString& Mask) {
  std::vector<AnsiString> names = ListDirectory(Dir, Mask, false);
  std::erase_if(names, [](const AnsiString& n) { return !n.empty() && n[0] == '.'; });
  return names;
}

AnsiString FileNameNoExt(const AnsiString& Path) {
  const AnsiString name = FileNamePart(Path);
  const auto dot = name.rfind('.');
  return dot == AnsiString::npos ? name : name.substr(0, dot);
}

AnsiString ExeDirectory() { return ExtractFilePath(CmdLineParam(0)); }

AnsiString IntToDecStr(int Value) { return std::to_string(Value); }

// ---------------------------------------------------------------------------
// The pointer list

TPtrList* NewPtrList(int Delta) {
  auto* list = new TPtrList;
  list->Delta = Delta;
  return list;
}

void PtrListSetCapacity(TPtrList* List, int NewCapacity) {
  // Raising the request to Count means shrinking cannot drop items.
  if (NewCapacity < List->Count) NewCapacity = List->Count;
  if (NewCapacity == List->Capacity) return;
  void** items = NewCapacity > 0 ? new void*[static_cast<std::size_t>(NewCapacity)] : nullptr;
  for (int i = 0; i < List->Count; ++i) items[i] = List->Items[i];
  // Released after the copy above, which still reads the old array.
  delete[] List->Items;
  List->Items = items;
  List->Capacity = NewCapacity;
}

int PtrListAdd(TPtrList* List, void* Item) {
  // With Delta 0 the capacity grows 1, 2, 3, 4, 6, 8, 11; the added one guarantees room even from
  // an empty list.
  if (List->Count == List->Capacity)
    PtrListSetCapacity(List, List->Capacity + (List->Delta > 0 ? List->Delta : List->Count / 4 + 1));
  List->Items[List->Count] = Item;
  return List->Count++;
}

int PtrListIndexOf(const TPtrList* List, const void* Item) {
  for (int i = 0; i < List->Count; ++i)
    if (List->Items[i] == Item) return i;
  return -1;
}

// Frees the array but not what the items point to; Delta stays, so the list can be filled again.
void PtrListClear(TPtrList* List) {
  delete[] List->Items;
  List->Items = nullptr;
  List->Count = 0;
  List->Capacity = 0;
}

void PtrListFree(TPtrList* List) {
  if (!List) return;
  PtrListClear(List);
  delete List;
}

// ---------------------------------------------------------------------------
// Handlers attached to a window

namespace {

// PtrListFree is the deleter, so erasing a map entry also frees its pointer list.
struct THandlerList {
  std::unique_ptr<TPtrList, void (*)(TPtrList*)> Handlers{NewPtrList(), &PtrListFree};
  WindowProc Previous;
};

std::map<HWND, THandlerList>& HandlerLists() {
  static std::map<HWND, THandlerList> lists;
  return lists;
}

LRESULT HandlerProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  auto it = HandlerLists().find(Wnd);
  if (it == HandlerLists().end()) return DefWindowProc(Wnd, Msg, W, L);
  // A copy: a handler may attach or detach while the walk goes on.
  const std::vector<void*> handlers(it->second.Handlers->Items,
                                    it->second.Handlers->Items + it->second.Handlers->Count);
  // Copied before the handlers run: one that destroys the window causes a nested WM_NCDESTROY,
  // which erases the entry and leaves the iterator dangling.
  const WindowProc previous = it->second.Previous;
  TMessage m{Msg, W, L, 0};
  bool handled = false;
  for (auto h = handlers.rbegin(); h != handlers.rend() && !handled; ++h)
    handled = reinterpret_cast<TWndHandler>(*h)(Wnd, m);
  // The previous procedure gets the original W and L; changes a handler makes in m reach only the
  // handlers after it.
  LRESULT result = handled ? m.Result : CallWindowProc(previous, Wnd, Msg, W, L);
  // Erased by key, since the iterator may be stale by now. Dropping the entry with the window lets
  // a reused handle start with a fresh list.
  if (Msg == WM_NCDESTROY) HandlerLists().erase(Wnd);
  return result;
}

}  // namespace

void AttachWndHandler(HWND Wnd, TWndHandler Handler) {
  if (!Wnd || !Handler || !IsWindow(Wnd)) return;
  auto it = HandlerLists().find(Wnd);
  // The procedure is replaced once per window. Doing it again would store HandlerProc as its own
  // Previous, and an unhandled message would recurse without end.
  if (it == HandlerLists().end()) {
    it = HandlerLists().emplace(Wnd, THandlerList{}).first;
    it->second.Previous = SetWindowProc(Wnd, &HandlerProc);
  }
  void* item = reinterpret_cast<void*>(Handler);
  if (PtrListIndexOf(it->second.Handlers.get(), item) < 0) PtrListAdd(it->second.Handlers.get(), item);
}

void DetachWndHandler(HWND Wnd, TWndHandler Handler) {
  auto it = HandlerLists().find(Wnd);
  if (it == HandlerLists().end()) return;
  TPtrList* list = it->second.Handlers.get();
  const int i = PtrListIndexOf(list, reinterpret_cast<void*>(Handler));
  if (i < 0) return;
  // Closing the gap keeps the order of attachment, which decides the order of calls. The window
  // keeps HandlerProc even when the list becomes empty, so a later attach just adds to it.
  for (int k = i + 1; k < list->Count; ++k) list->Items[k - 1] = list->Items[k];
  --list->Count;
}

// ---------------------------------------------------------------------------
// Single instance

namespace {

std::unique_ptr<TInstanceLock>& InstanceLock() {
  static std::unique_ptr<TInstanceLock> lock;
  return lock;
}

}  // namespace

bool IsFirstInstance(const AnsiString& Identifier) {
  // One instance for each display: a start on another display has windows
  // of its own there.
  const AnsiString name = PerDisplayName(Identifier);
  // The lock object is kept even when acquiring fails, so a later call tries the same lock again
  // until ForgetInstanceLock drops it.
  if (!InstanceLock()) InstanceLock() = std::make_unique<TInstanceLock>(name);
  if (!InstanceLock()->TryAcquire()) {
    // Needed before HandOverToFirstInstance, whose FindWindow looks for a window of another
    // process.
    UseWindowLink(name);
    return false;
  }
  // Later starts reach this process's windows through the link. Without it
  // they could not hand anything over, but this start still runs.
  if (!ServeWindows(name))
    std::fprintf(stderr, "vellumar: later starts cannot reach this one: no socket at %s\n",
                 ToNativePath(WindowLinkSocketName(name)).c_str());
  return true;
}

bool HoldsInstanceLock() { return InstanceLock() && InstanceLock()->Held(); }

void ForgetInstanceLock() { InstanceLock().reset(); }

// ---------------------------------------------------------------------------
// The hand-over

namespace {
// Marks a text made by HandOverText: entries "<length>:<path>;".
constexpr char kListMark = '\x01';
}  // namespace

AnsiString HandOverText(const std::vector<AnsiString>& Paths) {
  AnsiString text;
  if (Paths.empty()) return text;
  text += kListMark;
  // The length lets a path hold any character: C:\a;b.txt becomes 10:C:\a;b.txt; and is read back
  // by count, not by its semicolons.
  for (const AnsiString& p : Paths) text += IntToDecStr(static_cast<int>(p.size())) + ":" + p + ";";
  return text;
}

std::vector<AnsiString> HandOverPaths(const AnsiString& Text) {
  std::vector<AnsiString> paths;
  if (!Text.empty() && Text[0] == kListMark) {
    std::size_t pos = 1;
    while (pos < Text.size()) {
      std::size_t digits = pos;
      std::size_t len = 0;
      // The bound on len stops the loop once the number exceeds the text's size, before more
      // digits could overflow it.
      while (digits < Text.size() && Text[digits] >= '0' && Text[digits] <= '9' && len <= Text.size())
        len = len * 10 + static_cast<std::size_t>(Text[digits++] - '0');
      // The end test comes before the subtraction, which would wrap around if digits had reached
      // the size.
      if (digits == pos || digits >= Text.size() || Text[digits] != ':' ||
          len > Text.size() - digits - 1)
        break;  // a damaged list: what was read so far
      const std::size_t start = digits + 1;
      paths.push_back(Text.substr(start, len));
      pos = start + len;
      if (pos < Text.size() && Text[pos] == ';') ++pos;
    }
    return paths;
  }
  // The plain form: each path up to the next ";", read in one pass.
  std::size_t pos = 0;
  while (pos < Text.size()) {
    std::size_t end = Text.find(';', pos);
    if (end == AnsiString::npos) end = Text.size();
    // Empty pieces are dropped: "a;;b;" gives a and b.
    if (end > pos) paths.push_back(Text.substr(pos, end - pos));
    pos = end + 1;
  }
  return paths;
}

std::vector<AnsiString> CommandLinePaths() {
  std::vector<AnsiString> paths;
  const int count = CmdLineParamCount();
  // Made absolute here because the running instance may have another current folder.
  for (int i = 1; i <= count; ++i) paths.push_back(ExpandFileName(CmdLineParam(i)));
  return paths;
}

int HandOverToFirstInstance(const std::vector<AnsiString>& Paths, int TimeoutMs) {
  const AnsiString text = HandOverText(Paths);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  for (;;) {
    // The running instance's main window and its hand-over edit.
    HWND wnd = FindWindow("TNoteForm", nullptr);
    // Both windows are looked up anew in each round, as they may appear between tries.
    HWND edit = wnd ? FindWindowEx(wnd, nullptr, "TEdit", nullptr) : nullptr;
    if (edit && SendMessage(edit, WM_SETTEXT, 4, reinterpret_cast<LPARAM>(text.c_str())) != 0)
      return 0;
    // Tested after the attempt, so even a timeout of 0 makes one try. The steady clock keeps
    // changes of the system time from affecting the wait.
    if (std::chrono::steady_clock::now() >= deadline) break;
    // The running instance may still be starting.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::fprintf(stderr, "vellumar: another instance runs but did not take the files:");
  for (const AnsiString& p : Paths) std::fprintf(stderr, " \"%s\"", ToNativePath(p).c_str());
  std::fprintf(stderr, "\n");
  return 1;
}
