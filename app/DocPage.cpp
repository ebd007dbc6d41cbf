/*
 * Makes and sets up a document's editor, and holds the rules by which the window compares,
 * classifies and captions files. A new page is untitled, with syntax 0 and an empty stamp; its
 * public fields are left for the caller to fill. Two orders must be kept in step: kMasks follows
 * the syntax numbers of TData::SyntaxHighlighter, and the extensions in SaveAsFileName follow the
 * entries of FileFilter.
 */
#include "app/DocPage.h"

#include <sys/stat.h>


#include "app/AppUtils.h"
#include "app/Options.h"
#include "editor/CodeEditKeyCmds.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

const AnsiString& UntitledName() {
  static const AnsiString name = Utf8ToAnsi("Безымянный");
  return name;
}

bool SameFile(const AnsiString& A, const AnsiString& B) {
  struct stat a {}, b {};
  // An inode number is unique only within its device, so both are compared.
  if (::stat(ToNativePath(A).c_str(), &a) == 0 && ::stat(ToNativePath(B).c_str(), &b) == 0)
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // Reached when either name has no file, so a file not yet saved still matches itself by its full
  // path.
  return ExpandFileName(A) == ExpandFileName(B);
}

TFileStamp FileStampOf(const AnsiString& FileName) {
  struct stat st {};
  TFileStamp s;
  // A file that cannot be examined gives the default stamp, so two such stamps are equal.
  if (::stat(ToNativePath(FileName).c_str(), &st) != 0) return s;
  s.Exists = true;
  s.Size = static_cast<std::int64_t>(st.st_size);
  // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
  s.ModifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.Device = static_cast<std::uint64_t>(st.st_dev);
  s.Inode = static_cast<std::uint64_t>(st.st_ino);
  return s;
}

TDocPage::TDocPage(TComponent* EditorOwner, const TOptions* Settings) : FileName(UntitledName()) {
  CodeEdit = new TCodeEdit(EditorOwner);
  TCodeEdit* e = CodeEdit;
  e->SetAlign(alClient);
  e->SetBorderStyle(bsNone);
  using O = TCodeEditorOption;
  e->SetOptions(TCodeEditorOptions{O::eoAutoIndent, O::eoDragDropEditing, O::eoGroupUndo, O::eoScrollPastEol});
  e->Keystrokes()->AddKey(ecAutoCompletion, 'J', TShiftState{TShiftStateE::ssCtrl});
  // Without settings the editor keeps its own colours, gutter and font; the options and Ctrl+J
  // above apply either way.
  if (!Settings) return;
  e->SetActiveLineColor(Settings->ActiveLineColor);
  e->SetColor(Settings->Color);
  e->SetRightEdge(Settings->RightEdge);
  e->SetMaxUndo(Settings->MaxUndo);
  e->SelectedColor()->SetBackground(Settings->SCBackground);
  e->SelectedColor()->SetForeground(Settings->SCForeground);
  TCodeGutter* g = e->Gutter();
  g->SetShowLineNumbers(Settings->ShowNumber);
  g->SetVisible(Settings->ShowLine);
  g->SetGradient(Settings->Gradient);
  g->SetGradientEndColor(static_cast<TColor>(0xFF000005));
  g->SetGradientStartColor(static_cast<TColor>(0xFF00000F));
  g->SetDigitCount(5);
  // The number column widens as the document grows past 99999 lines.
  g->SetAutoSize(true);
  g->SetLeftOffset(1);
  g->SetRightOffset(3);
  // An empty name or a size of 0 or less keeps the editor's own font.
  if (!Settings->FontName.empty()) e->Font()->SetName(Settings->FontName);
  if (Settings->FontSize > 0) e->Font()->SetSize(Settings->FontSize);
}

// EditorOwner owns the editor as well, so the page must be destroyed before it.
TDocPage::~TDocPage() { delete CodeEdit; }

bool TDocPage::Modified() const { return CodeEdit->Document()->Modified(); }

