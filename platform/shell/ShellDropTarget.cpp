// The drop effect rule and the folder's drop target.

#include "platform/shell/ShellDropTarget.h"

#include <sys/stat.h>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ChoiceDlg.h"
#include "platform/gui/DataObject.h"
#include "platform/shell/ShellFileOps.h"
#include "platform/shell/ShellMenu.h"

namespace shellops {

namespace {

// Decides what dropping files onto a folder does and starts the job. The drop target reads the
// paths when a drag enters and keeps them in sources_, so each DragOver only works out the effect
// again for the keys held. Drop reads the paths afresh, decides once more and passes the work to
// shellmenu::RunFileJob. Folder nesting is judged by comparing path text, with trailing slashes
// cut first.
std::string Trimmed(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The slash check keeps "/a/bc" from counting as inside "/a/b". `folder` must have no trailing
// slash; the root, which cannot lose its own, is handled separately.
bool Inside(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  if (folder == "/") return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

}  // namespace

DWORD DropEffectFor(DWORD KeyState, DWORD Allowed, const std::vector<std::string>& Sources,
                    const std::string& TargetDir) {
  // Drops other bits, such as scrolling, so that zero means no operation is allowed.
  Allowed &= DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (Sources.empty() || TargetDir.empty() || Allowed == 0) return DROPEFFECT_NONE;
  const std::string target = Trimmed(TargetDir);
  // One bad source refuses the whole drop: "/a/b" cannot go into "/a/b/c".
  for (const auto& s : Sources)
    if (s.empty() || Inside(target, Trimmed(s))) return DROPEFFECT_NONE;
  const bool ctrl = KeyState & MK_CONTROL;
  const bool shift = KeyState & MK_SHIFT;
  const bool alt = KeyState & MK_ALT;
  DWORD wanted = DROPEFFECT_NONE;
  if ((ctrl && shift) || alt) wanted = DROPEFFECT_LINK;
  else if (ctrl) wanted = DROPEFFECT_COPY;
  else if (shift) wanted = DROPEFFECT_MOVE;
  if (wanted) return (wanted & Allowed) ? wanted : DROPEFFECT_NONE;
  struct stat a {}, b {};
  // lstat judges a dragged link by where the link itself lies, while stat follows a link to the
  // target folder. Only the first source is looked at, and a failed call counts as a different
  // file system.
  const bool same = lstat(Sources.front().c_str(), &a) == 0 && stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev;
  const DWORD order[] = {same ? DROPEFFECT_MOVE : DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK};
  for (DWORD e : order)
    if (e & Allowed) return e;
  return DROPEFFECT_NONE;
}

std::vector<std::string> DroppedPaths(IDataObject* Data) {
  std::vector<std::string> paths;
  if (!Data) return paths;
  FORMATETC f{CF_HDROP};
  STGMEDIUM m;
  if (FAILED(Data->GetData(&f, &m))) return paths;
  // The bytes are copied out because the block may be gone after ReleaseStgMedium.
  std::string block(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  std::vector<AnsiString> names;
  if (!DecodeDropFiles(block, &names)) return paths;
  for (const auto& n : names) paths.push_back(ToNativePath(n));
  return paths;
}

namespace {

class TFolderDropTarget final : public TUnknownImpl<IDropTarget> {
public:
  TFolderDropTarget(HWND owner, std::string dir) : owner_(owner), dir_(std::move(dir)) {}


  HRESULT DragEnter(IDataObject* data, DWORD keys, TPoint, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    sources_ = DroppedPaths(data);
    *effect = DropEffectFor(keys, *effect, sources_, dir_);
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, TPoint, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    *effect = DropEffectFor(keys, *effect, sources_, dir_);
    return S_OK;
  }
  HRESULT DragLeave() override {
    sources_.clear();
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, TPoint, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    sources_ = DroppedPaths(data);
    // *effect comes in as the effects the source allows and goes out as the one chosen.
    const DWORD e = DropEffectFor(keys, *effect, sources_, dir_);
    *effect = e;
    if (e == DROPEFFECT_NONE) return S_OK;
    const TOpKind kind = e == DROPEFFECT_MOVE ? TOpKind::Move : e == DROPEFFECT_LINK ? TOpKind::Link : TOpKind::Copy;
    std::string error;
    // The job gets its own list, so sources_ is already empty while it runs.
    const std::vector<std::string> sources = std::move(sources_);
    sources_.clear();
    // A failed job is reported as no effect, though the call itself still returns S_OK.
    if (!shellmenu::RunFileJob(owner_, kind, sources, dir_, false, &error)) {
      *effect = DROPEFFECT_NONE;
      if (!error.empty())
        ChoiceDlg(FromNativePath(error), mtError, {AnsiString("OK")}, 0, 0);
    }
    return S_OK;
  }

private:
  HWND owner_;
  std::string dir_;
  std::vector<std::string> sources_;
};

}  // namespace

IDropTarget* CreateFolderDropTarget(HWND Owner, const std::string& TargetDir) {
  return new TFolderDropTarget(Owner, TargetDir);
}

}  // namespace shellops
