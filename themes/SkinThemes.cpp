/*
 * Keeps the theme registry, the desktop state in SkinState and the notices sent when the desktop
 * or a system parameter changes. StartSkinThemes must come before registration, because it empties
 * the registry and then builds the manager, whose hidden window receives system broadcasts. A
 * desktop change re-reads the state first and then notifies the listed objects. Themes are created
 * on first acquire, shared by count and deleted at the last release or in EndSkinThemes. The frame
 * functions use none of this state.
 */
#include "themes/SkinThemes.h"

#include <algorithm>
#include <exception>

#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/Windows.h"
#include "themes/SkinUtils.h"

// ReRead rewrites every field but HotLightColor, which is set at start alone.
TSkinSystemState SkinState;

namespace {

struct Entry {
  AnsiString name;
  TSkinThemeClass cls = nullptr;
  TSkinTheme* instance = nullptr;
  int refCount = 0;
};

std::vector<Entry>& Registry() {
  static std::vector<Entry> r;
  return r;
}

// The visual-styles library as the layer has it: looked up by name. The
// layer draws no visual styles, so the binding is found absent and the
// nine handles (BUTTON, SCROLLBAR, REBAR, TOOLBAR, WINDOW, COMBOBOX,
// EXPLORERBAR, STATUS, SPIN) stay null; the rest of the state follows the classic rules.
bool BindVisualStyles() { return IsFunctionPresent("OpenThemeData") && IsFunctionPresent("IsAppThemed"); }

class TSkinThemeManager {
public:
  TSkinThemeManager() {
    wnd_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
    // Calls ReRead rather than Changed, as no object is listed yet; Manager() is still null until
    // this constructor returns.
    ReRead();
  }
  ~TSkinThemeManager() {
    CloseHandles();
    DeallocateHWnd(wnd_);
  }
  TSkinThemeManager(const TSkinThemeManager&) = delete;
  TSkinThemeManager& operator=(const TSkinThemeManager&) = delete;

  bool xpStyles = true;
  int flatMenuStyle = 0;
  // Not owned: an object must remove itself before it dies, or the next notice goes through a dead
  // pointer.
  std::vector<TObject*> list;
  HWND Window() const { return wnd_; }

  void ReRead() {
    // 1. The shared drawing objects are made again from the new state.
    SkinUtils::Shutdown();
    SkinUtils::Startup();
    // 2. Depth and button face.
    HDC dc = GetDC(nullptr);
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(nullptr, dc);
    SkinState.LowColorDisplay = bits < 12;
    SkinState.BtnFaceIsWhite = GetSysColor(COLOR_BTNFACE) == 0xFFFFFF;
    SkinState.UseSimpleColors = SkinState.LowColorDisplay || SkinState.BtnFaceIsWhite;
    // 3, 4. Visual styles, only on 5.1 and later with the switch on.
    CloseHandles();
    SkinState.UseVisualStyles = false;
    if (Win32Platform == VER_PLATFORM_WIN32_NT &&
        (Win32MajorVersion > 5 || (Win32MajorVersion == 5 && Win32MinorVersion >= 1)) && xpStyles) {
      bound_ = BindVisualStyles();
      // Nothing here draws with styles, so no theme is ever active.
      SkinState.UseVisualStyles = false;
    }
    // 5. Toolbar colours.
    SkinState.ToolbarColor = clBtnFace;
    SkinState.ToolbarTextColor = clBtnText;
    // 6. The system's flat menus.
    BOOL flat = 0;
    if (!SystemParametersInfo(SPI_GETFLATMENU, 0, &flat, 0)) flat = 0;
    // 7. Menu colours.
    if (flat) {
      // On a flat system only style 1 turns flat menus off, and the menu then takes the toolbar
      // colours; 0 and 2 both stay flat.
      if (flatMenuStyle == 1) {
        SkinState.UseFlatMenus = false;
        SkinState.MenuColor = SkinState.ToolbarColor;
        SkinState.MenuTextColor = SkinState.ToolbarTextColor;
      } else {
        SkinState.UseFlatMenus = true;
        SkinState.MenuColor = clMenu;
        SkinState.MenuTextColor = clMenuText;
      }
    } else if (flatMenuStyle == 2) {
      // Flat menus forced on a system without them take the window colours instead of the menu
      // ones.
      SkinState.UseFlatMenus = true;
      SkinState.MenuColor = clWindow;
      SkinState.MenuTextColor = clWindowText;
    } else {
      SkinState.UseFlatMenus = false;
      SkinState.MenuColor = clMenu;
      SkinState.MenuTextColor = clMenuText;
    }
  }

