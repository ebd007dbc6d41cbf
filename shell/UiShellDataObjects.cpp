// The shell controls' data objects and start-up.

#include "shell/UiShellDataObjects.h"

#include <memory>

#include "shell/UiShellUtils.h"

// Offers a folder's items to drag and drop and to menu extensions, and keeps the start-up state
// the shell controls share. Create builds the memory blocks up front and lists a format only if
// its block exists, so QueryGetData and GetData agree on what is available. Hover settings and the
// column-width stream live in one state object that InitShellControls fills on its first call.
TUiShellDataObject* TUiShellDataObject::Create(LPCITEMIDLIST ParentAbsIdList,
                                               const std::vector<LPCITEMIDLIST>& ItemIdLists,
                                               const std::vector<AnsiString>& Paths) {
  InitShellControls();
  auto* o = new TUiShellDataObject;
  // A block that can't be made isn't an error for the caller; the object just doesn't offer that
  // format.
  if (!ItemIdLists.empty() && FAILED(MakeIdListArrayData(ParentAbsIdList, ItemIdLists, &o->idListData_)))
    o->idListData_ = nullptr;
  std::vector<AnsiString> paths;
  for (const auto& p : Paths)
    if (!p.empty()) paths.push_back(p);
  if (!paths.empty() && FAILED(MakeHDropData(paths, &o->hDropData_))) o->hDropData_ = nullptr;
  if (o->idListData_) o->formats_.AddFormats({ShellIdListFormat()});
  if (o->hDropData_) o->formats_.AddFormats({CF_HDROP});
  return o;
}

TUiShellDataObject::~TUiShellDataObject() {
  if (hDropData_) GlobalFree(hDropData_);
  if (idListData_) GlobalFree(idListData_);
}

HRESULT TUiShellDataObject::GetData(const FORMATETC* f, STGMEDIUM* medium) {
  if (!f || !medium) return E_POINTER;
  // Asking the format list first also rejects requests whose medium or aspect doesn't fit, not
  // just unknown formats.
  const HRESULT hr = QueryGetData(f);
  if (FAILED(hr)) return hr;
  *medium = STGMEDIUM{};
  medium->tymed = TYMED_HGLOBAL;
  HGLOBAL source = f->cfFormat == ShellIdListFormat() ? idListData_ : f->cfFormat == CF_HDROP ? hDropData_ : nullptr;
  if (!source) return DV_E_FORMATETC;
  // The receiver frees the medium it gets, so it needs its own copy; handing out the stored handle
  // would have it freed twice.
  medium->hGlobal = DuplicateGlobal(source);
  return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT TUiShellDataObject::GetDataHere(const FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT TUiShellDataObject::QueryGetData(const FORMATETC* f) {
  if (!f) return E_POINTER;
  return formats_.QueryFormat(*f);
}

HRESULT TUiShellDataObject::GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* out) {
  // COM requires ptd to be null even when the call isn't implemented.
  if (out) out->ptd = nullptr;
  return E_NOTIMPL;
}

HRESULT TUiShellDataObject::SetData(const FORMATETC*, STGMEDIUM*, bool) { return E_NOTIMPL; }

HRESULT TUiShellDataObject::EnumFormatEtc(DWORD dir, IEnumFORMATETC** ppenum) {
  if (!ppenum) return E_POINTER;
  *ppenum = nullptr;
  if (dir != DATADIR_GET) return E_NOTIMPL;
  // The enumerator reads the list, which lives as long as this object: it
  // keeps a reference to it through a wrapper.
  class TKeeping final : public TUnknownImpl<IEnumFORMATETC> {
  public:
    // Takes over the caller's reference to inner but adds its own to owner.
    TKeeping(TUiShellDataObject* owner, IEnumFORMATETC* inner) : owner_(owner), inner_(inner) { owner_->AddRef(); }
    HRESULT Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched) override { return inner_->Next(celt, rgelt, fetched); }
    HRESULT Skip(ULONG celt) override { return inner_->Skip(celt); }
    HRESULT Reset() override { return inner_->Reset(); }
    HRESULT Clone(IEnumFORMATETC** out) override {
      if (!out) return E_POINTER;
      IEnumFORMATETC* c = nullptr;
      const HRESULT hr = inner_->Clone(&c);
      *out = SUCCEEDED(hr) ? new TKeeping(owner_, c) : nullptr;
      return hr;
    }

  private:
    ~TKeeping() override {
      // The inner enumerator goes first because it reads the owner's format list, and releasing
      // the owner may destroy that list.
      inner_->Release();
      owner_->Release();
    }
    TUiShellDataObject* owner_;
    IEnumFORMATETC* inner_;
  };
  *ppenum = new TKeeping(this, formats_.CreateEnumerator());
  return S_OK;
}

HRESULT TUiShellDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TUiShellDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT TUiShellDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

// ---------------------------------------------------------------------------
// Start-up

namespace {

// The hover values here are defaults that hold until start-up reads the system's settings.
struct TShellControlsState {
  int starts = 0;
  std::unique_ptr<TMemoryStream> widths;
  UINT hoverTime = 400;
  UINT hoverWidth = 2;
  UINT hoverHeight = 2;
};

TShellControlsState& State() {
  // Allocated once and never deleted, so it stays usable while other static objects are being
  // destroyed at exit.
  static auto* s = new TShellControlsState;
  return *s;
}

}  // namespace

void InitShellControls() {
  auto& s = State();
  // Only the first call gets past this line; starts counts the later ones but they change nothing.
  if (s.starts++ > 0) return;
  ShellIdListFormat();
  s.widths = std::make_unique<TMemoryStream>();
  UINT v = 0;
  // Each setting is taken over only if its query succeeds, so a failed one keeps its default.
  if (SystemParametersInfo(SPI_GETMOUSEHOVERTIME, 0, &v, 0)) s.hoverTime = v;
  if (SystemParametersInfo(SPI_GETMOUSEHOVERWIDTH, 0, &v, 0)) s.hoverWidth = v;
  if (SystemParametersInfo(SPI_GETMOUSEHOVERHEIGHT, 0, &v, 0)) s.hoverHeight = v;
}

// The hover getters don't trigger start-up; called before it, they return 400, 2 and 2.
UINT ShellHoverTime() { return State().hoverTime; }
UINT ShellHoverWidth() { return State().hoverWidth; }
UINT ShellHoverHeight() { return State().hoverHeight; }
TMemoryStream* ShellColumnWidthStream() {
  // Starting up here ensures the stream exists. The shared state keeps ownership, so callers must
  // not delete it.
  InitShellControls();
  return State().widths.get();
}
