#pragma once
// Test support of the platform layer: real input delivered to windows
// through Qt, the pixels of a window, and running the loop until idle.
// Tests of the components above use these and never include Qt.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Graphics.h"
#include "platform/gui/Windows.h"

class TComponent;
class TImageList;

namespace guitest {

// Keypad: the key is the keypad's (added by itself for VK_NUMPAD0 ...
// VK_DIVIDE).
enum Mod : unsigned { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Keypad = 8 };
enum class Button { Left, Right, Middle };

// A key pressed and released. The event goes to the window's widget; the
// layer routes keys to its focus window, as Windows does.
void Key(HWND hwnd, Word vk, unsigned mods = None);
void KeyDown(HWND hwnd, Word vk, unsigned mods = None);
void KeyUp(HWND hwnd, Word vk, unsigned mods = None);
// A character typed as a key press carrying it as text (a 1251 byte); a
// Cyrillic letter is typed on its key of the Russian layout.
void Char(HWND hwnd, char c, unsigned mods = None);
void Type(HWND hwnd, const AnsiString& text);
// A key to the desktop menu or message box the layer is showing (delivered
// once one is up).
void DialogKey(Word vk);
// What a message box of the layer shows.
struct ShownBox {
  AnsiString caption;
  AnsiString text;  // lines joined by "\n"
  UINT icon = 0;    // the MB_ICON* flag
  std::vector<AnsiString> buttons;
  int defaultButton = -1;  // index into buttons
  int escapeButton = -1;   // -1: Escape does nothing
  TRect bounds;            // on the screen
  bool onTop = false;      // kept above windows that stay on top
  HWND owner = nullptr;    // the window the desktop keeps it above
};
// Once a message box is up: copies what it shows into *seen (when given),
// then presses a key in it, as DialogKey does.
void AnswerBox(Word vk, ShownBox* seen = nullptr);
// Once a message box is up: copies what it shows into *seen (when given),
// then clicks its button at `index` (in the order of ShownBox::buttons).
void ClickBoxButton(int index, ShownBox* seen = nullptr);

// What an open or save dialog shows.
struct ShownFileDialog {
  AnsiString caption;
  bool saving = false;
  AnsiString folder;                // the folder listed
  AnsiString fileName;              // the name box
  std::vector<AnsiString> filters;  // the file types offered, in order
  int filterIndex = 0;              // the one chosen, from 1
  std::vector<AnsiString> files;    // the files listed (no folders), by name
  bool placesBar = false;           // the column of places at the left
  bool sizable = false;
};
// Once a file dialog is up with its folder listed: copies what it shows
// into *seen, chooses the file type `filterIndex` with the keyboard (from 1;
// 0 keeps the one chosen), types `name` into the name box in place of its
// text and presses Enter. An empty name presses Escape instead.
void AnswerFileDialog(const AnsiString& name, int filterIndex = 0, ShownFileDialog* seen = nullptr);
// Once a file dialog is up with its folder listed: copies what it shows
// into *seen (when given), types `name` key by key as a user does, into the
// widget the dialog gave the focus and over whatever it shows selected
// there, and presses Enter.
void TypeInFileDialog(const AnsiString& name, ShownFileDialog* seen = nullptr);

// What a font dialog shows: the face chosen in its list, the size in
// points and the style.
struct ShownFontDialog {
  AnsiString caption;
  AnsiString face;
  int size = 0;
  TFontStyles style;
};
// Once a font dialog is up: copies what it shows into *seen, makes the face,
// size and style its choice and presses Enter. An empty face presses
// Escape instead.
void AnswerFontDialog(const AnsiString& face, int size, TFontStyles style, ShownFontDialog* seen = nullptr);

// What a colour dialog shows: the colour chosen and its sixteen custom
// colours.
struct ShownColorDialog {
  AnsiString caption;
  TColor color = 0;
  std::vector<TColor> custom;
  bool customPart = false;  // the part where colours are mixed
};
// Once a colour dialog is up: copies what it shows into *seen, makes
// `color` its choice (and `custom` its custom colour at `customIndex`, when
// that is 0 to 15) and presses Enter. clNone presses Escape instead.
void AnswerColorDialog(TColor color, ShownColorDialog* seen = nullptr, int customIndex = -1, TColor custom = 0);

// What the printer set-up dialog shows.
struct ShownPrinterSetup {
  AnsiString caption;
  std::vector<AnsiString> printers;  // the system's printers, then the PDF file
  int printer = -1;
  AnsiString fileName;
  std::vector<AnsiString> papers;
  int paper = -1;
  bool landscape = false;
};
// Once the printer set-up is up: copies what it shows into *seen, chooses
// the printer and the paper with the keyboard (indexes into the lists of
// ShownPrinterSetup), types the file name when the PDF file is chosen,
// clicks the orientation and presses Enter. A printer below 0 presses
// Escape instead.
void AnswerPrinterSetup(int printer, const AnsiString& fileName, int paper, bool landscape,
                        ShownPrinterSetup* seen = nullptr);

// A key press and release as a keyboard layout reports it: the layout's key
// (a Unicode letter such as U'я', or 0), the key's place on the keyboard as
// an evdev scan code, and the text it types (1251).
void LayoutKey(HWND hwnd, char32_t layoutKey, unsigned scanCode, const AnsiString& text, unsigned mods = None);
// Committed input-method text (1251).
void ImeCommit(HWND hwnd, const AnsiString& text);
// Text as the desktop hands it over (UTF-16, any character, 1251 or not):
// typed as one key press carrying it, committed by the input method, or put
// on the desktop's clipboard by another program.
void UnicodeKey(HWND hwnd, const std::u16string& text);
void UnicodeImeCommit(HWND hwnd, const std::u16string& text);
void SetDesktopClipboardText(const std::u16string& text);
// A key press the keyboard repeats while the key is held (no release).
void KeyRepeat(HWND hwnd, Word vk, unsigned mods = None);

// Mouse input at client coordinates of the window.
void MouseDown(HWND hwnd, int x, int y, Button b = Button::Left, unsigned mods = None);
void MouseUp(HWND hwnd, int x, int y, Button b = Button::Left, unsigned mods = None);
void MouseMove(HWND hwnd, int x, int y, unsigned mods = None, bool leftDown = false);
// The pointer leaves the window's top-level window for the desktop or
// another program's window.
void MouseOut(HWND hwnd);
void Click(HWND hwnd, int x, int y, Button b = Button::Left, unsigned mods = None);
void DoubleClick(HWND hwnd, int x, int y, Button b = Button::Left, unsigned mods = None);
// Press at `from`, move in `steps` steps, release at `to`.
void Drag(HWND hwnd, TPoint from, TPoint to, int steps = 4, unsigned mods = None);
// Files dropped from the desktop at a client point (1251 names).
void DropFiles(HWND hwnd, int x, int y, const std::vector<AnsiString>& files);
// A drag from another program dropped at a client point: one format's
// bytes, the effects it allows (DROPEFFECT_*), the keys held; *Taken gets
// the effect the window took (0 when it refused).
void DesktopDrop(HWND hwnd, int x, int y, const std::string& MimeType, const std::string& Bytes, DWORD Effects,
                 unsigned mods, DWORD* Taken);
// One wheel step is 120; positive turns away from the user.
void Wheel(HWND hwnd, int x, int y, int delta, unsigned mods = None);

// Runs a step once the input scripted before it is delivered and the loop
// has run dry, inside whichever loop runs then (a menu's, a dialog's).
void Then(std::function<void()> step);

// Runs the loop (translate and dispatch) until nothing is left to do;
// timers that are not yet due are not waited for.
void RunUntilIdle();
// Runs the loop for about ms milliseconds (timers fire).
void RunFor(int ms);
// Runs the loop (scripted input, timers, what threads post) until `done`
// holds, for at most `ms` milliseconds; answers whether it held. A test
// waits with it for what it checks (a list filled, a hint shown), never
// for a quiet queue or a fixed time, so that a loaded machine only makes
// it wait longer. The bound is there for a test that fails, not for one
// that passes: take the default.
bool RunUntil(const std::function<bool()>& done, int ms = 20000);
// Leaves the queue as a test found it, for the next test in the same
// program: scripted input no window took is dropped, what is queued is
// handled, a WM_QUIT left over is taken away, the capture and the mouse
// buttons are let go. Every GUI test program runs it after each test.
void EndOfTest();

// While one lives, fonts are measured afresh, as if none had been before
// (a test of what a font's measuring does); the measures kept before are
// back once it goes. Fonts made meanwhile keep what they measured.
class FreshFontMeasures {
public:
  FreshFontMeasures();
  ~FreshFontMeasures();
  FreshFontMeasures(const FreshFontMeasures&) = delete;
  FreshFontMeasures& operator=(const FreshFontMeasures&) = delete;

private:
  struct Kept;
  std::unique_ptr<Kept> kept_;
};

// The pixels of a window as shown, caret included.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
  // A colour as COLORREF (0x00BBGGRR); CLR 0xFFFFFFFF outside.
  COLORREF At(int x, int y) const;
  // Counts pixels of a colour inside [left, right) x [top, bottom).
  int Count(const TRect& r, COLORREF c) const;
  // Counts pixels differing from a colour inside the rectangle.
  int CountNot(const TRect& r, COLORREF c) const;
};
Pixels ClientPixels(HWND hwnd);
Pixels WindowPixels(HWND hwnd);
// Writes a window's pixels as PNG (for looking at a failure).
bool SavePng(HWND hwnd, const char* path);

