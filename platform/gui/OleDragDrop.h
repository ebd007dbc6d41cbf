#pragma once
// Drag and drop between windows: data objects with their formats, drop
// sources, drop targets registered for windows, and the drag loop
// (DoDragDrop).
//
// Over our own windows the drag is the layer's loop: the mouse is captured,
// the source is asked whether to go on at every step, Escape cancels, the
// target under the pointer gets DragEnter, DragOver (again every 50 ms
// while the pointer rests, for hovering and edge scrolling), DragLeave and
// Drop, and the source chooses the cursor. Once the pointer leaves our
// windows the drag goes on as a desktop drag that other programs take; the
// layer keeps serving its queue meanwhile. A desktop drag over a window
// with a registered target reaches that target with the dragged data as a
// data object. A window that accepts files and has no target takes a
// dropped file list as WM_DROPFILES.
//
// Objects are counted by references (AddRef, Release); the object frees
// itself when the count reaches 0.

#include <cstdint>
#include <memory>

#include "platform/core/Types.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/WinError.h"
#include "platform/gui/Windows.h"

class TDataObject;

using ULONG = std::uint32_t;

constexpr HRESULT OLE_E_ADVISENOTSUPPORTED = static_cast<HRESULT>(0x80040003u);
constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);
constexpr HRESULT DV_E_TYMED = static_cast<HRESULT>(0x80040069u);
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = static_cast<HRESULT>(0x80040100u);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = static_cast<HRESULT>(0x80040101u);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = static_cast<HRESULT>(0x80040102u);
constexpr HRESULT DRAGDROP_S_DROP = 0x00040100;
constexpr HRESULT DRAGDROP_S_CANCEL = 0x00040101;
constexpr HRESULT DRAGDROP_S_USEDEFAULTCURSORS = 0x00040102;

// Drop effects (the desktop's copy, move and link actions).
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000u;

// The Alt key in a drag's key state (with the MK_* bits of Windows.h).
constexpr DWORD MK_ALT = 0x20;

constexpr DWORD DVASPECT_CONTENT = 1;
constexpr DWORD TYMED_NULL = 0;
constexpr DWORD TYMED_HGLOBAL = 1;
constexpr DWORD DATADIR_GET = 1;
constexpr DWORD DATADIR_SET = 2;

// Interface names for QueryInterface.
struct IID {
  const char* name;
};
using REFIID = const IID&;
extern const IID IID_IUnknown;
extern const IID IID_IDataObject;
extern const IID IID_IEnumFORMATETC;
extern const IID IID_IDropSource;
extern const IID IID_IDropTarget;

class IUnknown {
public:
  virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

protected:
  virtual ~IUnknown() = default;
};

// A target device: its first word is the size of the whole record.
struct DVTARGETDEVICE {
  DWORD tdSize = sizeof(DWORD);
};

struct FORMATETC {
  UINT cfFormat = 0;
  DVTARGETDEVICE* ptd = nullptr;
  DWORD dwAspect = DVASPECT_CONTENT;
  LONG lindex = -1;
  DWORD tymed = TYMED_HGLOBAL;
};

struct STGMEDIUM {
  DWORD tymed = TYMED_NULL;
  HGLOBAL hGlobal = nullptr;
  IUnknown* pUnkForRelease = nullptr;
};
// Frees the medium's memory (or releases the object that owns it).
void ReleaseStgMedium(STGMEDIUM* medium);

class IEnumFORMATETC : public IUnknown {
public:
  static const IID& Id() { return IID_IEnumFORMATETC; }
  virtual HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFORMATETC** ppenum) = 0;
};

class IAdviseSink;
class IEnumSTATDATA;

class IDataObject : public IUnknown {
public:
  static const IID& Id() { return IID_IDataObject; }
  virtual HRESULT GetData(const FORMATETC* pformatetcIn, STGMEDIUM* pmedium) = 0;
  virtual HRESULT GetDataHere(const FORMATETC* pformatetc, STGMEDIUM* pmedium) = 0;
  virtual HRESULT QueryGetData(const FORMATETC* pformatetc) = 0;
  virtual HRESULT GetCanonicalFormatEtc(const FORMATETC* pformatectIn, FORMATETC* pformatetcOut) = 0;
  virtual HRESULT SetData(const FORMATETC* pformatetc, STGMEDIUM* pmedium, bool fRelease) = 0;
  virtual HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) = 0;
  virtual HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) = 0;
  virtual HRESULT DUnadvise(DWORD dwConnection) = 0;
  virtual HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) = 0;
};

class IDropSource : public IUnknown {
public:
  static const IID& Id() { return IID_IDropSource; }
  // S_OK goes on, DRAGDROP_S_DROP drops, DRAGDROP_S_CANCEL cancels.
  virtual HRESULT QueryContinueDrag(bool fEscapePressed, DWORD grfKeyState) = 0;
  // DRAGDROP_S_USEDEFAULTCURSORS lets the layer choose the cursor.
  virtual HRESULT GiveFeedback(DWORD dwEffect) = 0;
};

class IDropTarget : public IUnknown {
public:
  static const IID& Id() { return IID_IDropTarget; }
  // The point is in screen coordinates; *pdwEffect comes in as the effects
  // the source allows and goes out as the one the target would take.
  virtual HRESULT DragEnter(IDataObject* pDataObj, DWORD grfKeyState, TPoint pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragOver(DWORD grfKeyState, TPoint pt, DWORD* pdwEffect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(IDataObject* pDataObj, DWORD grfKeyState, TPoint pt, DWORD* pdwEffect) = 0;
};

// The reference counting and interface answers of an object that
// implements one interface I; it frees itself at the last Release.
template <class I>
class TUnknownImpl : public I {
public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (&riid == &IID_IUnknown || &riid == &I::Id()) {
      *ppv = static_cast<I*>(this);
      this->AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

protected:
  ~TUnknownImpl() override = default;

private:
  ULONG refs_ = 1;
};

// The target takes a reference, given back by RevokeDragDrop or when the
// window is destroyed.
HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target);
HRESULT RevokeDragDrop(HWND hwnd);
// The target registered for the window itself (no reference), or null.
IDropTarget* RegisteredDropTarget(HWND hwnd);

// Runs the drag until the source drops or cancels: DRAGDROP_S_DROP with
// the effect the target took, DRAGDROP_S_CANCEL with DROPEFFECT_NONE.
HRESULT DoDragDrop(IDataObject* data, IDropSource* source, DWORD okEffects, DWORD* effect);

// The drag's key state now: the MK_* bits of the buttons and of Shift,
// Ctrl and Alt.
DWORD DragKeyState();

// A data object holding the formats of a TDataObject (a dropped desktop
// drag, or data made in code); a new object with one reference.
IDataObject* CreateDataObject(const TDataObject& Data);
// Every format the object gives in global memory, read into a TDataObject.
std::unique_ptr<TDataObject> ReadDataObject(IDataObject* Data);

// The cursors the layer shows for an effect when the source leaves it the
// choice.
HCURSOR DragCursor(DWORD effect);
