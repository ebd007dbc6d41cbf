// The drag half of the shell controls' shared pieces: the format list and
// its enumerator, the drop source, block copies and the effects a dragged
// id-list array allows.

#include <chrono>
#include <cstring>

#include "shell/UiShellCtrls.h"
#include "shell/UiShellUtils.h"

namespace {

// The block comes from ::operator new, so it must be freed with ::operator delete, as
// TUiFormatEtcList::Clear() does.
DVTARGETDEVICE* CopyTargetDevice(const DVTARGETDEVICE* ptd) {
  if (!ptd) return nullptr;
  const DWORD size = std::max<DWORD>(ptd->tdSize, sizeof(DVTARGETDEVICE));
  auto* copy = static_cast<DVTARGETDEVICE*>(::operator new(size));
  std::memcpy(copy, ptd, size);
  return copy;
}

// Reads the list in place through an index instead of holding a copy, so entries added later are
// seen too.
class TUiFormatEtcEnumerator final : public TUnknownImpl<IEnumFORMATETC> {
public:
  TUiFormatEtcEnumerator(const TUiFormatEtcList* list, int index) : list_(list), index_(index) {}
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    // Fewer entries than asked for is no error: with 3 entries and the index at 2, a request for 2
    // gives one entry, a fetched count of 1 and S_FALSE.
    ULONG n = 0;
    while (n < celt && index_ < list_->Count()) rgelt[n++] = list_->Items(index_++);
    if (fetched) *fetched = n;
    return n < celt ? S_FALSE : S_OK;
  }
  HRESULT Skip(ULONG celt) override {
    // Added in a wider type, so a very large count cannot overflow the int index. With 5 entries
    // and the index at 3, skipping 2 ends at 5 with S_OK; skipping 3 also stops at 5, but with
    // S_FALSE.
    if (static_cast<long long>(index_) + celt > list_->Count()) {
      index_ = list_->Count();
      return S_FALSE;
    }
    index_ += static_cast<int>(celt);
    return S_OK;
  }
  HRESULT Reset() override {
    index_ = 0;
    return S_OK;
  }
  // The clone starts at the current position and then moves on its own.
  HRESULT Clone(IEnumFORMATETC** ppenum) override {
    if (!ppenum) return E_POINTER;
    *ppenum = new TUiFormatEtcEnumerator(list_, index_);
    return S_OK;
  }

private:
  const TUiFormatEtcList* list_;
  int index_;
};

}  // namespace

UINT ShellIdListFormat() {
  static const UINT format = RegisterClipboardFormat("Shell IDList Array");
  return format;
}

void TUiFormatEtcList::Clear() {
  for (auto& f : items_) ::operator delete(f.ptd);
  items_.clear();
}

void TUiFormatEtcList::Add(const FORMATETC& Format) {
  FORMATETC f = Format;
  // The pointer is replaced before the entry is stored, so each target device in items_ belongs to
  // the list and Clear() may free it.
  f.ptd = CopyTargetDevice(Format.ptd);
  items_.push_back(f);
}

