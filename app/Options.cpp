#include "app/Options.h"

#include <algorithm>

#include "app/AppUtils.h"
#include "app/DocPage.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

TOptions* Options = nullptr;

namespace {

constexpr const char* kForm = "Form";
constexpr const char* kOptions = "Options";
constexpr const char* kHistory = "History";
constexpr const char* kAutoOpen = "AutoOpen";
constexpr int kHistoryMax = 5;

// Reads numbers and flags as the file does, noting each value that is there
// but is no number (its default is used).
class TCheckedReader {
public:
  TCheckedReader(TCustomIniFile& Ini, std::vector<AnsiString>& Bad) : ini_(Ini), bad_(Bad) {}
  int Int(const char* Section, const char* Key, int Default) {
    const int value = ini_.ReadInteger(Section, Key, Default);
    // A value that reads alike under two defaults is a number.
    if (value == Default && ini_.ReadInteger(Section, Key, Default + 1) != value) {
      AnsiString text = ini_.ReadString(Section, Key, "");
      if (!text.empty()) {
        if (text.size() > 40) text = text.substr(0, 40) + "...";
        bad_.push_back(AnsiString("[") + Section + "] " + Key + "=" + text);
      }
    }
    return value;
  }
  // A number held to Min..Max: one past either end becomes that end.
  int Int(const char* Section, const char* Key, int Default, int Min, int Max) {
    return std::clamp(Int(Section, Key, Default), Min, Max);
  }
  bool Bool(const char* Section, const char* Key, bool Default) { return Int(Section, Key, Default ? 1 : 0) != 0; }
  // Colours are decimal integers in the file, so system colours read
  // negative; a value that is no colour gives the default.
  TColor Color(const char* Key, std::uint32_t Default) {
    const TColor value = static_cast<TColor>(Int(kOptions, Key, static_cast<int>(Default)));
    return IsColorValue(value) ? value : static_cast<TColor>(Default);
  }

private:
  TCustomIniFile& ini_;
  std::vector<AnsiString>& bad_;
};

// The numbers (from 1) of the lines the file's reader passes over: neither
// blank, a comment, a section nor a key with its value.
std::vector<int> UnparsedLines(const TMemIniFile& Ini) {
  TStringList lines;
  Ini.GetStrings(&lines);
  std::vector<int> result;
  for (int i = 0; i < lines.Count(); ++i) {
    AnsiString line = lines.Strings(i);
    if (i == 0 && line.starts_with("\xEF\xBB\xBF")) line = line.substr(3);
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '[') continue;
    const size_t eq = line.find('=');
    if (eq != AnsiString::npos && !Trim(line.substr(0, eq)).empty()) continue;
    result.push_back(i + 1);
  }
  return result;
}
// A value the settings file's lines can hold.
bool Storable(const AnsiString& Value) { return Value.find_first_of("\r\n") == AnsiString::npos; }

void WriteColor(TIniFile& ini, const char* key, TColor value) { ini.WriteInteger(kOptions, key, value); }

}  // namespace

std::unique_ptr<TMemIniFile> ReadSettingsFile(const AnsiString& FileName, AnsiString* Error) {
  // An unreadable file reads as an empty one, as it does key by key.
  if (Error) Error->clear();
  try {
    return std::make_unique<TMemIniFile>(FileName);
  } catch (const Exception& e) {
    if (Error) *Error = e.Message();
    return std::make_unique<TMemIniFile>(AnsiString());
  }
}

TOptions::TOptions(const AnsiString& IniFileName) : IniFileName_(IniFileName) {}

