#pragma once
// The shell controls' shared pieces. So far: the locator that names one
// place of the namespace for a control, and the column details of a folder.

#include <memory>

#include "platform/core/Classes.h"
#include "shell/UiShellIntf.h"

class TFiler;

// An id list (kind 0; null is the desktop) or a special folder (kind 1,
// whose list is found on first request and kept). OnChange is called when
// the place really changes.
class TUiShellLocator : public TPersistent {
public:
  TUiShellLocator() = default;
  ~TUiShellLocator() override;
  TUiShellLocator(const TUiShellLocator&) = delete;
  TUiShellLocator& operator=(const TUiShellLocator&) = delete;

  Byte Kind() const { return kind_; }
  // Not a copy: the locator keeps it.
  LPCITEMIDLIST IdList();
  // Takes a copy; an empty list is kept as null (the desktop).
  void SetIdList(LPCITEMIDLIST Value);
  Byte CSIDL() const { return csidl_; }
  void SetCSIDL(Byte Value);
  // "" when the place has no file-system path.
  AnsiString PathName();
  void Clear() { SetIdList(nullptr); }
  bool IsEqual(TUiShellLocator* Other);

  void Assign(TPersistent* Source) override;
  // The binary property "Pidl".
  void DefineProperties(TFiler* Filer) override;

  TNotifyEvent OnChange;

protected:
  virtual void Changed();

private:
  void FreeList();
  void ReadPidl(TStream& Stream);
  void WritePidl(TStream& Stream);

  Byte kind_ = 0;
  LPITEMIDLIST idList_ = nullptr;
  Byte csidl_ = 0;
};

// The column details of a folder as one interface: the folder's own, or its
// IShellFolder2 behind an adapter that offers only the columns shown by
// default. Null when the folder has none.
std::shared_ptr<IShellDetails> GetShellDetails(const std::shared_ptr<IShellFolder>& Folder);

class TShellFolder2ToShellDetailsAdapter final : public IShellDetails {
public:
  explicit TShellFolder2ToShellDetailsAdapter(std::shared_ptr<IShellFolder2> Folder2)
      : folder2_(std::move(Folder2)) {}
  // A column not shown by default answers E_INVALIDARG.
  HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* pDetails) override;
  HRESULT ColumnClick(UINT iColumn) override;

private:
  std::shared_ptr<IShellFolder2> folder2_;
};
