// The open and save dialogs over Qt's own file dialog, run in our loop.
// The file types are ours: each entry of the filter shows its description
// alone, and a proxy over the dialog's file-system model lists the files
// its masks match the way the class library matches them (";"-separated,
// without regard to case, "*.*" for every name). Names travel as 1251 with
// the layer's file-name escape. The dialog's own checks (the file or the
// folder must exist, an existing file is replaced only when confirmed) ask
// through our message boxes, then OnCanClose has the last word.

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QWidget>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/QtDialog.h"

namespace {

QString PathToQ(const AnsiString& name) { return QString::fromStdString(ToNativePath(name)); }
AnsiString PathFromQ(const QString& path) { return FromNativePath(path.toStdString()); }
QString TextToQ(const AnsiString& s) { return QString::fromStdU16String(NameToWide(s)); }

struct FileType {
  AnsiString description;
  std::vector<AnsiString> masks;
};

// "description|masks|..." as entries; a description left without masks at
// the end is dropped.
std::vector<FileType> ParseFilter(const AnsiString& filter) {
  std::vector<AnsiString> parts;
  size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    size_t bar = filter.find('|', start);
    if (bar == AnsiString::npos) bar = filter.size();
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<FileType> types;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    FileType t{parts[i], {}};
    const AnsiString& masks = parts[i + 1];
    size_t s = 0;
    while (s <= masks.size()) {
      size_t semi = masks.find(';', s);
      if (semi == AnsiString::npos) semi = masks.size();
      AnsiString m = Trim(masks.substr(s, semi - s));
      if (!m.empty()) t.masks.push_back(m);
      s = semi + 1;
    }
    types.push_back(std::move(t));
  }
  return types;
}

// A mask as the file dialogs read it: a name without a dot has an empty
// extension, so "*.*" and "readme.*" match "README".
bool DialogMaskMatches(const AnsiString& name, const AnsiString& mask) {
  if (MatchesMask(name, mask)) return true;
  if (mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 && name.find('.') == AnsiString::npos)
    return MatchesMask(name, mask.substr(0, mask.size() - 2));
  return false;
}

// Lists the folders and the files one file type's masks match; folders come
// first, then names without regard to case.
class MaskProxy : public QSortFilterProxyModel {
public:
  explicit MaskProxy(QObject* parent) : QSortFilterProxyModel(parent) {}

  void SetMasks(std::vector<AnsiString> masks) {
    masks_ = std::move(masks);
    invalidateFilter();
  }

protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (!fs || masks_.empty()) return true;
    QModelIndex i = fs->index(row, 0, parent);
    if (fs->isDir(i)) return true;
    AnsiString name = PathFromQ(fs->fileName(i));
    for (const AnsiString& m : masks_)
      if (m == kExecutableFilesMask ? fs->fileInfo(i).isExecutable() : DialogMaskMatches(name, m)) return true;
    return false;
  }

  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
    auto* fs = qobject_cast<QFileSystemModel*>(sourceModel());
    if (fs) {
      bool da = fs->isDir(a), db = fs->isDir(b);
      if (da != db) return da;
      if (a.column() == 0) return fs->fileName(a).compare(fs->fileName(b), Qt::CaseInsensitive) < 0;
    }
    return QSortFilterProxyModel::lessThan(a, b);
  }

private:
  std::vector<AnsiString> masks_;
};

// Runs `canClose` before an accepted dialog closes; false keeps it open.
// The name it starts with is selected, so that a name typed replaces it.
class FileDialog : public QFileDialog {
public:
  std::function<bool()> canClose;

  void done(int r) override {
    if (r == QDialog::Accepted && canClose && !canClose()) {
      // The file refused stays selected in the list no longer: the next
      // name typed is answered alone, not with it.
      for (auto* view : findChildren<QAbstractItemView*>())
        if (view->selectionModel()) view->selectionModel()->clearSelection();
      return;
    }
    QFileDialog::done(r);
  }

  // Selects the name the dialog starts with, while it is not edited: when
  // shown, and again once its folder is listed (listing selects the file
  // and puts its name back).
  void SelectStartingName() {
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (edit && !edit->isModified()) edit->selectAll();
  }

protected:
  void showEvent(QShowEvent* e) override {
    QFileDialog::showEvent(e);
    SelectStartingName();
  }
};

AnsiString Text(const char* utf8) { return operator""_a(utf8, std::strlen(utf8)); }

}  // namespace

