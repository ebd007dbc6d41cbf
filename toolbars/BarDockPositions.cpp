// Saved positions of dockable windows: one section per named window, with
// the storage given as callbacks, and the INI file entry points over them.

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/core/IniFiles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "toolbars/BarDock.h"

namespace {

constexpr int kPositionRev = 2000;

bool HasName(const TBarCustomDockableWindow* Bar) { return !Bar->Name().empty(); }

TBarDock* FindDock(TComponent* Owner, const AnsiString& Name) {
  for (int i = 0; i < Owner->ComponentCount(); ++i)
    if (auto* dock = dynamic_cast<TBarDock*>(Owner->Components(i)); dock && SameText(dock->Name(), Name))
      return dock;
  return nullptr;
}

AnsiString IniSection(void* ExtraData, const AnsiString& ToolbarName) {
  return static_cast<TIniReadWriteData*>(ExtraData)->SectionNamePrefix + ToolbarName;
}

TCustomIniFile* IniOf(void* ExtraData) { return static_cast<TIniReadWriteData*>(ExtraData)->IniFile; }

// Saved numbers taken into what the desktop can show, so that no sum made
// with them runs past the range of int: a row at most one a window, a place
// on a dock within the desktop's length, a floating window within a
// desktop's breadth of it (one entirely off it is moved in later).
struct SavedRange {
  explicit SavedRange(int Windows) : rows(Windows) {
    const TRect desk = Screen->DesktopRect();
    length = std::max(desk.Width(), desk.Height());
    left = {desk.Left - desk.Width(), desk.Right};
    top = {desk.Top - desk.Height(), desk.Bottom};
  }
  int rows;
  int length;
  std::pair<int, int> left, top;
};

}  // namespace

void LoadDockPositions(TComponent* OwnerComponent, const TPositionReadIntProc& ReadIntProc,
                       const TPositionReadStringProc& ReadStringProc, void* ExtraData) {
  std::vector<TBarDock*> docks;
  for (int i = 0; i < OwnerComponent->ComponentCount(); ++i)
    if (auto* dock = dynamic_cast<TBarDock*>(OwnerComponent->Components(i))) {
      dock->BeginUpdate();
      docks.push_back(dock);
    }
  // The docks arrange again however the loading ends.
  ScopeGuard unlock([&docks] {
    for (auto it = docks.rbegin(); it != docks.rend(); ++it) (*it)->EndUpdate();
  });

  TPositionHookData data;
  data.ReadIntProc = ReadIntProc;
  data.ReadStringProc = ReadStringProc;
  data.ExtraData = ExtraData;
  const SavedRange range(OwnerComponent->ComponentCount());
  for (int i = 0; i < OwnerComponent->ComponentCount(); ++i) {
    auto* bar = dynamic_cast<TBarCustomDockableWindow*>(OwnerComponent->Components(i));
    if (!bar || !HasName(bar)) continue;
    const AnsiString& name = bar->Name();
    if (ReadIntProc(name, "Rev", 0, ExtraData) != kPositionRev) continue;
    bar->SetVisible(ReadIntProc(name, "Visible", bar->Visible() ? 1 : 0, ExtraData) != 0);
    const AnsiString dockedTo = ReadStringProc(name, "DockedTo", "", ExtraData);
    if (dockedTo.empty()) continue;
    const bool floating = dockedTo == "+";
    TBarDock* dock = nullptr;
    if (!floating) {
      dock = FindDock(OwnerComponent, dockedTo);
      if (!dock || !dock->AllowDrag()) continue;
    }
    bar->SetDockRow(std::clamp(ReadIntProc(name, "DockRow", bar->DockRow(), ExtraData), 0, range.rows));
    bar->SetDockPos(std::clamp(ReadIntProc(name, "DockPos", bar->DockPos(), ExtraData), -1, range.length));
    const TPoint floatPos{
        std::clamp(ReadIntProc(name, "FloatLeft", 0, ExtraData), range.left.first, range.left.second),
        std::clamp(ReadIntProc(name, "FloatTop", 0, ExtraData), range.top.first, range.top.second)};
    bar->ReadPositionData(data);
    bar->SetFloatingPosition(floatPos);
    if (dock) {
      bar->SetCurrentDock(dock);
    } else {
      bar->MakeFloating(true);
      bar->KeepOnScreen(true);
      if (bar->UseLastDock())
        if (TBarDock* last = FindDock(OwnerComponent, ReadStringProc(name, "LastDock", "", ExtraData)))
          bar->SetLastDock(last);
    }
    bar->Arrange();
    bar->ReadSavedAtRunTimePosition(data);
  }
}

