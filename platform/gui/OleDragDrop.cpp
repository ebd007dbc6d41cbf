// Drag and drop: the layer's data object, the registered drop targets, the
// drag loop over our windows and the hand-over to a desktop drag.

#include "platform/gui/OleDragDrop.h"

#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstring>
#include <map>
#include <vector>

#include "platform/gui/DataObject.h"
#include "platform/gui/detail/Layer.h"

// Carries drags between the layer's windows and the desktop in both directions. DoDragDrop runs a
// drag that starts here: it asks the source, finds the place under the pointer through
// DropPlaceFrom, calls that target, and hands the rest to DesktopDrag once no window of ours lies
// under the pointer. Desktop drags come in through HandleOleDrop, which keeps the drag's place and
// data in Incoming() between events. Both paths look targets up in the Targets() map, which holds
// one counted reference per registered window. The IIDs are compared by address, so an interface
// must be asked for with these very objects.
const IID IID_IUnknown{"IUnknown"};
const IID IID_IDataObject{"IDataObject"};
const IID IID_IEnumFORMATETC{"IEnumFORMATETC"};
const IID IID_IDropSource{"IDropSource"};
const IID IID_IDropTarget{"IDropTarget"};

namespace layer {
std::unique_ptr<TDataObject> DataObjectFromMime(const QMimeData* m);
QMimeData* MimeFromDataObject(const TDataObject& Data);
void PostDropFiles(HWND hwnd, const std::vector<AnsiString>& files, TPoint clientPt);
}  // namespace layer

// An owner in pUnkForRelease takes precedence: the memory is then the owner's to free, and freeing
// it here as well would free it twice. The medium is left empty, so a second call does nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) medium->pUnkForRelease->Release();
  else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) GlobalFree(medium->hGlobal);
  *medium = STGMEDIUM{};
}

// ---------------------------------------------------------------------------
// The layer's data object

