#pragma once
// The data objects the shell tree and list drag and hand to menu
// extensions (an id-list array and a CF_HDROP of their items), and the
// shell controls' start-up.

#include <vector>

#include "platform/core/Classes.h"
#include "shell/UiShellCtrls.h"

// The items of one folder as a data object: "Shell IDList Array" (when
// there are items) and CF_HDROP of their parsing names (when any has a
// path; items without one stay out). GetData hands out a fresh copy each
// time; other formats answer DV_E_FORMATETC.
class TUiShellDataObject : public TUnknownImpl<IDataObject> {
public:
  // A new object with one reference.
  static TUiShellDataObject* Create(LPCITEMIDLIST ParentAbsIdList, const std::vector<LPCITEMIDLIST>& ItemIdLists,
                                    const std::vector<AnsiString>& Paths);

  HRESULT GetData(const FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
  HRESULT GetDataHere(const FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
  HRESULT QueryGetData(const FORMATETC* pformatetc) override;
  HRESULT GetCanonicalFormatEtc(const FORMATETC* pformatectIn, FORMATETC* pformatetcOut) override;
  HRESULT SetData(const FORMATETC* pformatetc, STGMEDIUM* pmedium, bool fRelease) override;
  HRESULT EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppenumFormatEtc) override;
  HRESULT DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink, DWORD* pdwConnection) override;
  HRESULT DUnadvise(DWORD dwConnection) override;
  HRESULT EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

protected:
  TUiShellDataObject() = default;
  ~TUiShellDataObject() override;

private:
  HGLOBAL hDropData_ = nullptr;
  HGLOBAL idListData_ = nullptr;
  TUiFormatEtcList formats_;
};

// Start-up of the shell controls, once however many controls call it: the
// id-list format registered, the shared column-width stream made, the hover
// metrics read.
void InitShellControls();
// The hover that expands a node under a drag: time (ms), width, height.
UINT ShellHoverTime();
UINT ShellHoverWidth();
UINT ShellHoverHeight();
// The column widths the shell lists share (made by the start-up).
TMemoryStream* ShellColumnWidthStream();
