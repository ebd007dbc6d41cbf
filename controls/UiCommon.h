#pragma once
// What every framed control of the library shares: the enumerations of
// their properties (in stored order), colour arithmetic on a 0..240
// lightness scale, the frame painters, a few drawing routines (arrows, the
// dotted focus frame, the LED bar and its percent text), font and monitor
// routines, the frame controller that pushes one set of frame settings to
// its controls, the settings link component and the process-wide list of
// blinking controls.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Messages.h"

class TReader;
class TFiler;
class TIniFile;
class TRegistry;

// ---------------------------------------------------------------------------
// Enumerations; value names and order are the stored form format.

enum class TAlignmentVertical { avTop, avCenter, avBottom };
using enum TAlignmentVertical;
enum class TTextStyle { tsNormal, tsRaised, tsRecessed, tsShadow };
using enum TTextStyle;
enum class TOrientation { orHorizontal, orVertical };
using enum TOrientation;
enum class TBarStyle { bsTraditional, bsLED };
using enum TBarStyle;
enum class TFrameStyle {
  fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup, fsFlatBold
};
using enum TFrameStyle;
enum class TFramingPreference { fpCustomFraming, fpXPThemes };
using enum TFramingPreference;
enum class TDirection { dirUp, dirDown, dirLeft, dirRight };
using enum TDirection;
enum class TSide { sdLeft, sdTop, sdRight, sdBottom };
using enum TSide;
enum class TUiPathType { ptIniFile, ptRegistry };
using enum TUiPathType;
enum class TUiRegKey {
  hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyPerformanceData, hkeyCurrentConfig,
  hkeyDynData
};
using enum TUiRegKey;
enum class TUiRegAccessKey {
  keyQueryValue, keySetValue, keyCreateSubKey, keyEnumerateSubKeys, keyNotify, keyCreateLink, keyRead,
  keyWrite, keyExecute, keyAllAccess
};
using enum TUiRegAccessKey;

// Bit 0 left, bit 1 top, bit 2 right, bit 3 bottom (all four = 15).
using TSides = Set<TSide>;
inline constexpr TSides AllSides{sdLeft, sdTop, sdRight, sdBottom};
using TUiRegAccess = Set<TUiRegAccessKey>;
// 1..255 wherever a property holds it.
using TPositiveByte = Byte;

using TPositionChangingEvent = std::function<void(TObject* Sender, int NewPos, bool& AllowChange)>;

// The names of the values, as forms store them.
AnsiString FrameStyleToIdent(TFrameStyle s);
bool IdentToFrameStyle(const AnsiString& ident, TFrameStyle& s);
// A set written as "[sdLeft,sdTop]".
AnsiString SidesToString(TSides s);
TSides StringToSides(const AnsiString& text);

// ---------------------------------------------------------------------------
// Colours. System colours are resolved with ColorToRGB first.

// Hue, saturation and lightness, each on 0..240.
struct THLS {
  Byte H = 0, S = 0, L = 0;
};
THLS ColorToHLS(TColor c);
TColor HLSToColor(Byte H, Byte S, Byte L);
inline TColor HLSToColor(const THLS& v) { return HLSToColor(v.H, v.S, v.L); }
// Lightness lowered (raised) by amount, not below 0 (not above 255; the
// channels then saturate at white).
TColor DarkenColor(TColor c, int amount);
TColor LightenColor(TColor c, int amount);
// Negative: darken by the magnitude; 0: the colour itself (a system colour
// stays unresolved); positive: lighten. Magnitudes above 255 count as 255.
TColor AdjustColor(TColor c, int amount);
// Hues less than 20 and lightnesses less than 60 apart.
bool SimilarColors(TColor a, TColor b);
// More than 256 colours on the screen.
bool IsHighColorDisplay();

// ---------------------------------------------------------------------------
// Frames. Each routine answers the rectangle left inside what it drew.

TRect DrawSides(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, TSides Sides);
TRect DrawSidesRepeated(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, int Width,
                        TSides Sides);
// A style in system colours.
TRect DrawStyledBorder(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style, TSides Sides);
TRect DrawStyledBorderAll(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style);
// A style in shades of a colour.
TRect DrawTintedBorder(TCanvas* Canvas, const TRect& Rect, TColor Color, TFrameStyle Style, TSides Sides);
TRect DrawTintedBorderAll(TCanvas* Canvas, const TRect& Rect, TColor Color, TFrameStyle Style);
// The frame of a framed control over (0, 0, Width, Height): unless
// KeepInterior, a two-pixel ring in the control colour first; fsFlat and
// fsFlatBold in the frame colour; other styles tinted from the control
// colour, or in system colours on clWindow.
void DrawControlFrame(TCanvas* Canvas, int Width, int Height, bool KeepInterior, TSides Sides,
                      TColor FrameColor, TColor ControlColor, TFrameStyle Style);