namespace {

HGLOBAL GlobalFromBytes(const std::string& bytes) {
  HGLOBAL g = GlobalAlloc(GHND, bytes.size());
  if (!g) return nullptr;
  if (!bytes.empty()) std::memcpy(GlobalLock(g), bytes.data(), bytes.size());
  GlobalUnlock(g);
  return g;
}

// Walks a private copy of the format list, so the enumerator stays valid after its data object is
// gone.
class TFormatEnum final : public TUnknownImpl<IEnumFORMATETC> {
public:
  TFormatEnum(std::vector<UINT> formats, size_t at) : formats_(std::move(formats)), at_(at) {}
  // Hands out what is left even when that is less than asked: with 2 formats left and celt 3 it
  // fills two entries, reports 2 and returns S_FALSE. A null fetched is allowed.
  HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override {
    ULONG n = 0;
    while (n < celt && at_ < formats_.size()) rgelt[n++] = FORMATETC{formats_[at_++]};
    if (fetched) *fetched = n;
    return n == celt ? S_OK : S_FALSE;
  }
  // Landing exactly on the end still counts as success; going past it is cut back to the end. With
  // 5 formats at position 3, Skip(2) gives S_OK, while Skip(4) stops at 5 and gives S_FALSE.
  HRESULT Skip(ULONG celt) override {
    at_ += celt;
    if (at_ > formats_.size()) {
      at_ = formats_.size();
      return S_FALSE;
    }
    return S_OK;
  }
  HRESULT Reset() override {
    at_ = 0;
    return S_OK;
  }
  // The copy starts at the current position, not at the beginning, and then moves on
  // independently.
  HRESULT Clone(IEnumFORMATETC** ppenum) override {
    if (!ppenum) return E_POINTER;
    *ppenum = new TFormatEnum(formats_, at_);
    return S_OK;
  }

private:
  std::vector<UINT> formats_;
  size_t at_;
};

// Serves a snapshot of a TDataObject taken at construction, read-only: the setting and advising
// calls answer with an error code.
class TLayerDataObject final : public TUnknownImpl<IDataObject> {
public:
  explicit TLayerDataObject(const TDataObject& data) : data_(data) {}
  // Gives the caller a fresh block that it must release with ReleaseStgMedium; no owner is set, so
  // that call frees the memory itself. The medium is emptied before the checks, so it can be
  // released harmlessly after a refused request too.
  HRESULT GetData(const FORMATETC* f, STGMEDIUM* medium) override {
    if (!medium) return E_POINTER;
    *medium = STGMEDIUM{};
    HRESULT hr = QueryGetData(f);
    if (FAILED(hr)) return hr;
    std::string bytes;
    data_.GetData(f->cfFormat, &bytes);
    medium->hGlobal = GlobalFromBytes(bytes);
    if (!medium->hGlobal) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    return S_OK;
  }
  HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Tests the aspect and format before the medium, so an unknown format reports DV_E_FORMATETC
  // even when the medium is wrong as well. tymed is a set of bits: a request that lists other
  // media passes as long as it includes TYMED_HGLOBAL.
  HRESULT QueryGetData(const FORMATETC* f) override {
    if (!f) return E_POINTER;
    if (f->dwAspect != DVASPECT_CONTENT || !data_.HasFormat(f->cfFormat)) return DV_E_FORMATETC;
    if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(const FORMATETC*, STGMEDIUM*, bool) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD dir, IEnumFORMATETC** ppenum) override {
    if (!ppenum) return E_POINTER;
    *ppenum = nullptr;
    if (dir != DATADIR_GET) return E_NOTIMPL;
    *ppenum = new TFormatEnum(data_.Formats(), 0);
    return S_OK;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
  TDataObject data_;
};

// A counted reference that lets go on leaving scope.
template <class T>
class TRef {
public:
  TRef() = default;
  // Pass addRef false to take over a reference the caller already owns, such as one from a newly
  // created object; true adds one beside the caller's.
  explicit TRef(T* p, bool addRef) : p_(p) {
    if (p_ && addRef) p_->AddRef();
  }
  TRef(const TRef&) = delete;
  TRef& operator=(const TRef&) = delete;
  ~TRef() { Reset(); }
  void Reset(T* p = nullptr, bool addRef = true) {
    // The new reference is taken before the old one is given back. Resetting to the object already
    // held at count 1 goes to 2 and back to 1; the other order would free it in between.
    if (p && addRef) p->AddRef();
    if (p_) p_->Release();
    p_ = p;
  }
  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};

// The map is allocated once and not destroyed, so windows that go away while the process ends can
// still look themselves up.
std::map<HWND, IDropTarget*>& Targets() {
  static auto* t = new std::map<HWND, IDropTarget*>;
  return *t;
}

bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace

IDataObject* CreateDataObject(const TDataObject& Data) { return new TLayerDataObject(Data); }

// Does not return null: a null object, or one that cannot list its formats, gives an empty
// TDataObject. A format whose data cannot be fetched is skipped and the others are still read.
std::unique_ptr<TDataObject> ReadDataObject(IDataObject* Data) {
  auto out = std::make_unique<TDataObject>();
  if (!Data) return out;
  IEnumFORMATETC* e = nullptr;
  if (FAILED(Data->EnumFormatEtc(DATADIR_GET, &e)) || !e) return out;
  // EnumFormatEtc hands over a reference with the enumerator, so it is adopted without another
  // AddRef.
  TRef<IEnumFORMATETC> en(e, false);
  FORMATETC f;
  ULONG got = 0;
  while (en->Next(1, &f, &got) == S_OK && got == 1) {
    if (!(f.tymed & TYMED_HGLOBAL)) continue;
    // Asks for plain content in global memory, whatever aspect, device or other media the listed
    // entry names.
    FORMATETC ask{f.cfFormat, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM m;
    if (FAILED(Data->GetData(&ask, &m))) continue;
    if (m.tymed == TYMED_HGLOBAL && m.hGlobal) {
      const auto* p = static_cast<const char*>(GlobalLock(m.hGlobal));
      // The length comes from the block and not from a terminator, so zero bytes inside the data
      // survive. The copy must be made before the medium is released below.
      out->SetData(f.cfFormat, std::string(p, GlobalSize(m.hGlobal)));
      GlobalUnlock(m.hGlobal);
    }
    ReleaseStgMedium(&m);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Registered targets

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  // A second registration for a window is refused and the first stays; to replace a target, revoke
  // it first. The reference is taken only after these checks, so a failed call leaves the count
  // unchanged.
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (!target) return E_INVALIDARG;
  auto& t = Targets();
  if (t.count(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  t[hwnd] = target;
  if (hwnd->widget) hwnd->widget->setAcceptDrops(true);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  auto& t = Targets();
  auto it = t.find(hwnd);
  if (it == t.end()) return DRAGDROP_E_NOTREGISTERED;
  IDropTarget* target = it->second;
  t.erase(it);
  // A window that also accepts files must keep taking drops after its target is gone.
  if (IsWindow(hwnd) && hwnd->widget && !hwnd->acceptFiles) hwnd->widget->setAcceptDrops(false);
  // This may free the target, whose destructor can run arbitrary code, so the map entry is already
  // removed by now.
  target->Release();
  return S_OK;
}

// The pointer is borrowed: a caller that runs target code which might revoke the registration has
// to take its own reference first.
IDropTarget* RegisteredDropTarget(HWND hwnd) {
  auto it = Targets().find(hwnd);
  return it == Targets().end() || !IsWindow(hwnd) ? nullptr : it->second;
}

namespace {

// The window under a screen point that takes drops: the first with a
// registered target walking up from the deepest window, else the first
// that accepts files.
struct TDropPlace {
  HWND hwnd = nullptr;
  IDropTarget* target = nullptr;
  bool files = false;
};

// The nearest window that takes drops in either way decides. On one window a target wins over file
// acceptance, but a child that accepts files wins over a parent with a target. An empty place
// means that neither was found up to the top.
TDropPlace DropPlaceFrom(HWND w) {
  for (; w && IsWindow(w); w = w->parent) {
    if (IDropTarget* t = RegisteredDropTarget(w)) return {w, t, false};
    if (w->acceptFiles) return {w, nullptr, true};
  }
  return {};
}

DWORD KeyStateFromQt(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  DWORD k = 0;
  if (b & Qt::LeftButton) k |= MK_LBUTTON;
  if (b & Qt::RightButton) k |= MK_RBUTTON;
  if (b & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  if (m & Qt::AltModifier) k |= MK_ALT;
  return k;
}

// Bits without a desktop counterpart, such as DROPEFFECT_SCROLL, are dropped.
Qt::DropActions ActionsFromEffects(DWORD e) {
  Qt::DropActions a;
  if (e & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (e & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (e & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

DWORD EffectsFromActions(Qt::DropActions a) {
  DWORD e = 0;
  if (a & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (a & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (a & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

// One effect of a set for the desktop's action: move, then copy, then link.
Qt::DropAction ActionFromEffect(DWORD e) {
  // The desktop wants a single action, so a set of COPY and MOVE (1 + 2 = 3) becomes a move.
  // DesktopDrag uses the same order to choose the default action it proposes.
  if (e & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (e & DROPEFFECT_COPY) return Qt::CopyAction;
  if (e & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

// An empty result stands for no file list as well as for one that does not decode; names read
// before a decoding error are discarded.
std::vector<AnsiString> DroppedFiles(IDataObject* data) {
  std::vector<AnsiString> names;
  FORMATETC f{CF_HDROP};
  STGMEDIUM m;
  if (FAILED(data->GetData(&f, &m))) return names;
  std::string block(static_cast<const char*>(GlobalLock(m.hGlobal)), GlobalSize(m.hGlobal));
  GlobalUnlock(m.hGlobal);
  ReleaseStgMedium(&m);
  if (!DecodeDropFiles(block, &names)) names.clear();
  return names;
}

void PostFilesAt(HWND hwnd, IDataObject* data, TPoint screenPt) {
  std::vector<AnsiString> names = DroppedFiles(data);
  if (names.empty()) return;
  TPoint p = screenPt;
  ScreenToClient(hwnd, &p);
  layer::PostDropFiles(hwnd, names, p);
}

// A desktop drag over our windows (its data as a data object).
struct TDesktopDrag {
  // The target in here is not counted. It must be checked against the registration before a late
  // call, as LeaveIncoming does.
  TDropPlace place;
  TRef<IDataObject> data;
  DWORD effect = DROPEFFECT_NONE;
};

TDesktopDrag& Incoming() {
  static auto* d = new TDesktopDrag;
  return *d;
}

void LeaveIncoming() {
  auto& in = Incoming();
  // The target may have been revoked and freed since the last event, so DragLeave goes out only if
  // the window still has this same target registered.
  if (in.place.target && RegisteredDropTarget(in.place.hwnd) == in.place.target) in.place.target->DragLeave();
  in.place = {};
  in.data.Reset();
  in.effect = DROPEFFECT_NONE;
}

}  // namespace

namespace layer {

// A desktop drag event over one of our windows: true when a registered
// target (or nothing that takes it) answered it; false leaves it to the
// file-drop path.
bool HandleOleDrop(HWND hwnd, QEvent* e) {
  auto& in = Incoming();
  if (e->type() == QEvent::DragLeave) {
    if (in.place.target) LeaveIncoming();
    return in.place.hwnd == nullptr;
  }
  // These three event types share QDropEvent as a base, which the cast below depends on.
  if (e->type() != QEvent::DragEnter && e->type() != QEvent::DragMove && e->type() != QEvent::Drop) return false;
  auto* d = static_cast<QDropEvent*>(e);
  TDropPlace place = DropPlaceFrom(hwnd);
  if (!place.target) {
    if (in.place.target) LeaveIncoming();
    return false;
  }
  const QPoint origin = WindowOriginOnScreen(hwnd);
  // Qt gives the position relative to the window, while IDropTarget expects screen coordinates.
  const TPoint pt{origin.x() + d->position().toPoint().x(), origin.y() + d->position().toPoint().y()};
  DWORD keys = KeyStateFromQt(d->buttons(), d->modifiers());
  // From another program the keys that count are held over there: this
  // program is not told them, only the action they make the source propose.
  if (!d->source() && !(keys & (MK_CONTROL | MK_SHIFT | MK_ALT))) {
    // A proposed copy is shown to the target as Ctrl and a link as Ctrl+Shift; a move adds no key.
    if (d->proposedAction() == Qt::CopyAction) keys |= MK_CONTROL;
    else if (d->proposedAction() == Qt::LinkAction) keys |= MK_CONTROL | MK_SHIFT;
  }
  const DWORD allowed = EffectsFromActions(d->possibleActions());
  DWORD effect = allowed;
  // The pointer has come to another window or target, or no drag is under way. The data object is
  // built once here and serves the following moves, until the drag leaves or drops.
  if (in.place.hwnd != place.hwnd || in.place.target != place.target || !in.data) {
    if (in.place.target) LeaveIncoming();
    auto data = DataObjectFromMime(d->mimeData());
    in.data.Reset(CreateDataObject(*data), false);
    in.place = place;
    if (FAILED(place.target->DragEnter(in.data.Get(), keys, pt, &effect))) effect = DROPEFFECT_NONE;
    if (e->type() == QEvent::DragMove) {
      // DragEnter has overwritten effect with its answer, so the full allowed set is put back
      // before the target is asked again for this move.
      effect = allowed;
      if (FAILED(place.target->DragOver(keys, pt, &effect))) effect = DROPEFFECT_NONE;
    }
  } else if (e->type() != QEvent::Drop) {
    if (FAILED(place.target->DragOver(keys, pt, &effect))) effect = DROPEFFECT_NONE;
  }
  if (e->type() == QEvent::Drop) {
    // The shared state is cleared before the target runs, so an event or a window destruction
    // during Drop finds no drag to leave. This local reference keeps the data alive until Drop
    // returns.
    TRef<IDataObject> data(in.data.Get(), true);
    in.place = {};
    in.data.Reset();
    effect = allowed;
    if (FAILED(place.target->Drop(data.Get(), keys, pt, &effect))) effect = DROPEFFECT_NONE;
  }
  // A target cannot take more than the source offers: with only COPY (1) allowed, an answer of
  // MOVE (2) leaves 0 and counts as refused. The scroll bit disappears here too.
  effect &= allowed;
  in.effect = effect;
  if (effect == DROPEFFECT_NONE) {
    d->setDropAction(Qt::IgnoreAction);
    // An entry refused would end the moves over the window: the target may
    // take the drag further on, over another of its parts.
    if (e->type() == QEvent::DragEnter) d->accept();
    else d->ignore();
  } else {
    d->setDropAction(ActionFromEffect(effect));
    d->accept();
  }
  return true;
}

// The target gets no DragLeave, since its window is going; the drag's state is simply forgotten
// and the registration's reference given back.
void DropTargetsWindowDestroyed(HWND hwnd) {
  auto& in = Incoming();
  if (in.place.hwnd == hwnd) {
    in.place = {};
    in.data.Reset();
    in.effect = DROPEFFECT_NONE;
  }
  auto& t = Targets();
  auto it = t.find(hwnd);
  if (it == t.end()) return;
  IDropTarget* target = it->second;
  t.erase(it);
  target->Release();
}

}  // namespace layer

// ---------------------------------------------------------------------------
// The drag loop

DWORD DragKeyState() {
  DWORD k = 0;
  // GetKeyState sets the high bit of its result for a key that is down, which makes the value
  // negative.
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if (GetKeyState(VK_MENU) < 0) k |= MK_ALT;
  return k;
}

HCURSOR DragCursor(DWORD effect) {
  // The scroll bit alone does not mean that a drop is possible, so it must not hide the IDC_NO
  // cursor.
  effect &= ~DROPEFFECT_SCROLL;
  if (effect == DROPEFFECT_NONE) return LoadCursor(IDC_NO);
  if (effect & DROPEFFECT_MOVE) return LoadCursor(IDC_DRAG);
  if (effect & DROPEFFECT_COPY) return LoadCursor(IDC_MULTIDRAG);
  return LoadCursor(IDC_HAND);
}

namespace {

// Milliseconds between ticks of DoDragDrop's timer; a tick ends the wait for input, so the target
// gets DragOver again though the pointer has not moved.
constexpr UINT kRestInterval = 50;

// The rest of a drag as a desktop drag, once the pointer left our windows.
HRESULT DesktopDrag(HWND from, IDataObject* data, DWORD okEffects, DWORD* effect) {
  // The desktop drag needs a widget as its source; without a live top-level window it is reported
  // as cancelled.
  QWidget* source = (from && IsWindow(from) && layer::TopLevelOf(from)) ? layer::TopLevelOf(from)->widget : nullptr;
  if (!source) return DRAGDROP_S_CANCEL;
  auto content = ReadDataObject(data);
  // Not deleted here: Qt disposes of the QDrag itself after exec, and the QDrag owns its mime
  // data.
  auto* drag = new QDrag(source);
  drag->setMimeData(layer::MimeFromDataObject(*content));
  // The layer keeps serving what is posted and due while the desktop runs
  // the drag; input belongs to the drag meanwhile.
  QTimer pump;
  QObject::connect(&pump, &QTimer::timeout, [] {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // The quit request is put back for the message loop outside the drag. Leaving the loop at
        // once matters, because the next PeekMessage would fetch the same request again without
        // end.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
          (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST))
        continue;
      DispatchMessage(&m);
    }
  });
  pump.start(20);
  // Blocks until the desktop drag ends; the timer above keeps firing from the event loop that runs
  // inside.
  const Qt::DropAction a = drag->exec(ActionsFromEffects(okEffects), ActionFromEffect(okEffects));
  pump.stop();
  *effect = EffectsFromActions(a) & okEffects;
  return *effect ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

}  // namespace

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect) {
  if (!data || !source || !effect) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  // Source, data and target code runs during the loop and may drop its own references, so the drag
  // holds both objects to the end.
  TRef<IDataObject> dataRef(data, true);
  TRef<IDropSource> sourceRef(source, true);
  TPoint pt;
  GetCursorPos(&pt);
  // An existing capture is kept if there is one, otherwise the window under the pointer takes it,
  // so that mouse messages keep arriving here.
  HWND captureWnd = GetCapture();
  if (!captureWnd) captureWnd = WindowFromPoint(pt);
  if (captureWnd) SetCapture(captureWnd);
  const UINT_PTR timer = SetTimer(nullptr, 0, kRestInterval);
  HCURSOR oldCursor = GetCursor();

  TDropPlace place;
  // Counted, unlike place.target, so the target outlives a revocation in the middle of the drag.
  TRef<IDropTarget> target;
  DWORD current = DROPEFFECT_NONE;
  bool escape = false;
  // Forces the entry branch on the first pass; a start over nothing would otherwise equal the
  // empty place and look unchanged.
  bool enter = true;
  bool quit = false;
  int quitCode = 0;
  HRESULT result = DRAGDROP_S_CANCEL;
  DWORD keys = DragKeyState();

  auto leave = [&] {
    if (target) target->DragLeave();
    target.Reset();
    place = {};
  };

  for (;;) {
    // After a quit the source is no longer asked. Otherwise it decides even about Escape: escape
    // stays set, and the drag goes on for as long as the source answers S_OK.
    const HRESULT go = quit ? DRAGDROP_S_CANCEL : source->QueryContinueDrag(escape, keys);
    if (go == DRAGDROP_S_DROP) {
      if (place.target && target && current != DROPEFFECT_NONE) {
        DWORD e = okEffects;
        // target is emptied so that the target does not count as entered any more; Drop ends its
        // part without a DragLeave.
        TRef<IDropTarget> t(target.Get(), true);
        target.Reset();
        if (FAILED(t->Drop(data, keys, pt, &e))) e = DROPEFFECT_NONE;
        *effect = e & okEffects;
        result = *effect ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
      } else if (place.files && current != DROPEFFECT_NONE) {
        PostFilesAt(place.hwnd, data, pt);
        *effect = DROPEFFECT_COPY;
        result = DRAGDROP_S_DROP;
      } else {
        leave();
      }
      break;
    }
    // Failure codes from the source end the drag just as a cancel does.
    if (go != S_OK) {
      leave();
      break;
    }

    // Where the pointer is now: a new place gets DragEnter, the same one
    // DragOver.
    HWND under = WindowFromPoint(pt);
    // No window of ours is under the pointer. The offscreen platform has no desktop to hand over
    // to, so there the loop simply continues with an empty place.
    if (!under && !Offscreen()) {
      leave();
      if (captureWnd) ReleaseCapture();
      result = DesktopDrag(captureWnd, data, okEffects, effect);
      // The capture was released before the desktop drag began; clearing this keeps the cleanup at
      // the end from releasing one taken since.
      captureWnd = nullptr;
      break;
    }
    TDropPlace now = DropPlaceFrom(under);
    DWORD e = okEffects;
    if (now.hwnd != place.hwnd || now.target != place.target || enter) {
      leave();
      enter = false;
      place = now;
      if (place.target) {
        target.Reset(place.target);
        if (FAILED(target->DragEnter(data, keys, pt, &e))) e = DROPEFFECT_NONE;
      } else {
        // The file list is decoded on entry only; later passes over the same window reuse the
        // answer. A source that does not allow COPY gets NONE here.
        e = place.files && !DroppedFiles(data).empty() ? DROPEFFECT_COPY & okEffects : DROPEFFECT_NONE;
      }
    } else if (target) {
      if (FAILED(target->DragOver(keys, pt, &e))) e = DROPEFFECT_NONE;
    } else {
      e = current;
    }
    // The scroll bit passes the mask for the sake of GiveFeedback and is removed afterwards; left
    // in, a target that only scrolls would seem willing to take a drop.
    current = (e & okEffects) | (e & DROPEFFECT_SCROLL);
    if (source->GiveFeedback(current) == DRAGDROP_S_USEDEFAULTCURSORS) SetCursor(DragCursor(current));
    current &= ~DROPEFFECT_SCROLL;

    // The next step: an input event, or the pointer resting for a while.
    MSG m;
    for (;;) {
      if (!GetMessage(&m, nullptr, 0, 0)) {
        quit = true;
        quitCode = static_cast<int>(m.wParam);
        break;
      }
      // The timer belongs to no window, so it is recognised by the null hwnd together with its id;
      // other timers are dispatched below.
      if (m.message == WM_TIMER && m.hwnd == nullptr && m.wParam == timer) break;
      if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) {
        pt = m.pt;
        break;
      }
      // Releases count too, so that letting go of Ctrl or Shift changes the effect at once without
      // a mouse move. Keys are consumed here and do not reach the focused window.
      if (m.message == WM_KEYDOWN || m.message == WM_KEYUP || m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP) {
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) escape = true;
        break;
      }
      if (m.message == WM_CHAR || m.message == WM_SYSCHAR) continue;
      if (m.message == WM_CANCELMODE) {
        escape = true;
        break;
      }
      DispatchMessage(&m);
      // A window that took the capture away ends the drag.
      if (captureWnd && GetCapture() != captureWnd) {
        escape = true;
        break;
      }
    }
    // Read anew before the source is asked, since a released button is what usually makes it drop.
    keys = DragKeyState();
  }

  KillTimer(nullptr, timer);
  // Another window may hold the capture by now, and that one must be left alone.
  if (captureWnd && GetCapture() == captureWnd) ReleaseCapture();
  SetCursor(oldCursor);
  // GetMessage consumed the quit request, so it is posted again with its code for the caller's
  // message loop.
  if (quit) PostQuitMessage(quitCode);
  return result;
}