void SaveDockPositions(TComponent* OwnerComponent, const TPositionWriteIntProc& WriteIntProc,
                       const TPositionWriteStringProc& WriteStringProc, void* ExtraData) {
  TPositionHookData data;
  data.WriteIntProc = WriteIntProc;
  data.WriteStringProc = WriteStringProc;
  data.ExtraData = ExtraData;
  for (int i = 0; i < OwnerComponent->ComponentCount(); ++i) {
    auto* bar = dynamic_cast<TBarCustomDockableWindow*>(OwnerComponent->Components(i));
    if (!bar || !HasName(bar)) continue;
    AnsiString dockedTo;
    if (bar->Floating()) {
      dockedTo = "+";
    } else if (bar->Docked() && bar->CurrentDock()) {
      TBarDock* dock = bar->CurrentDock();
      if (dock->AllowDrag()) {
        dockedTo = dock->Name();
        if (dockedTo.empty())
          throw Exception("Cannot save dockable window's position because DockedTo's Name property not set");
      }
    } else {
      continue;
    }
    const AnsiString& name = bar->Name();
    WriteIntProc(name, "Rev", kPositionRev, ExtraData);
    WriteIntProc(name, "Visible", bar->Visible() ? 1 : 0, ExtraData);
    WriteStringProc(name, "DockedTo", dockedTo, ExtraData);
    WriteStringProc(name, "LastDock", bar->LastDock() ? bar->LastDock()->Name() : AnsiString(), ExtraData);
    WriteIntProc(name, "DockRow", bar->DockRow(), ExtraData);
    WriteIntProc(name, "DockPos", bar->DockPos(), ExtraData);
    WriteIntProc(name, "FloatLeft", bar->FloatingPosition().X, ExtraData);
    WriteIntProc(name, "FloatTop", bar->FloatingPosition().Y, ExtraData);
    bar->WritePositionData(data);
  }
}

void LoadDockPositionsFromIni(TComponent* OwnerComponent, const AnsiString& Filename,
                              const AnsiString& SectionNamePrefix) {
  // Read once into memory rather than once a value; a file that cannot be
  // read reads as an empty one.
  std::unique_ptr<TCustomIniFile> ini;
  try {
    ini = std::make_unique<TMemIniFile>(Filename);
  } catch (const Exception&) {
    ini = std::make_unique<TMemIniFile>(AnsiString());
  }
  TIniReadWriteData data{ini.get(), SectionNamePrefix};
  LoadDockPositions(
      OwnerComponent,
      [](const AnsiString& ToolbarName, const AnsiString& Value, int Default, void* Extra) {
        return IniOf(Extra)->ReadInteger(IniSection(Extra, ToolbarName), Value, Default);
      },
      [](const AnsiString& ToolbarName, const AnsiString& Value, const AnsiString& Default, void* Extra) {
        return IniOf(Extra)->ReadString(IniSection(Extra, ToolbarName), Value, Default);
      },
      &data);
}

void SaveDockPositionsToIni(TComponent* OwnerComponent, const AnsiString& Filename,
                            const AnsiString& SectionNamePrefix) {
  // Read once and written once (not read and written whole for every value);
  // what was set before a failure is written too.
  auto ini = std::make_unique<TMemIniFile>(Filename);
  TIniReadWriteData data{ini.get(), SectionNamePrefix};
  try {
    SaveDockPositions(
        OwnerComponent,
        [](const AnsiString& ToolbarName, const AnsiString& Value, int Data, void* Extra) {
          IniOf(Extra)->WriteInteger(IniSection(Extra, ToolbarName), Value, Data);
        },
        [](const AnsiString& ToolbarName, const AnsiString& Value, const AnsiString& Data, void* Extra) {
          IniOf(Extra)->WriteString(IniSection(Extra, ToolbarName), Value, Data);
        },
        &data);
  } catch (...) {
    // Not from a destructor: a failing write here reports itself instead of
    // ending the program while the first failure unwinds.
    ini->UpdateFile();
    throw;
  }
  ini->UpdateFile();
}