bool TOpenDialog::Execute() {
  layer::EnsureQt();
  const bool saving = Saving();
  FileDialog dialog;
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                    QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  AnsiString caption = title_.empty() ? Text(saving ? "Сохранить как" : "Открыть") : title_;
  dialog.setWindowTitle(TextToQ(caption));

  // Test support waits until the folder shown is listed (the folders on
  // the way there load too, in any order).
  if (auto* fs = dialog.findChild<QFileSystemModel*>()) {
    QObject::connect(fs, &QFileSystemModel::directoryLoaded, &dialog, [&dialog](const QString& path) {
      QStringList listed = dialog.property("vellumarListed").toStringList();
      listed << path;
      dialog.setProperty("vellumarListed", listed);
      if (QDir(path) == dialog.directory()) dialog.SelectStartingName();
      layer::MarkNewWork();
    });
  }
  auto* proxy = new MaskProxy(&dialog);
  dialog.setProxyModel(proxy);

  // The file types, each shown by its description alone; the masks in
  // parentheses let every name through to our proxy.
  const std::vector<FileType> types = ParseFilter(filter_);
  QStringList names;
  for (const FileType& t : types) names << TextToQ(t.description) + QStringLiteral(" (*)");
  if (!names.isEmpty()) dialog.setNameFilters(names);
  int chosen = filterIndex_ >= 1 && filterIndex_ <= static_cast<int>(types.size()) ? filterIndex_ : 1;
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto useType = [&](int index) {
    proxy->SetMasks(index >= 0 && index < static_cast<int>(types.size()) ? types[static_cast<size_t>(index)].masks
                                                                         : std::vector<AnsiString>{});
  };
  if (combo) {
    QObject::connect(combo, &QComboBox::currentIndexChanged, &dialog, useType);
    if (!names.isEmpty()) dialog.selectNameFilter(names[chosen - 1]);
    // Equal descriptions: the entry by its place.
    combo->setCurrentIndex(types.empty() ? 0 : chosen - 1);
  }
  useType(types.empty() ? -1 : chosen - 1);

  // The folder: FileName's own, else InitialDir, else the current one.
  AnsiString dir = ExtractFilePath(fileName_);
  if (dir.empty() || !DirectoryExists(dir)) dir = initialDir_;
  if (dir.empty() || !DirectoryExists(dir)) dir = GetCurrentDir();
  dialog.setDirectory(PathToQ(dir));
  AnsiString name = ExtractFileName(fileName_);
  if (!name.empty()) dialog.selectFile(TextToQ(name));
  if (!defaultExt_.empty()) dialog.setDefaultSuffix(PathToQ(defaultExt_));

  if (optionsEx_.Contains(TOpenOptionEx::ofExNoPlacesBar))
    if (auto* sidebar = dialog.findChild<QWidget*>(QStringLiteral("sidebar"))) sidebar->hide();
  dialog.resize(640, 420);
  if (!options_.Contains(TOpenOption::ofEnableSizing)) {
    dialog.setSizeGripEnabled(false);
    dialog.setFixedSize(640, 420);
  }

  const AnsiString oldName = fileName_;
  const int oldIndex = filterIndex_;
  dialog.canClose = [&]() -> bool {
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    AnsiString chosenName = PathFromQ(files.first());
    AnsiString shown = ExtractFileName(chosenName);
    bool exists = FileExists(chosenName);
    if (options_.Contains(TOpenOption::ofPathMustExist) && !DirectoryExists(ExtractFilePath(chosenName))) {
      MessageBox(nullptr, shown + Text("\nПуть не существует.\nПроверьте правильность указанного пути."),
                 caption, MB_OK | MB_ICONWARNING);
      return false;
    }
    if (options_.Contains(TOpenOption::ofFileMustExist) && !exists) {
      MessageBox(nullptr, shown + Text("\nФайл не найден.\nПроверьте правильность указанного имени файла."),
                 caption, MB_OK | MB_ICONWARNING);
      return false;
    }
    if (saving && exists && options_.Contains(TOpenOption::ofOverwritePrompt) &&
        MessageBox(nullptr, shown + Text(" уже существует.\nЗаменить его?"), caption,
                   MB_YESNO | MB_ICONWARNING) != IDYES)
      return false;
    fileName_ = chosenName;
    filterIndex_ = combo && !types.empty() ? combo->currentIndex() + 1 : filterIndex_;
    bool can = true;
    // A handler's failure (a save that could not be written) is shown and
    // the dialog stays open for another name; it never unwinds through Qt.
    try {
      if (OnCanClose) OnCanClose(this, can);
    } catch (...) {
      if (Application) Application->HandleException(this);
      can = false;
    }
    return can;
  };

  bool ok = layer::RunQtDialog(dialog) == QDialog::Accepted;
  if (!ok) {
    fileName_ = oldName;
    filterIndex_ = oldIndex;
  }
  return ok;
}
