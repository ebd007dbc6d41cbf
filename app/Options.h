#pragma once
// The program's settings and their INI file: the sections "Options",
// "Form", "History" and "AutoOpen".

#include <memory>
#include <vector>

#include "platform/core/Graphics.h"
#include "platform/core/Types.h"

class TCustomIniFile;
class TMemIniFile;

// A settings file read whole into memory for a run of reads; one that cannot
// be read gives an empty file, so every read returns its default. Error, when
// given, receives why the file could not be read ("" when it could, or when
// there is no file).
std::unique_ptr<TMemIniFile> ReadSettingsFile(const AnsiString& FileName, AnsiString* Error = nullptr);

// What the settings read from and write to the main window: the state the
// section "Form" stands for, the recent files and the open documents.
class IOptionsForm {
public:
  virtual ~IOptionsForm() = default;

  // The desktop the window is kept on.
  virtual TRect Desktop() const = 0;
  // Window bounds, set one by one.
  virtual int FormLeft() const = 0;
  virtual int FormTop() const = 0;
  virtual int FormWidth() const = 0;
  virtual int FormHeight() const = 0;
  virtual void SetFormLeft(int Value) = 0;
  virtual void SetFormTop(int Value) = 0;
  virtual void SetFormWidth(int Value) = 0;
  virtual void SetFormHeight(int Value) = 0;
  // The checked item of the Esc menu: 0 quit, 1 minimise, 2 nothing;
  // -1 when none is checked.
  virtual int EscapeIndex() const = 0;
  virtual void SetEscapeIndex(int Index) = 0;
  // The side panel's tab control.
  virtual int ToolTabCount() const = 0;
  virtual int ToolTabIndex() const = 0;
  virtual void SetToolTabIndex(int Index) = 0;
  // Checked states of the toolbar menu items.
  virtual bool ToolBarChecked() const = 0;
  virtual void SetToolBarChecked(bool Value) = 0;
  virtual bool HtmlBarChecked() const = 0;
  virtual void SetHtmlBarChecked(bool Value) = 0;
  // The toggles of the view menu, each run as by its menu item.
  virtual bool StatusBarShown() const = 0;
  virtual void ToggleStatusBar() = 0;
  virtual bool OnTop() const = 0;
  virtual void ToggleOnTop() = 0;
  virtual bool Transparent() const = 0;
  virtual void ToggleTransparent() = 0;
  // Turning the recent-files list off also erases the section "History"
  // (TOptions::EraseHistory).
  virtual bool StoryOn() const = 0;
  virtual void ToggleStory() = 0;
  virtual bool SidePanelVisible() const = 0;
  virtual void SetSidePanelVisible(bool Value) = 0;
  // The recent files, newest first (paths).
  virtual int HistoryCount() const = 0;
  virtual AnsiString HistoryItem(int Index) const = 0;
  virtual void AddHistoryItem(const AnsiString& Path) = 0;
  // The open documents in tab order: the path ("" for an untitled one) and
  // the caret line.
  virtual int DocumentCount() const = 0;
  virtual AnsiString DocumentFileName(int Index) const = 0;
  virtual int DocumentCaretLine(int Index) const = 0;
};

class TOptions {
public:
  // The ranges the settings dialog and the font dialog offer.
  static constexpr int kMaxRightEdge = 1024;
  static constexpr int kMaxUndo = 32767;
  static constexpr int kMinFontSize = 1;
  static constexpr int kMaxFontSize = 512;

  // IniFileName: the settings file (SettingsFileName of app/DataRoot.h);
  // every other field stays zero or empty until Load.
  explicit TOptions(const AnsiString& IniFileName);

  // "Form" into the window, then "History" and "Options". A value the
  // window cannot take (an Esc index outside 0 to 2, a tab index outside
  // the tab control) is left out and the rest is read. Numbers are held to
  // their ranges: the window to the desktop's size and on it, the others to
  // the ranges above; a value that is no colour gives the default. An
  // unreadable file gives every default. What could not be read is listed
  // in Unreadable.
  void Load(IOptionsForm& Form);
  // "Options" without "FontName", "FontSize" and "Default". Raises
  // EIniFileException when the file cannot be written; the old file stays.
  void SaveOptions();
  // "Form", "History", "FontName", "FontSize" and "AutoOpen".
  void SaveForm(const IOptionsForm& Form);
  // Deletes the keys "0" to "4" of "History".
  void EraseHistory();

  const AnsiString& IniFileName() const { return IniFileName_; }
  // What the last Load could not read, one line each for the user: the
  // file itself, lines that are neither a section, a key nor a comment, and
  // values that are no number where a number belongs (their defaults used).
  const std::vector<AnsiString>& Unreadable() const { return Unreadable_; }

  TColor ActiveLineColor = 0;
  int RightEdge = 0;
  int MaxUndo = 0;
  bool ShowLine = false;
  bool ShowNumber = false;
  bool Gradient = false;
  TColor SCBackground = 0;
  TColor SCForeground = 0;
  TColor Color = 0;
  TColor HintColor = 0;
  TColor TabColor = 0;
  TColor TabColorTo = 0;
  TColor TabHoverColor = 0;
  TColor TabHoverColorTo = 0;
  bool Expansion = false;
  bool About = false;
  bool AutoSave = false;
  AnsiString AutoSaveTime;
  bool NewDocument = false;
  AnsiString Associations;
  AnsiString Default;
  bool Bracket = false;
  AnsiString FontName;
  int FontSize = 0;
  AnsiString PhpHelp;
  AnsiString HtmHelp;
  AnsiString PhpPath;

private:
  AnsiString IniFileName_;
  std::vector<AnsiString> Unreadable_;
};

// The settings object of the running program (made by the main window).
extern TOptions* Options;
