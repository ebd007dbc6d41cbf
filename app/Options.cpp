#include "app/Options.h"

#include <algorithm>

#include "app/AppUtils.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"

TOptions* Options = nullptr;

namespace {

constexpr const char* kForm = "Form";
constexpr const char* kOptions = "Options";
constexpr const char* kHistory = "History";
constexpr const char* kAutoOpen = "AutoOpen";
constexpr int kHistoryMax = 5;

// Colours are decimal integers in the file, so system colours read negative.
TColor ReadColor(TCustomIniFile& ini, const char* key, std::uint32_t def) {
  return static_cast<TColor>(ini.ReadInteger(kOptions, key, static_cast<int>(def)));
}
void WriteColor(TIniFile& ini, const char* key, TColor value) { ini.WriteInteger(kOptions, key, value); }

}  // namespace

std::unique_ptr<TMemIniFile> ReadSettingsFile(const AnsiString& FileName) {
  // An unreadable file reads as an empty one, as it does key by key.
  try {
    return std::make_unique<TMemIniFile>(FileName);
  } catch (const Exception&) {
    return std::make_unique<TMemIniFile>(AnsiString());
  }
}

TOptions::TOptions(const AnsiString& IniFileName) : IniFileName_(IniFileName) {}

void TOptions::Load(IOptionsForm& Form) {
  // Read once into memory: a file read per key made the start slower by
  // some 40 reads of the whole settings file.
  std::unique_ptr<TMemIniFile> file = ReadSettingsFile(IniFileName_);
  TMemIniFile& ini = *file;

  Form.SetFormLeft(ini.ReadInteger(kForm, "Left", 180));
  Form.SetFormTop(ini.ReadInteger(kForm, "Top", 130));
  Form.SetFormWidth(ini.ReadInteger(kForm, "Width", 700));
  Form.SetFormHeight(ini.ReadInteger(kForm, "Height", 500));
  // A damaged index would stop the whole load (and leave every option zero):
  // such a value is left out.
  const int escape = ini.ReadInteger(kForm, "Escape", 0);
  if (escape >= 0 && escape <= 2) Form.SetEscapeIndex(escape);
  const int tab = ini.ReadInteger(kForm, "TabIndex", 1);
  if (tab >= 0 && tab < Form.ToolTabCount()) Form.SetToolTabIndex(tab);
  if (!ini.ReadBool(kForm, "TollBar", true)) Form.SetToolBarChecked(false);
  if (!ini.ReadBool(kForm, "HtmlBar", true)) Form.SetHtmlBarChecked(false);
  if (!ini.ReadBool(kForm, "StatusBar", true)) Form.ToggleStatusBar();
  if (ini.ReadBool(kForm, "Popup", false)) Form.ToggleOnTop();
  if (ini.ReadBool(kForm, "Transparent", false)) Form.ToggleTransparent();
  if (!ini.ReadBool(kForm, "Story", true)) Form.ToggleStory();
  Form.SetSidePanelVisible(ini.ReadBool(kForm, "Left_P", true));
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

  ActiveLineColor = ReadColor(ini, "ActiveLineColor", 0xF9F4F0);
  RightEdge = ini.ReadInteger(kOptions, "RightEdge", 80);
  MaxUndo = ini.ReadInteger(kOptions, "MaxUndo", 100);
  ShowLine = ini.ReadBool(kOptions, "ShowLine", true);
  ShowNumber = ini.ReadBool(kOptions, "ShowNumber", true);
  Gradient = ini.ReadBool(kOptions, "Gradient", true);
  SCBackground = ReadColor(ini, "SCBackground", 0xFF00000D);
  SCForeground = ReadColor(ini, "SCForeground", 0xFFFFFF);
  Color = ReadColor(ini, "Color", 0xFFFFFF);
  HintColor = ReadColor(ini, "HintColor", 0xFFFFFF);
  TabColor = ReadColor(ini, "TabColor", 0xFFFFFF);
  TabColorTo = ReadColor(ini, "TabColorTo", 0xFF00000F);
  TabHoverColor = ReadColor(ini, "TabHoverColor", 0x1FFFFFFF);
  TabHoverColorTo = ReadColor(ini, "TabHoverColorTo", 0x1FFFFFFF);
  Expansion = ini.ReadBool(kOptions, "Expansion", false);
  About = ini.ReadBool(kOptions, "About", true);
  AutoSave = ini.ReadBool(kOptions, "AutoSave", false);
  AutoSaveTime = ini.ReadString(kOptions, "AutoSaveTime", "5");
  NewDocument = ini.ReadBool(kOptions, "NewDocument", true);
  Associations = ini.ReadString(kOptions, "Associations", "");
  FontName = ini.ReadString(kOptions, "FontName", "Courier New");
  FontSize = ini.ReadInteger(kOptions, "FontSize", 10);
  PhpHelp = ini.ReadString(kOptions, "PhpHelp", "");
  HtmHelp = ini.ReadString(kOptions, "HtmHelp", "");
  Default = ini.ReadString(kOptions, "Default", "");
  Bracket = ini.ReadBool(kOptions, "Bracket", true);
  PhpPath = ini.ReadString(kOptions, "PhpPath", "");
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

  const int history = std::min(Form.HistoryCount(), kHistoryMax);
  for (int i = 0; i < history; ++i) ini.WriteString(kHistory, IntToDecStr(i), Form.HistoryItem(i));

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
  int k = 0;
  for (int i = 0; i < Form.DocumentCount(); ++i) {
    const AnsiString path = Form.DocumentFileName(i);
    if (path.empty() || !FileExists(path)) continue;
    ini.WriteString(kAutoOpen, IntToDecStr(k), path + "," + IntToDecStr(Form.DocumentCaretLine(i)));
    ++k;
  }
  ini.WriteInteger(kAutoOpen, "Count", k);
}

void TOptions::EraseHistory() {
  TIniFile ini(IniFileName_);
  for (int i = 0; i < kHistoryMax; ++i) ini.DeleteKey(kHistory, IntToDecStr(i));
}