void TOptions::Load(IOptionsForm& Form) {
  // Read once into memory: a file read per key made the start slower by
  // some 40 reads of the whole settings file.
  Unreadable_.clear();
  AnsiString error;
  std::unique_ptr<TMemIniFile> file = ReadSettingsFile(IniFileName_, &error);
  TMemIniFile& ini = *file;
  if (!error.empty())
    Unreadable_.push_back(Utf8ToAnsi("Файл настроек не прочитан, взяты настройки по умолчанию: ") + error);
  if (const std::vector<int> lines = UnparsedLines(ini); !lines.empty()) {
    AnsiString numbers;
    for (size_t i = 0; i < lines.size() && i < 10; ++i) numbers += (i ? ", " : "") + IntToStr(lines[i]);
    if (lines.size() > 10) numbers += ", ...";
    Unreadable_.push_back(Utf8ToAnsi("Файл настроек ") + IniFileName_ + Utf8ToAnsi(": не разобраны строки ") +
                          numbers);
  }
  std::vector<AnsiString> badValues;
  TCheckedReader read(ini, badValues);

  // The window no larger than the desktop, and on it.
  const TRect desktop = Form.Desktop();
  const int width = read.Int(kForm, "Width", 700, 0, std::max(0, desktop.Width()));
  const int height = read.Int(kForm, "Height", 500, 0, std::max(0, desktop.Height()));
  Form.SetFormLeft(read.Int(kForm, "Left", 180, desktop.Left, std::max(desktop.Left, desktop.Right - width)));
  Form.SetFormTop(read.Int(kForm, "Top", 130, desktop.Top, std::max(desktop.Top, desktop.Bottom - height)));
  Form.SetFormWidth(width);
  Form.SetFormHeight(height);
  // A damaged index would stop the whole load (and leave every option zero):
  // such a value is left out.
  // Without a value Esc does nothing: a key pressed by accident must not
  // close the program.
  const int escape = read.Int(kForm, "Escape", 2);
  if (escape >= 0 && escape <= 2) Form.SetEscapeIndex(escape);
  const int tab = read.Int(kForm, "TabIndex", 1);
  if (tab >= 0 && tab < Form.ToolTabCount()) Form.SetToolTabIndex(tab);
  if (!read.Bool(kForm, "TollBar", true)) Form.SetToolBarChecked(false);
  if (!read.Bool(kForm, "HtmlBar", true)) Form.SetHtmlBarChecked(false);
  if (!read.Bool(kForm, "StatusBar", true)) Form.ToggleStatusBar();
  if (read.Bool(kForm, "Popup", false)) Form.ToggleOnTop();
  if (read.Bool(kForm, "Transparent", false)) Form.ToggleTransparent();
  if (!read.Bool(kForm, "Story", true)) Form.ToggleStory();
  Form.SetSidePanelVisible(read.Bool(kForm, "Left_P", true));
  // The window may have written the file meanwhile (history off erases it).
  try {
    ini.Reload();
  } catch (const Exception&) {
    ini.Clear();
  }

  for (int i = 0; i < kHistoryMax; ++i) {
    const AnsiString path = ini.ReadString(kHistory, IntToDecStr(i), "");
    if (!path.empty()) Form.AddHistoryItem(path);
  }

  ActiveLineColor = read.Color("ActiveLineColor", 0xF9F4F0);
  RightEdge = read.Int(kOptions, "RightEdge", 80, 0, kMaxRightEdge);
  MaxUndo = read.Int(kOptions, "MaxUndo", 100, 0, kMaxUndo);
  ShowLine = read.Bool(kOptions, "ShowLine", true);
  ShowNumber = read.Bool(kOptions, "ShowNumber", true);
  Gradient = read.Bool(kOptions, "Gradient", true);
  SCBackground = read.Color("SCBackground", 0xFF00000D);
  SCForeground = read.Color("SCForeground", 0xFFFFFF);
  Color = read.Color("Color", 0xFFFFFF);
  HintColor = read.Color("HintColor", 0xFFFFFF);
  TabColor = read.Color("TabColor", 0xFFFFFF);
  TabColorTo = read.Color("TabColorTo", 0xFF00000F);
  TabHoverColor = read.Color("TabHoverColor", 0x1FFFFFFF);
  TabHoverColorTo = read.Color("TabHoverColorTo", 0x1FFFFFFF);
  Expansion = read.Bool(kOptions, "Expansion", false);
  About = read.Bool(kOptions, "About", true);
  AutoSave = read.Bool(kOptions, "AutoSave", false);
  AutoSaveTime = ini.ReadString(kOptions, "AutoSaveTime", "5");
  NewDocument = read.Bool(kOptions, "NewDocument", true);
  Associations = ini.ReadString(kOptions, "Associations", "");
  FontName = ini.ReadString(kOptions, "FontName", "Courier New");
  FontSize = read.Int(kOptions, "FontSize", 10, kMinFontSize, kMaxFontSize);
  PhpHelp = ini.ReadString(kOptions, "PhpHelp", "");
  HtmHelp = ini.ReadString(kOptions, "HtmHelp", "");
  Default = ini.ReadString(kOptions, "Default", "");
  Bracket = read.Bool(kOptions, "Bracket", true);
  PhpPath = ini.ReadString(kOptions, "PhpPath", "");
  if (!badValues.empty()) {
    AnsiString values;
    for (const AnsiString& v : badValues) values += (values.empty() ? "" : "; ") + v;
    Unreadable_.push_back(Utf8ToAnsi("Файл настроек ") + IniFileName_ +
                          Utf8ToAnsi(": не числа, взяты значения по умолчанию: ") + values);
  }
}