void TUiFormatEtcList::AddFormats(const std::vector<UINT>& Formats) {
  for (UINT f : Formats) Add(FORMATETC{f, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
}

HRESULT TUiFormatEtcList::QueryFormat(const FORMATETC& Format) const {
  if (Format.dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
  bool present = false;
  for (const auto& f : items_)
    if (f.cfFormat == Format.cfFormat) {
      // tymed is a set of bits, and one shared medium is enough. After a mismatch the search goes
      // on, because the same format may be held again with another medium. The target device and
      // lindex are not compared.
      if (f.tymed & Format.tymed) return S_OK;
      present = true;
    }
  return present ? DV_E_TYMED : DV_E_FORMATETC;
}

IEnumFORMATETC* TUiFormatEtcList::CreateEnumerator() const { return new TUiFormatEtcEnumerator(this, 0); }

TDropSource::TDropSource(TMouseButton Button)
    : buttonMask_(Button == TMouseButton::mbRight    ? MK_RBUTTON
                  : Button == TMouseButton::mbMiddle ? MK_MBUTTON
                                                     : MK_LBUTTON) {}

HRESULT TDropSource::QueryContinueDrag(bool EscapePressed, DWORD KeyState) {
  constexpr DWORD buttons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
  // The two sides differ just when a button other than the drag's own is down. For a left drag
  // (mask 1): left alone gives 1 and 1, so the drag goes on; left and right give 3 and 1, a
  // cancel; none gives 0 and 0, a drop.
  if (EscapePressed || (KeyState & buttons) != (KeyState & buttonMask_)) return DRAGDROP_S_CANCEL;
  return (KeyState & buttonMask_) ? S_OK : DRAGDROP_S_DROP;
}

HRESULT TDropSource::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

// The source is only read and stays the caller's; the copy is a separate block that the caller
// must free or hand on.
HGLOBAL DuplicateGlobal(HGLOBAL Global) {
  if (!Global) return nullptr;
  const size_t size = GlobalSize(Global);
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!copy) return nullptr;
  if (size) std::memcpy(GlobalLock(copy), GlobalLock(Global), size);
  GlobalUnlock(Global);
  GlobalUnlock(copy);
  return copy;
}

// Data that offers no array, or fails to deliver it, is not restricted. Once an array is there,
// its items decide. A parent folder that cannot be bound raises through OleCheck instead of giving
// an answer.
DWORD GetDataObjectEffects(IDataObject* DataObject) {
  constexpr DWORD all = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (!DataObject) return all;
  FORMATETC f{ShellIdListFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  if (DataObject->QueryGetData(&f) != S_OK) return all;
  STGMEDIUM m;
  if (FAILED(DataObject->GetData(&f, &m))) return all;
  std::string block;
  if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
    // Copied out so that the medium can be released before the parsing, which may return early or
    // raise.
    block.assign(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
    GlobalUnlock(m.hGlobal);
  }
  ReleaseStgMedium(&m);
  // Foreign data: every offset and list is checked before it is read.
  std::string parent;
  std::vector<std::string> items;
  if (!ReadIdListArray(block, &parent, &items)) return DROPEFFECT_NONE;
  std::shared_ptr<IShellFolder> folder;
  OleCheck(BindToFolder(reinterpret_cast<LPCITEMIDLIST>(parent.data()), folder));
  std::vector<LPCITEMIDLIST> lists;
  // These pointers lead into the strings of items, which must stay unchanged until GetAttributesOf
  // has returned.
  for (const auto& i : items) lists.push_back(reinterpret_cast<LPCITEMIDLIST>(i.data()));
  // Goes in as the attributes asked about and comes back as those the items have in common. The
  // copy, move and link attributes have the same bits as the drop effects, so no translation is
  // needed: items allowing 5 (copy, link) and 7 (all) give 5. An empty array keeps all three.
  SFGAOF attributes = all;
  if (!lists.empty() && FAILED(folder->GetAttributesOf(static_cast<UINT>(lists.size()), lists.data(), &attributes)))
    return all;
  return attributes & all;
}

DWORD ShellTickCount() {
  // Cut to the width of a DWORD, the count wraps after about 49.7 days, so use only differences of
  // two values, not their order.
  return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
}

bool DragEdgeScroll(HWND Wnd, const TRect& Client, TPoint ClientPt, DWORD& LastScroll, bool Across) {
  const DWORD now = ShellTickCount();
  // Unsigned subtraction stays right across a wrap: from 4294967290 to 50 is 56 ms, still too
  // soon.
  if (now - LastScroll < 100) return false;
  bool scrolled = false;
  // With Left 0 and Right 200, X up to 25 scrolls left and X from 174 scrolls right. The vertical
  // test below is separate, so a corner scrolls both ways. The flag follows the position alone, so
  // the time is stamped even if the bar has no room left.
  if (Across && ClientPt.X < Client.Left + 26) {
    ScrollIfPossible(Wnd, SB_HORZ, SB_LINEUP);
    scrolled = true;
  } else if (Across && ClientPt.X >= Client.Right - 26) {
    ScrollIfPossible(Wnd, SB_HORZ, SB_LINEDOWN);
    scrolled = true;
  }
  if (ClientPt.Y < Client.Top + 20) {
    ScrollIfPossible(Wnd, SB_VERT, SB_LINEUP);
    scrolled = true;
  } else if (ClientPt.Y >= Client.Bottom - 20) {
    ScrollIfPossible(Wnd, SB_VERT, SB_LINEDOWN);
    scrolled = true;
  }
  if (scrolled) LastScroll = now;
  return scrolled;
}

DWORD DropOnShellTarget(IDropTarget* Target, IDataObject* Data, DWORD KeyState, TPoint Pt, DWORD Allowed) {
  if (!Target) return DROPEFFECT_NONE;
  DWORD e = Allowed;
  Target->DragEnter(Data, KeyState, Pt, &e);
  // The effect goes in as what is allowed and comes out as the target's answer, so it is set anew
  // before each call. The answer to DragEnter is dropped; the one to DragOver decides.
  e = Allowed;
  Target->DragOver(KeyState, Pt, &e);
  if (e == DROPEFFECT_NONE) {
    // A target that was entered must be either left or dropped on, so that it can let go of what
    // it holds for the drag.
    Target->DragLeave();
    return DROPEFFECT_NONE;
  }
  TUiWaitCursor wait;
  e = Allowed;
  if (FAILED(Target->Drop(Data, KeyState, Pt, &e))) return DROPEFFECT_NONE;
  return e;
}

void HoldDragData(IDataObject*& Held, IDataObject* Data) {
  // The new reference is taken before the old one is released: when both are the same object, it
  // could otherwise be destroyed in between.
  if (Data) Data->AddRef();
  if (Held) Held->Release();
  Held = Data;
}

IDropTarget* EnterShellTarget(IDropTarget* Target, IDataObject* Data, DWORD KeyState) {
  if (Target) {
    DWORD e = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    // The point is only a placeholder and the effect is discarded; OverShellTarget() asks again
    // with the real position and the allowed effects. No reference is added to the target
    // returned.
    Target->DragEnter(Data, KeyState, TPoint{}, &e);
  }
  return Target;
}

DWORD OverShellTarget(IDropTarget* Target, DWORD KeyState, TPoint Pt, DWORD Allowed) {
  if (!Target) return DROPEFFECT_NONE | DROPEFFECT_SCROLL;
  DWORD e = Allowed;
  Target->DragOver(KeyState, Pt, &e);
  return e;
}

// Takes over the caller's reference to Target on every path: kept on success, released when
// registration fails. target_ is set only after a successful registration, so a non-null Get()
// means that Wnd accepted it.
void TUiControlDropTarget::Set(HWND Wnd, IDropTarget* Target) {
  if (target_) {
    // Only our own registration: a window gone has taken it with it.
    if (RegisteredDropTarget(wnd_) == target_) RevokeDragDrop(wnd_);
    target_->Release();
    target_ = nullptr;
    wnd_ = nullptr;
  }
  if (!Target) return;
  if (!Wnd || FAILED(RegisterDragDrop(Wnd, Target))) {
    Target->Release();
    return;
  }
  wnd_ = Wnd;
  target_ = Target;
}