// An image list of Size x Size images holding one image filled wholly with
// Color, owned by Owner.
TImageList* SolidImageList(TComponent* Owner, TColor Color, int Size = 16);

// Turns the caret's blinking off, so that a shown caret is always drawn.
void SetCaretBlinking(bool on);

// The screen as shown within a rectangle (screen coordinates): the desktop
// colour, the top-level windows with their shapes and opacity, and XOR
// drawing on the desktop.
Pixels ScreenPixels(const TRect& r);

// A table of monitors in place of the desktop's screens (each one's
// rectangle, work area and MONITORINFOF_PRIMARY flag); ResetMonitors gives
// the desktop's back.
struct Monitor {
  TRect bounds;
  TRect work;
  bool primary = false;
};
void SetMonitors(const std::vector<Monitor>& monitors);
void ResetMonitors();

// Reports a function bound by name present or absent whatever the desktop
// does; ResetFunctionPresence gives the desktop's answer back.
void SetFunctionPresent(const AnsiString& name, bool present);
void ResetFunctionPresence(const AnsiString& name);

// Pretends a screen of so many colour bits per pixel (GetDeviceCaps
// BITSPIXEL, GetNearestColor); 0 gives the desktop's depth back.
void SetScreenBitsPerPixel(int bits);

// Beeps (MessageBeep) since the program started.
int BeepCount();

// Sets whether a lock key (VK_CAPITAL, VK_NUMLOCK, VK_SCROLL) or Insert
// reads as toggled on (the low bit of GetKeyState); a later press of the
// key toggles it from there.
void SetKeyToggled(Word vk, bool on);

// Changes the desktop's button-face colour as the desktop itself would (the
// layer then makes its WM_SYSCOLORCHANGE of it); RestoreDesktopPalette puts
// back the palette the desktop had before the first change.
void SetDesktopButtonFace(COLORREF color);
void RestoreDesktopPalette();

// Whether the layer's window classes (tree view, list view, header, edit,
// combo box, list box) still keep state under a handle; none once its
// window is gone.
bool WindowStateKept(HWND h);

}  // namespace guitest