namespace {

const char* const kMasks[10] = {
    "*.pas;*.pp;*.dpr;*.dpk;*.dfm;", "*.c;*.cpp;*.h;*.hpp", "*.htm;*.html", "*.css", "*.ini",
    "*.js;*.java", "*.vbs", "*.xml;*.xsd;*.xsl;*.xslt;*.dtd", "*.php;*.php3;*.phtml;*.inc",
    "*.pl;*.pm;*.cgi"};

}  // namespace

const char* SyntaxMasks(int Syntax) { return Syntax >= 1 && Syntax <= 10 ? kMasks[Syntax - 1] : ""; }

int SyntaxOfFile(const AnsiString& Path) {
  const AnsiString ext = FileExtPart(Path);
  if (ext.empty()) return 0;
  for (int k = 1; k <= 10; ++k) {
    const std::string_view masks = kMasks[k - 1];
    // A plain substring search in which the first list wins: "a.cs" finds ".css" and gives 4, and
    // ".c" gives 2 before the later lists are tried.
    const auto at = masks.find(ext);
    if (at != std::string_view::npos && at > 0) return k;
  }
  return 0;
}

AnsiString SaveAsFileName(const AnsiString& DialogName, int FilterIndex) {
  // One entry per filter, in the order of FileFilter: "page" with filter 4 becomes "page.html".
  // The two "all" filters and the text one add nothing.
  static const char* const kExts[10] = {"", ".php", ".pl", ".html", ".css", ".js", ".vbs", ".xml", "", ""};
  if (FilterIndex < 1 || FilterIndex > 10 || !FileExtPart(DialogName).empty()) return DialogName;
  return DialogName + kExts[FilterIndex - 1];
}

const AnsiString& FileFilter() {
  static const AnsiString filter = Utf8ToAnsi(
      "Все форматы|*.php;*.html;*.htm;*.phtml;*.js;*.vbs;*.css;*.txt;*.xml;*.xsl;*.pl;*.pm|"
      "PHP файлы (*.php;*.phtml;*.phtm;*.inc)|*.php;*.php2;*.php3;*.php4;*.php5;*.phtml;*.phtm;*.inc|"
      "Perl файлы (*.pl;*.pm)|*.pl;*.pm|"
      "HTML файлы (*.html;*.htm)|*.html;*.htm|"
      "CSS файлы (*.css)|*.css|"
      "JS файлы (*.js)|*.js|"
      "VBS файлы (*.vbs)|*.vbs|"
      "XML файлы (*.xml;*.xsl)|*.xml;*.xsl|"
      "Текстовые файлы (*.txt)|*.txt|"
      "Все файлы (*.*)|*.*");
  return filter;
}

bool ParseAutoOpenEntry(const AnsiString& Entry, AnsiString& Path, int& Line) {
  // The last comma is taken because a path may hold commas: "a,b.php,12" gives "a,b.php" and 12.
  // Such a path therefore needs its line number in the entry.
  const auto comma = Entry.rfind(',');
  Path = comma == AnsiString::npos ? Entry : Entry.substr(0, comma);
  Line = 1;
  if (comma != AnsiString::npos) {
    int n = 0;
    if (TryStrToInt(Trim(Entry.substr(comma + 1)), n) && n >= 1) Line = n;
  }
  // Path and Line are set even when this is false, as for ",5".
  return !Path.empty();
}

AnsiString MenuCaptionOfPath(const AnsiString& Path) {
  AnsiString r;
  r.reserve(Path.size());
  for (char c : Path) {
    // A single "&" in a menu marks the shortcut letter, so "R&D.txt" has to become "R&&D.txt".
    if (c == '&') r += '&';
    r += c;
  }
  return r;
}

AnsiString TabCaptionOf(const AnsiString& Path, bool Expansion, bool ShellNames) {
  // The display name is taken from the whole path first, and only then cut down to the file name.
  const AnsiString shown = ShellNames ? PathDisplayName(Path) : Path;
  return " " + (Expansion ? FileNamePart(shown) : FileNameNoExt(shown));
}