  LRESULT Notify(std::initializer_list<WPARAM> notices) { return DispatchToEach(list, SKM_THEMECREATED, notices, 0); }

  void Changed() {
    ReRead();
    Notify({1, 2, 3});
  }

private:
  void CloseHandles() {
    for (HTHEME& h : SkinState.ThemeData) h = nullptr;
    bound_ = false;
  }

  void WndProc(TMessage& m) {
    switch (m.Msg) {
      case WM_SYSCOLORCHANGE:
      case WM_DISPLAYCHANGE:
      case WM_THEMECHANGED:
        // The cached patterns and gradients go with the re-read.
        Changed();
        break;
      case WM_ACTIVATEAPP:
        // wParam is nonzero on activation. The desktop itself has not changed, so there is no
        // re-read.
        Notify({m.WParam ? WPARAM{4} : WPARAM{5}});
        break;
      default:
        break;
    }
    m.Result = DefWindowProc(wnd_, m.Msg, m.WParam, m.LParam);
  }

  HWND wnd_ = nullptr;
  bool bound_ = false;
};

std::unique_ptr<TSkinThemeManager>& Manager() {
  static std::unique_ptr<TSkinThemeManager> m;
  return m;
}

TSkinThemeManager& M() {
  VASSERT(Manager() != nullptr);
  return *Manager();
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry

void RegisterTheme(const AnsiString& AName, TSkinThemeClass AClass) {
  if (AName.empty() || !AClass) throw Exception("Cannot register theme");
  if (FindThemeIndex(AName) >= 0) throw Exception(Format("Theme %s is already registered", {AName}));
  Registry().push_back(Entry{AName.substr(0, 255), AClass, nullptr, 0});
}

int FindThemeIndex(const AnsiString& AName) {
  auto& r = Registry();
  // Entries are appended and never removed singly, so an index stays good until the registry is
  // cleared.
  for (size_t i = 0; i < r.size(); ++i)
    if (AnsiSameText(r[i].name, AName)) return static_cast<int>(i);
  return -1;
}

bool IsThemeRegistered(const AnsiString& AName) { return FindThemeIndex(AName) >= 0; }

TSkinTheme* AcquireTheme(const AnsiString& AName) {
  const int i = FindThemeIndex(AName);
  if (i < 0) throw Exception("Unknown theme " + AName);
  Entry* e = &Registry()[static_cast<size_t>(i)];
  if (!e->instance) {
    // A registration inside this call may reallocate the vector and leave e dangling; the index i
    // remains right.
    TSkinTheme* t = e->cls(e->name);
    // The constructor may have registered more themes: find the entry again.
    e = &Registry()[static_cast<size_t>(i)];
    e->instance = t;
    TMessage m{SKM_THEMECREATED, GetActiveWindow() != nullptr ? WPARAM{1} : WPARAM{0}, 0, 0};
    t->Dispatch(m);
  }
  ++e->refCount;
  return e->instance;
}

void ReleaseTheme(TSkinTheme*& ATheme) {
  auto& r = Registry();
  // A null theme is no registered instance (entries without one included).
  auto it = ATheme ? std::find_if(r.begin(), r.end(), [&](const Entry& e) { return e.instance == ATheme; }) : r.end();
  if (it == r.end()) throw Exception("Cannot release theme");
  if (it->refCount < 1) throw Exception("Cannot release theme " + it->name);
  // From 2 to 1 the caller's pointer is left as it is. From 1 to 0 the entry and ATheme are
  // cleared before the delete, so the theme's destructor no longer finds itself registered.
  if (--it->refCount == 0) {
    TSkinTheme* t = it->instance;
    it->instance = nullptr;
    ATheme = nullptr;
    delete t;
  }
}

int RegisteredThemeCount() { return static_cast<int>(Registry().size()); }

int ThemeRefCount(const AnsiString& AName) {
  const int i = FindThemeIndex(AName);
  return i < 0 ? 0 : Registry()[static_cast<size_t>(i)].refCount;
}

// ---------------------------------------------------------------------------
// System parameters and notices

void SetSkinSysParam(int Param, int Value) {
  TSkinThemeManager& m = M();
  if (Param == 1) {
    if (m.flatMenuStyle == Value) return;
    m.flatMenuStyle = Value;
  } else if (Param == 2) {
    // Any nonzero value means off, so going from 2 to 1 changes nothing and sends no notices.
    const bool on = Value == 0;
    if (m.xpStyles == on) return;
    m.xpStyles = on;
  } else {
    return;
  }
  m.Changed();
}

int GetSkinSysParam(int Param) {
  TSkinThemeManager& m = M();
  if (Param == 1) return m.flatMenuStyle;
  if (Param == 2) return m.xpStyles ? 0 : 2;
  return -1;
}

void AddSkinSysChangeNotification(TObject* AObject) {
  if (!Manager()) return;
  // Duplicates are not filtered: an object added twice hears each notice twice and needs two
  // removals, since a removal erases one entry.
  M().list.push_back(AObject);
}

void RemoveSkinSysChangeNotification(TObject* AObject) {
  if (!Manager()) return;
  auto& l = M().list;
  auto it = std::find(l.begin(), l.end(), AObject);
  if (it != l.end()) l.erase(it);
}

LRESULT DispatchToEach(const std::vector<TObject*>& List, UINT Msg, std::initializer_list<WPARAM> WParams,
                       LPARAM LParam) {
  LRESULT result = 0;
  std::exception_ptr first;
  for (WPARAM w : WParams) {
    // Taken anew for each message, so an object added during notice 1 receives notice 2. Iterating
    // a copy keeps the loop valid when a handler changes the list.
    const std::vector<TObject*> snapshot = List;
    for (TObject* o : snapshot) {
      // List has to be the live list: an object that an earlier handler removed, and perhaps
      // deleted, is then not touched.
      if (std::find(List.begin(), List.end(), o) == List.end()) continue;
      TMessage m{Msg, w, LParam, 0};
      try {
        o->Dispatch(m);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      result = m.Result;
    }
  }
  if (first) std::rethrow_exception(first);
  return result;
}

HWND SkinThemeManagerWindow() { return Manager() ? Manager()->Window() : nullptr; }

// ---------------------------------------------------------------------------
// Frame geometry

TRect GetFloatingCaptionRect(HWND Wnd, bool ExcludeCloseButton, bool WithClientOrigin) {
  TRect w{};
  GetWindowRect(Wnd, &w);
  // With a small caption of 20 and a width of 200 this is (0, 0, 200, 19); leaving out the close
  // button moves the right edge to 181.
  TRect r{0, 0, w.Width(), GetSystemMetrics(SM_CYSMCAPTION) - 1};
  if (ExcludeCloseButton) r.Right -= r.Bottom - r.Top;
  if (WithClientOrigin) {
    TPoint origin{0, 0};
    ClientToScreen(Wnd, &origin);
    // Turns window coordinates into client ones: a window at 100 whose client area starts at 104
    // shifts the rectangle by -4.
    OffsetRect(r, w.Left - origin.X, w.Top - origin.Y);
  }
  return r;
}

TRect CloseButtonOfCaption(const TRect& Caption) {
  TRect r = Caption;
  r.Left = r.Right - r.Bottom + r.Top;
  return r;
}

TRect GetFloatingCloseButtonRect(HWND Wnd, bool WithClientOrigin) {
  return CloseButtonOfCaption(GetFloatingCaptionRect(Wnd, false, WithClientOrigin));
}

int GetDragHandleSize(bool ShowHandle, TBarDragHandleStyle Style, bool CloseButton) {
  if (!ShowHandle) return 0;
  // A close button outranks the style, so even dhNone gives 14.
  if (CloseButton) return 14;
  switch (Style) {
    case TBarDragHandleStyle::dhDouble: return 9;
    case TBarDragHandleStyle::dhNone: return 0;
    case TBarDragHandleStyle::dhSingle: return 6;
  }
  return 0;
}

TRect GetDockedCloseButtonRect(const TPoint& BorderSize, int ClientWidth, int DragHandleSize, bool IsVertical) {
  const int side = DragHandleSize - 1;
  int left = BorderSize.X;
  // With border 2, client width 100 and handle size 14, side is 13 and left is 89, so the button
  // ends at 102, the client's right edge.
  if (IsVertical) left = BorderSize.X + ClientWidth - side;
  return TRect{left, BorderSize.Y, left + side, BorderSize.Y + side};
}

// ---------------------------------------------------------------------------
// Start and end

void StartSkinThemes() {
  if (Manager()) return;
  // Reset before the manager is built, because its constructor fills this state.
  SkinState = TSkinSystemState{};
  // GetSysColorBrush gives null where the system lacks this colour index; the highlight colour
  // then stands in.
  SkinState.HotLightColor = GetSysColorBrush(COLOR_HOTLIGHT) ? clHotLight : clHighlight;
  Registry().clear();
  Manager() = std::make_unique<TSkinThemeManager>();
}

void EndSkinThemes() {
  // Instances still held at the end go with the registry.
  for (Entry& e : Registry()) {
    // The manager must outlive this loop, since theme destructors still take themselves off its
    // list.
    delete e.instance;
    e.instance = nullptr;
  }
  Manager().reset();
  Registry().clear();
}

bool SkinThemesStarted() { return Manager() != nullptr; }
