// Test support of the common dialogs: what each shows, and answers given
// through its own widgets with real keys.

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/TestFeed.h"

namespace guitest {

namespace {

// Answers the common dialogs from a test by feeding steps that find the modal Qt dialog,
// optionally record what it shows, and then drive it. Each public function hands FeedDialogStep a
// callback that returns false when the expected dialog is not there yet and true once it has
// acted. Recording comes before the answer, because the answer changes or closes the dialog. The
// callbacks keep `seen` as a plain pointer, so the caller's struct must outlive the step.
AnsiString NameFromQ(const QString& s) { return FromNativePath(s.toStdString()); }
AnsiString TextFromQ(const QString& s) { return WideToAnsi(s.toStdU16String()); }

void PressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  // sendEvent delivers at once, so the press is fully handled before the release is built and
  // sent.
  QKeyEvent down(QEvent::KeyPress, key, mods, text);
  QCoreApplication::sendEvent(w, &down);
  QKeyEvent up(QEvent::KeyRelease, key, mods, text);
  QCoreApplication::sendEvent(w, &up);
}

// The modal dialog of a kind that is up, or null.
template <typename D>
D* ModalDialog() {
  // Another kind of modal widget on top gives null through the cast, so a step does not act on the
  // wrong dialog.
  auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
  return d && d->isVisible() ? d : nullptr;
}

void ClickWidget(QWidget* w) {
  QPointF at(w->width() / 2.0, w->height() / 2.0);
  QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
  // The last button argument is the state after the event: the left button is held during the
  // press, and none is held after the release.
  QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &up);
}

// Chooses a combo box's entry with Home and Down.
void ChooseWithKeys(QComboBox* combo, int index) {
  // Home fixes the starting point, so the number of Downs equals the index whatever was chosen
  // before. Index 2 sends Home, Down, Down; index 0 sends just Home.
  PressKey(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) PressKey(combo, Qt::Key_Down);
}

// Types text into a line edit in place of what it holds.
void TypeOver(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  PressKey(edit, Qt::Key_A, Qt::ControlModifier);
  // An empty text inserts nothing, so the selection made by Ctrl+A has to be deleted by a key of
  // its own. Otherwise one event with key code 0 carries the whole string and replaces the
  // selection.
  if (text.isEmpty()) PressKey(edit, Qt::Key_Delete);
  else PressKey(edit, 0, Qt::NoModifier, text);
}

// Finds the dialog's parts by the object names Qt gives them in its own, non-native file dialog. A
// part that is not found leaves its fields at the defaults set by the reset.
void ReadFileDialog(QFileDialog* d, ShownFileDialog* seen) {
  *seen = ShownFileDialog{};
  seen->caption = TextFromQ(d->windowTitle());
  seen->saving = d->acceptMode() == QFileDialog::AcceptSave;
  seen->folder = NameFromQ(d->directory().absolutePath());
  if (auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    seen->fileName = NameFromQ(edit->text());
  if (auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
    for (int i = 0; i < combo->count(); ++i) seen->filters.push_back(TextFromQ(combo->itemText(i)));
    // Filters are counted from 1 here, so the first entry reads as 1 and a combo box without a
    // current entry (-1) reads as 0.
    seen->filterIndex = combo->currentIndex() + 1;
  }
  if (auto* list = d->findChild<QListView*>(QStringLiteral("listView"))) {
    QAbstractItemModel* m = list->model();
    QModelIndex root = list->rootIndex();
    for (int r = 0; r < m->rowCount(root); ++r) {
      QModelIndex i = m->index(r, 0, root);
      // The list mixes folders and files; folders are skipped so that `files` holds file names
      // alone.
      if (QFileInfo(i.data(QFileSystemModel::FilePathRole).toString()).isDir()) continue;
      seen->files.push_back(NameFromQ(i.data(QFileSystemModel::FileNameRole).toString()));
    }
  }
  if (auto* sidebar = d->findChild<QWidget*>(QStringLiteral("sidebar"))) seen->placesBar = sidebar->isVisibleTo(d);
  // A dialog of fixed size has equal minimum and maximum sizes.
  seen->sizable = d->minimumSize() != d->maximumSize();
}

// Whether the folder a file dialog shows is listed.
bool Listed(QFileDialog* d) {
  // The property holds the folder paths listed so far. An unset property gives an empty list and
  // so false, and comparing as QDir lets differently written paths of one folder match.
  for (const QString& path : d->property("vellumarListed").toStringList())
    if (QDir(path) == d->directory()) return true;
  return false;
}

}  // namespace