// One frame layer of a bordered control (the panel, the border): fsFlat in
// the flat colour lightened or darkened by its amount (fsFlatBold too, two
// lines, where FlatBoldTinted), fsPopup and fsStatus BevelWidth lines in
// the highlight and shadow colours, any other style in system colours.
struct TFrameLayerColors {
  TColor Highlight = clBtnHighlight;
  TColor Shadow = clBtnShadow;
  TColor Flat = clBtnShadow;
  int FlatAdjustment = 30;
  int BevelWidth = 1;
};
TRect DrawFrameLayer(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style, TSides Sides,
                     const TFrameLayerColors& Colors, bool FlatBoldTinted);
// What a layer takes off each chosen side.
int FrameLayerWidth(TFrameStyle Style, int BevelWidth, int FlatBoldWidth);

// ---------------------------------------------------------------------------
// Other drawing

// The rectangle of the size centred in Rect.
TRect RectCenteredIn(const TRect& Rect, int Width, int Height);
// Every second pixel of the four edges turned black (XOR with itself),
// starting one in from each corner; answers Rect shrunk by 1.
TRect DrawDottedFocusFrame(TCanvas* Canvas, const TRect& Rect);
// The drop-down triangle. Without visual styles (the desktop has none)
// Themed draws the classic shape.
void DrawComboArrow(TCanvas* Canvas, const TRect& Rect, bool Themed, bool Enabled, bool Pressed);
void DrawDirectionArrow(TCanvas* Canvas, const TRect& Rect, bool Themed, bool Enabled, bool Pressed,
                        TDirection Direction);
// A bar of Count LED segments, Percent of them lit.
void DrawSegmentedBar(TCanvas* Canvas, const TRect& Rect, bool Vertical, bool Themed, int Percent, int Count,
                      TColor BackColor, TColor BarColor);
// "n%" centred, drawn twice so that the digits invert where the bar covers
// them.
void DrawBarPercentText(TCanvas* Canvas, const TRect& Rect, TOrientation Orientation, bool ShowText,
                        Word Percent, TColor BackColor, TColor BarColor);

// ---------------------------------------------------------------------------
// Fonts, monitors, helpers

// A new font (the caller deletes it) turned by Angle degrees.
HFONT CreateRotatedFont(TFont* Font, int Angle);
// The same turned by Escapement tenths of a degree.
HFONT CreateTurnedFont(TFont* Font, int Escapement);
bool FontIsTrueType(TFont* Font);
// The font's tmHeight + 2.
int FontLineHeight(TFont* Font);
inline int MinOf(int a, int b) { return a < b ? a : b; }
inline int MaxOf(int a, int b) { return a > b ? a : b; }
// Tells a form designer about a change; there is none at run time.
void NotifyDesignerModified(TControl* Control);
// Of the monitor nearest the window.
TRect MonitorWorkArea(HWND Window);
TRect MonitorBounds(HWND Window);
int MonitorWidth(HWND Window);

// Readers for older stored property names.
void ReadAndDiscardIdent(TReader& Reader);
void ReadAndDiscardInteger(TReader& Reader);
void ReadAndDiscardStrings(TReader& Reader);
bool ReadBooleanValue(TReader& Reader);

// ---------------------------------------------------------------------------
// Settings link: a published path (INI file) or registry key; this program
// never opens it.
class TUiRegIniFile : public TComponent {
public:
  explicit TUiRegIniFile(TComponent* AOwner);
  ~TUiRegIniFile() override;

  const AnsiString& Path() const { return path_; }
  virtual void SetPath(const AnsiString& v);
  TUiPathType PathType() const { return pathType_; }
  virtual void SetPathType(TUiPathType v);
  TUiRegKey RegKey() const { return regKey_; }
  virtual void SetRegKey(TUiRegKey v);
  TUiRegAccess RegAccess() const { return regAccess_; }
  virtual void SetRegAccess(TUiRegAccess v);
  // Set by the constructor and by every change.
  bool NeedsReopen() const { return reopen_; }

private:
  AnsiString path_;
  TUiPathType pathType_ = ptIniFile;
  TUiRegKey regKey_ = hkeyCurrentUser;
  TUiRegAccess regAccess_{keyAllAccess};
  bool reopen_ = true;
  std::unique_ptr<TIniFile> ini_;
  std::unique_ptr<TRegistry> registry_;
};

// ---------------------------------------------------------------------------
// Frame controller

// What a push carries.
enum class TFrameChangeKind : Byte {
  fcAll, fcColor, fcFocusColor, fcDisabledColor, fcParentColor, fcFlatButtonColor, fcFlatButtons,
  fcFrameColor, fcFrameHotColor, fcFrameHotTrack, fcFrameHotStyle, fcFrameSides, fcFrameStyle,
  fcFrameVisible, fcFramingPreference
};

class TUiFrameController;

// A control that takes a controller's settings its own way: the controller
// calls this instead of setting its properties.
class IFrameControllerNotification {
public:
  virtual ~IFrameControllerNotification() = default;
  virtual void FrameControllerChanged(TUiFrameController* Controller, TFrameChangeKind Kind) = 0;
};