void TOptions::SaveOptions() {
  TIniFile ini(IniFileName_);
  WriteColor(ini, "ActiveLineColor", ActiveLineColor);
  ini.WriteInteger(kOptions, "RightEdge", RightEdge);
  ini.WriteInteger(kOptions, "MaxUndo", MaxUndo);
  ini.WriteBool(kOptions, "ShowLine", ShowLine);
  ini.WriteBool(kOptions, "ShowNumber", ShowNumber);
  ini.WriteBool(kOptions, "Gradient", Gradient);
  WriteColor(ini, "SCBackground", SCBackground);
  WriteColor(ini, "SCForeground", SCForeground);
  WriteColor(ini, "Color", Color);
  WriteColor(ini, "HintColor", HintColor);
  WriteColor(ini, "TabColor", TabColor);
  WriteColor(ini, "TabColorTo", TabColorTo);
  WriteColor(ini, "TabHoverColor", TabHoverColor);
  WriteColor(ini, "TabHoverColorTo", TabHoverColorTo);
  ini.WriteBool(kOptions, "Expansion", Expansion);
  ini.WriteBool(kOptions, "About", About);
  ini.WriteBool(kOptions, "AutoSave", AutoSave);
  ini.WriteString(kOptions, "AutoSaveTime", AutoSaveTime);
  ini.WriteBool(kOptions, "NewDocument", NewDocument);
  ini.WriteString(kOptions, "Associations", Associations);
  ini.WriteString(kOptions, "PhpHelp", PhpHelp);
  ini.WriteString(kOptions, "HtmHelp", HtmHelp);
  ini.WriteBool(kOptions, "Bracket", Bracket);
  ini.WriteString(kOptions, "PhpPath", PhpPath);
}

void TOptions::SaveForm(const IOptionsForm& Form) {
  TIniFile ini(IniFileName_);
  ini.WriteInteger(kForm, "Left", Form.FormLeft());
  ini.WriteInteger(kForm, "Top", Form.FormTop());
  ini.WriteInteger(kForm, "Width", Form.FormWidth());
  ini.WriteInteger(kForm, "Height", Form.FormHeight());
  const int escape = Form.EscapeIndex();
  if (escape >= 0 && escape <= 2) ini.WriteInteger(kForm, "Escape", escape);
  ini.WriteInteger(kForm, "TabIndex", Form.ToolTabIndex());
  ini.WriteBool(kForm, "TollBar", Form.ToolBarChecked());
  ini.WriteBool(kForm, "HtmlBar", Form.HtmlBarChecked());
  ini.WriteBool(kForm, "StatusBar", Form.StatusBarShown());
  ini.WriteBool(kForm, "Popup", Form.OnTop());
  ini.WriteBool(kForm, "Transparent", Form.Transparent());
  ini.WriteBool(kForm, "Story", Form.StoryOn());
  ini.WriteBool(kForm, "Left_P", Form.SidePanelVisible());

  // A name the file's lines cannot hold (one with a line break) is left
  // out; the entries after it move up, and keys no longer used go.
  int written = 0;
  for (int i = 0; i < Form.HistoryCount() && written < kHistoryMax; ++i) {
    const AnsiString path = Form.HistoryItem(i);
    if (Storable(path)) ini.WriteString(kHistory, IntToDecStr(written++), path);
  }
  for (int i = written; i < kHistoryMax; ++i) ini.DeleteKey(kHistory, IntToDecStr(i));

  ini.WriteString(kOptions, "FontName", FontName);
  ini.WriteInteger(kOptions, "FontSize", FontSize);

  // The old entries "0" to Count-1, looked up among the keys there are (a
  // damaged Count never makes this a long walk).
  const int oldCount = ini.ReadInteger(kAutoOpen, "Count", 0);
  TStringList keys;
  ini.ReadSection(kAutoOpen, &keys);
  for (int i = 0; i < keys.Count(); ++i) {
    int n = 0;
    if (TryStrToInt(keys.Strings(i), n) && n >= 0 && n < oldCount && keys.Strings(i) == IntToDecStr(n))
      ini.DeleteKey(kAutoOpen, keys.Strings(i));
  }
  // Each file once.
  std::vector<AnsiString> listed;
  for (int i = 0; i < Form.DocumentCount(); ++i) {
    const AnsiString path = Form.DocumentFileName(i);
    if (path.empty() || !Storable(path) || !FileExists(path)) continue;
    if (std::any_of(listed.begin(), listed.end(), [&](const AnsiString& p) { return SameFile(p, path); })) continue;
    ini.WriteString(kAutoOpen, IntToDecStr(static_cast<int>(listed.size())),
                    path + "," + IntToDecStr(Form.DocumentCaretLine(i)));
    listed.push_back(path);
  }
  ini.WriteInteger(kAutoOpen, "Count", static_cast<int>(listed.size()));
}

void TOptions::EraseHistory() {
  TIniFile ini(IniFileName_);
  for (int i = 0; i < kHistoryMax; ++i) ini.DeleteKey(kHistory, IntToDecStr(i));
}