// The index follows the order of QMessageBox::buttons(). An index out of range clicks nothing, yet
// the step still counts as done, which lets a test read the box and leave it open.
void ClickBoxButton(int index, ShownBox* seen) {
  FeedDialogStep([index, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    if (seen) ReadBox(box, seen);
    const QList<QAbstractButton*> buttons = box->buttons();
    if (index >= 0 && index < buttons.size()) ClickWidget(buttons[index]);
    return true;
  });
}

void AnswerFileDialog(const AnsiString& name, int filterIndex, ShownFileDialog* seen) {
  FeedDialogStep([name, filterIndex, seen] {
    auto* d = ModalDialog<QFileDialog>();
    if (!d) return false;
    // Waiting for the folder to be listed keeps `seen->files` from being read half filled.
    if (!Listed(d)) return false;
    if (seen) ReadFileDialog(d, seen);
    auto* combo = d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    // The filter index counts from 1 and 0 leaves the filter alone: 3 becomes entry 2, reached
    // with Home and two Downs.
    if (filterIndex > 0 && combo) ChooseWithKeys(combo, filterIndex - 1);
    // An empty name means cancel. The filter has already been chosen by then, so a test can change
    // it and still cancel.
    if (name.empty()) {
      PressKey(d, Qt::Key_Escape);
      return true;
    }
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return true;
    TypeOver(edit, QString::fromStdU16String(NameToWide(name)));
    // A line edit does not handle Return itself while its completer's popup is up, so the popup is
    // hidden first and Return then accepts the typed name.
    if (QCompleter* c = edit->completer())
      if (c->popup()) c->popup()->hide();
    PressKey(edit, Qt::Key_Return);
    return true;
  });
}

void TypeInFileDialog(const AnsiString& name, ShownFileDialog* seen) {
  FeedDialogStep([name, seen] {
    auto* d = ModalDialog<QFileDialog>();
    if (!d || !Listed(d)) return false;
    if (seen) ReadFileDialog(d, seen);
    // Unlike AnswerFileDialog, this types wherever the dialog has put the focus and clears nothing
    // first, so it shows which widget takes the keys when the dialog opens.
    QWidget* focus = d->focusWidget();
    if (!focus) return true;
    // One press and release is sent for each UTF-16 unit, as a user would type, so the widget
    // reacts after every character.
    for (const char16_t c : NameToWide(name)) PressKey(focus, 0, Qt::NoModifier, QString(QChar(c)));
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
      if (QCompleter* c = edit->completer())
        if (c->popup()) c->popup()->hide();
    PressKey(focus, Qt::Key_Return);
    return true;
  });
}

void AnswerFontDialog(const AnsiString& face, int size, TFontStyles style, ShownFontDialog* seen) {
  FeedDialogStep([face, size, style, seen] {
    auto* d = ModalDialog<QFontDialog>();
    if (!d) return false;
    if (seen) {
      *seen = ShownFontDialog{};
      seen->caption = TextFromQ(d->windowTitle());
      QFont f = d->currentFont();
      seen->face = TextFromQ(f.family());
      seen->size = f.pointSize();
      if (f.bold()) seen->style += TFontStyle::fsBold;
      if (f.italic()) seen->style += TFontStyle::fsItalic;
      if (f.underline()) seen->style += TFontStyle::fsUnderline;
      if (f.strikeOut()) seen->style += TFontStyle::fsStrikeOut;
    }
    // An empty face cancels the dialog; the size and style are then ignored.
    if (face.empty()) {
      PressKey(d, Qt::Key_Escape);
      return true;
    }
    QFont f(QString::fromStdU16String(AnsiToWide(face)));
    f.setPointSize(size);
    f.setBold(style.Contains(TFontStyle::fsBold));
    f.setItalic(style.Contains(TFontStyle::fsItalic));
    f.setUnderline(style.Contains(TFontStyle::fsUnderline));
    f.setStrikeOut(style.Contains(TFontStyle::fsStrikeOut));
    // The font is set through the dialog's own call rather than by keys in its lists; Return on
    // the dialog then accepts it.
    d->setCurrentFont(f);
    PressKey(d, Qt::Key_Return);
    return true;
  });
}