// The frame properties a control has: the controller sets each one the
// control overrides; a control keeps its own value for the others.
class IFrameControllerProperties {
public:
  virtual ~IFrameControllerProperties() = default;
  virtual void PushParentColor(bool) {}
  virtual void PushColor(TColor) {}
  virtual void PushDisabledColor(TColor) {}
  virtual void PushFocusColor(TColor) {}
  virtual void PushFlatButtonColor(TColor) {}
  virtual void PushFlatButtons(bool) {}
  virtual void PushFrameColor(TColor) {}
  virtual void PushFrameHotColor(TColor) {}
  virtual void PushFrameHotTrack(bool) {}
  virtual void PushFrameHotStyle(TFrameStyle) {}
  virtual void PushFrameSides(TSides) {}
  virtual void PushFrameStyle(TFrameStyle) {}
  virtual void PushFrameVisible(bool) {}
  virtual void PushFramingPreference(TFramingPreference) {}
};

class TUiFrameController : public TComponent {
public:
  explicit TUiFrameController(TComponent* AOwner);
  ~TUiFrameController() override;

  TColor Color() const { return color_; }
  virtual void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  virtual void SetParentColor(bool v);
  TColor DisabledColor() const { return disabledColor_; }
  virtual void SetDisabledColor(TColor v);
  TColor FlatButtonColor() const { return flatButtonColor_; }
  virtual void SetFlatButtonColor(TColor v);
  bool FlatButtons() const { return flatButtons_; }
  virtual void SetFlatButtons(bool v);
  TColor FocusColor() const { return focusColor_; }
  virtual void SetFocusColor(TColor v);
  TColor FrameColor() const { return frameColor_; }
  virtual void SetFrameColor(TColor v);
  TColor FrameHotColor() const { return frameHotColor_; }
  virtual void SetFrameHotColor(TColor v);
  TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
  virtual void SetFrameHotStyle(TFrameStyle v);
  bool FrameHotTrack() const { return frameHotTrack_; }
  virtual void SetFrameHotTrack(bool v);
  TSides FrameSides() const { return frameSides_; }
  virtual void SetFrameSides(TSides v);
  TFrameStyle FrameStyle() const { return frameStyle_; }
  virtual void SetFrameStyle(TFrameStyle v);
  bool FrameVisible() const { return frameVisible_; }
  virtual void SetFrameVisible(bool v);
  TFramingPreference FramingPreference() const { return framingPreference_; }
  virtual void SetFramingPreference(TFramingPreference v);
  TUiRegIniFile* RegIniFile() const { return regIniFile_; }
  virtual void SetRegIniFile(TUiRegIniFile* v);

  // Registration: a control is kept once and gets everything at once.
  void AddControl(TControl* Control);
  void RemoveControl(TControl* Control);
  int ControlCount() const { return static_cast<int>(controls_ ? controls_->size() : 0); }
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  virtual void UpdateControls(TFrameChangeKind Kind);
  virtual void UpdateControlFrame(TComponent* Control, TFrameChangeKind Kind);

  void Loaded() override;
  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  void Push(IFrameControllerProperties* target, TFrameChangeKind kind);
  TColor color_ = clWindow;
  bool parentColor_ = false;
  TColor disabledColor_ = clBtnFace;
  TColor flatButtonColor_ = clBtnFace;
  bool flatButtons_ = true;
  TColor focusColor_ = clWindow;
  TColor frameColor_ = clBtnShadow;
  TColor frameHotColor_ = clBtnShadow;
  TFrameStyle frameHotStyle_ = fsFlatBold;
  bool frameHotTrack_ = false;
  TSides frameSides_ = AllSides;
  TFrameStyle frameStyle_ = fsFlat;
  bool frameVisible_ = false;
  TFramingPreference framingPreference_ = fpXPThemes;
  TUiRegIniFile* regIniFile_ = nullptr;
  int updateCount_ = 0;
  std::unique_ptr<std::vector<TControl*>> controls_;
};

// Moves a control's controller link: leaves the old controller, stores the
// new one and joins it (which pushes its settings at once).
void LinkFrameController(TControl* Control, TUiFrameController*& Link, TUiFrameController* NewController);

// ---------------------------------------------------------------------------
// Blinking: one list and one timer for the process, made by the first
// control that joins and freed with the last that leaves. On each tick the
// state flips and every control answering 1 to CM_QUERYBLINKING gets
// CM_BLINK with the new state in wParam.

enum : UINT { CM_QUERYBLINKING = 46056, CM_BLINK = 46057 };

void AddBlinkingControl(TControl* Control);
void RemoveBlinkingControl(TControl* Control);
// Whether the list exists, and its state (true while there is no list).
bool BlinkingListExists();
bool BlinkState();
// The phase lengths in milliseconds, 500 each in a new list (and while
// there is none; setting them then does nothing).
Word BlinkIntervalOff();
Word BlinkIntervalOn();
void SetBlinkIntervalOff(Word ms);
void SetBlinkIntervalOn(Word ms);
