#pragma once
// Message dialogs of the class library over the layer's message boxes:
// ShowMessage titled with the application's title and MessageDlg with
// Russian captions and buttons answering the mr* values.

#include "platform/gui/Forms.h"

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using enum TMsgDlgType;
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll };
using enum TMsgDlgBtn;
using TMsgDlgButtons = Set<TMsgDlgBtn>;

inline const TMsgDlgButtons mbYesNoCancel{mbYes, mbNo, mbCancel};
inline const TMsgDlgButtons mbYesAllNoAllCancel{mbYes, mbYesToAll, mbNo, mbNoToAll, mbCancel};
inline const TMsgDlgButtons mbOKCancel{mbOK, mbCancel};
inline const TMsgDlgButtons mbAbortRetryIgnore{mbAbort, mbRetry, mbIgnore};

// A box with the text and an OK button, titled Application->Title() (the
// program's name when the title is empty).
void ShowMessage(const AnsiString& Msg);
// A box with the type's caption and icon and the buttons in the set's
// order; Enter answers OK (or Yes), Escape Cancel (or No, or OK). Answers
// the mr* value of the button pressed.
TModalResult MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx = 0);

// ---------------------------------------------------------------------------
// Common dialogs: the file, font and colour dialogs and the printer set-up,
// shown in Russian and run in our loop like the message boxes. Execute
// answers true when the user confirmed; the properties then hold the answer.

class TCommonDialog : public TComponent {
public:
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
  virtual bool Execute() = 0;
};

enum class TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofPathMustExist, ofFileMustExist, ofEnableSizing };
using TOpenOptions = Set<TOpenOption>;
enum class TOpenOptionEx { ofExNoPlacesBar };
using TOpenOptionsEx = Set<TOpenOptionEx>;

// The open dialog. Filter holds pairs "description|masks|description|masks"
// (a description without masks at the end is dropped); masks are separated
// by ";" and match without regard to case, "*.*" matching every name.
// FilterIndex counts from 1; one outside the list shows the first entry and
// the chosen one comes back. Names are 1251 with the layer's file-name
// escape, so every file can be chosen. The mask kExecutableFilesMask lists
// the files the user may run, whatever their names.
inline constexpr char kExecutableFilesMask[] = "/executable";
class TOpenDialog : public TCommonDialog {
public:
  explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

  const AnsiString& FileName() const { return fileName_; }
  void SetFileName(const AnsiString& v) { fileName_ = v; }
  // The folder shown first when FileName names none; a missing one shows
  // the current folder.
  const AnsiString& InitialDir() const { return initialDir_; }
  void SetInitialDir(const AnsiString& v) { initialDir_ = v; }
  // The caption; empty shows "Открыть" (or "Сохранить как").
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }
  const AnsiString& Filter() const { return filter_; }
  void SetFilter(const AnsiString& v) { filter_ = v; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  // Added (without its dot) to a name typed without an extension.
  const AnsiString& DefaultExt() const { return defaultExt_; }
  void SetDefaultExt(const AnsiString& v) { defaultExt_ = v; }
  TOpenOptions Options() const { return options_; }
  void SetOptions(TOpenOptions v) { options_ = v; }
  TOpenOptionsEx OptionsEx() const { return optionsEx_; }
  void SetOptionsEx(TOpenOptionsEx v) { optionsEx_ = v; }

  // Asked when the user confirms a name, after the dialog's own checks,
  // with FileName and FilterIndex already the chosen ones; CanClose false
  // keeps the dialog open (and a later cancel gives the old values back).
  TCloseQueryEvent OnCanClose;

  bool Execute() override;

protected:
  virtual bool Saving() const { return false; }

private:
  AnsiString fileName_;
  AnsiString initialDir_;
  AnsiString title_;
  AnsiString filter_;
  int filterIndex_ = 1;
  AnsiString defaultExt_;
  TOpenOptions options_{TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  TOpenOptionsEx optionsEx_;
};

// The save dialog: with ofOverwritePrompt an existing file is confirmed
// first ("No" keeps the dialog open).
class TSaveDialog : public TOpenDialog {
public:
  using TOpenDialog::TOpenDialog;

protected:
  bool Saving() const override { return true; }
};

// The font dialog over the installed faces. A face the layer maps (such as
// "Courier New") shows as its installed face and comes back under its own
// name when the user keeps it. Size, style and colour go in and out.
class TFontDialog : public TCommonDialog {
public:
  explicit TFontDialog(TComponent* AOwner);
  ~TFontDialog() override;

  TFont* Font() const { return font_; }
  void SetFont(TFont* v) { font_->Assign(v); }

  bool Execute() override;

private:
  TFont* font_;
};

enum class TColorDialogOption { cdFullOpen };
using TColorDialogOptions = Set<TColorDialogOption>;

// The colour dialog. CustomColors holds "ColorA=RRGGBB" ... "ColorP=RRGGBB"
// lines (the colour value's six hexadecimal digits); after a confirmed
// dialog it holds all sixteen.
class TColorDialog : public TCommonDialog {
public:
  explicit TColorDialog(TComponent* AOwner);
  ~TColorDialog() override;

  TColor Color() const { return color_; }
  void SetColor(TColor v) { color_ = v; }
  TStrings* CustomColors() const { return customColors_; }
  void SetCustomColors(TStrings* v) { customColors_->Assign(v); }
  // The custom part always shows: cdFullOpen is what this dialog does.
  TColorDialogOptions Options() const { return options_; }
  void SetOptions(TColorDialogOptions v) { options_ = v; }

  bool Execute() override;

private:
  TColor color_ = clBlack;
  TStrings* customColors_;
  TColorDialogOptions options_;
};

// The printer set-up: a system printer or a PDF file, the paper and the
// orientation, written into Printer() for the jobs that follow.
class TPrinterSetupDialog : public TCommonDialog {
public:
  using TCommonDialog::TCommonDialog;
  bool Execute() override;
};