void AnswerColorDialog(TColor color, ShownColorDialog* seen, int customIndex, TColor custom) {
  FeedDialogStep([color, seen, customIndex, custom] {
    auto* d = ModalDialog<QColorDialog>();
    if (!d) return false;
    auto ref = [](const QColor& c) { return RGB(c.red(), c.green(), c.blue()); };
    if (seen) {
      *seen = ShownColorDialog{};
      seen->caption = TextFromQ(d->windowTitle());
      seen->color = ref(d->currentColor());
      for (int i = 0; i < QColorDialog::customCount(); ++i) seen->custom.push_back(ref(QColorDialog::customColor(i)));
      // The mixing part: the hue and saturation field with its spin boxes.
      seen->customPart = !d->testOption(QColorDialog::NoButtons) && d->findChildren<QSpinBox*>().size() >= 6;
    }
    // clNone stands for cancel, so it cannot be given as an answer; the custom colour is left
    // unset in that case too.
    if (color == clNone) {
      PressKey(d, Qt::Key_Escape);
      return true;
    }
    // An index outside the range, such as -1, leaves the custom colours alone. They are static in
    // QColorDialog, so one set here stays for dialogs opened later.
    if (customIndex >= 0 && customIndex < QColorDialog::customCount())
      QColorDialog::setCustomColor(customIndex, QColor(GetRValue(custom), GetGValue(custom), GetBValue(custom)));
    d->setCurrentColor(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    PressKey(d, Qt::Key_Return);
    return true;
  });
}

void AnswerPrinterSetup(int printer, const AnsiString& fileName, int paper, bool landscape, ShownPrinterSetup* seen) {
  FeedDialogStep([=] {
    auto* d = ModalDialog<QDialog>();
    // The dialog is recognised by its combo box named "printer", since its type is a plain
    // QDialog. Without that child the step reports that it has not acted.
    auto* printers = d ? d->findChild<QComboBox*>(QStringLiteral("printer")) : nullptr;
    if (!printers) return false;
    auto* file = d->findChild<QLineEdit*>(QStringLiteral("file"));
    auto* papers = d->findChild<QComboBox*>(QStringLiteral("paper"));
    auto* portrait = d->findChild<QRadioButton*>(QStringLiteral("portrait"));
    auto* wide = d->findChild<QRadioButton*>(QStringLiteral("landscape"));
    if (seen) {
      *seen = ShownPrinterSetup{};
      seen->caption = TextFromQ(d->windowTitle());
      for (int i = 0; i < printers->count(); ++i) seen->printers.push_back(TextFromQ(printers->itemText(i)));
      seen->printer = printers->currentIndex();
      seen->fileName = NameFromQ(file->text());
      for (int i = 0; i < papers->count(); ++i) seen->papers.push_back(TextFromQ(papers->itemText(i)));
      seen->paper = papers->currentIndex();
      seen->landscape = wide->isChecked();
    }
    // A negative printer index cancels, after the contents have been recorded.
    if (printer < 0) {
      PressKey(d, Qt::Key_Escape);
      return true;
    }
    ChooseWithKeys(printers, printer);
    // Whether the file field takes text is asked after the printer is chosen, so the answer
    // belongs to the new printer. A disabled field is left alone.
    if (file->isEnabled()) TypeOver(file, QString::fromStdU16String(NameToWide(fileName)));
    ChooseWithKeys(papers, paper);
    ClickWidget(landscape ? wide : portrait);
    PressKey(d, Qt::Key_Return);
    return true;
  });
}

}  // namespace guitest
