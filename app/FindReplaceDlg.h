#pragma once
// The find and replace dialog "Расширенный поиск": finds the next match in
// the current document through the editor, lists every match of the
// current document or of every file of one folder, jumps to a listed
// match, and replaces in the current document.

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "editor/CodeEditSearch.h"
#include "platform/gui/Forms.h"

class TButton;
class TCodeEdit;
class TCheckBox;
class TCustomCodeEdit;
class TComboBox;
class TEdit;
class TLabel;
class TListItem;
class TListView;
class TMemo;
class TNoteForm;
class TSpeedButton;
class TStringList;
class TUiMeter;
class TUiSelectFolderDialog;
class TUiSplitter;

// The characters that end a whole word besides the text's edges and its
// line breaks: tab, space and !"'()*+,-./:;<=>?[\]^{|}.
bool IsWordDelimiter(char C);
// Every match of Find in Text, left to right without overlaps; with
// WholeWord only those between delimiters. Found gets each 1-based
// position; answers the number of matches.
int ListMatches(const AnsiString& Text, const AnsiString& Find, bool WholeWord,
                const std::function<void(int Position)>& Found);
// How ListMatches compares and counts: MatchCase off compares through the
// case table; BreaksAsCrLf gives the positions the text would have with
// every line break (CR, LF, CR LF or LF CR) written as CR LF, and a Find
// holding a break matches every kind of break as CR LF.
struct TMatchRule {
  bool WholeWord = false;
  bool MatchCase = true;
  bool BreaksAsCrLf = false;
};
int ListMatches(std::string_view Text, std::string_view Find, const TMatchRule& Rule,
                const std::function<void(int Position)>& Found);

class TFindReplaceDlg : public TForm {
public:
  // Folder files larger than this are not read; they are counted as skipped.
  static constexpr Int64 kMaxFileSize = 256 * 1024 * 1024;
  static constexpr int kHeightFolded = 270;
  static constexpr int kHeightOpen = 395;
  // The client width the controls are placed for, and the top of the
  // result area.
  static constexpr int kDesignWidth = 492;
  static constexpr int kResultsTop = 204;
  static constexpr int kResultsHeight = 191;
  // Folder files larger than this are read in pieces of this size, the
  // window served in between; the meter counts this many steps a file.
  static constexpr int kServedPiece = 8 * 1024 * 1024;
  static constexpr int kMeterSteps = 100;

  explicit TFindReplaceDlg(TNoteForm* AOwner);
  ~TFindReplaceDlg() override;

  TLabel* Label1;  // "Найти в:"
  TComboBox* cbxDocument;
  TEdit* eDir;
  TSpeedButton* BtnOpen;
  TLabel* Label2;  // "Найти:"
  TMemo* E_Find;
  TLabel* Label3;  // "Заменить на:"
  TMemo* E_Replace;
  TCheckBox* cbxEntirely;
  TCheckBox* cbxRegister;
  TCheckBox* cbxBack;
  TCheckBox* cbxSelected;
  TCheckBox* cbxAutoClose;
  TButton* BtnFind;
  TButton* BtnFindAll;
  TButton* BtnReplace;
  TButton* BtnReplaceAll;
  TButton* BtnClose;
  TUiSplitter* SizePanel;
  TListView* lvFind;
  TLabel* Label4;
  TUiMeter* Progress;
  // The folder chooser of BtnOpen (starting at the folder in eDir).
  TUiSelectFolderDialog* FolderDialog;
  // The names of the folder's files of the last folder search.
  std::unique_ptr<TStringList> Files;

  void cbxDocumentSelect();
  void BtnOpenClick();
  void BtnFindClick();
  // Answers false when the search was stopped or the dialog is closing.
  bool BtnFindAllClick(TObject* Sender);
  void BtnReplaceClick(TObject* Sender);
  void BtnReplaceAllClick();
  void lvFindDblClick();
  void E_FindChange();
  void SizePanelHotSpotClick();

  // Replace mode: the replace section (Label3, E_Replace, BtnReplace,
  // BtnReplaceAll, cbxAutoClose) is shown; without it, as for finding, it
  // is hidden and cbxAutoClose unchecked.
  bool ReplaceMode() const { return replaceMode_; }
  void SetReplaceMode(bool Value);

  // True while a find all reads a folder's files.
  bool Searching() const { return searching_; }
  // Ends a running folder search after the file being read (Escape too).
  void CancelSearch() { cancelled_ = searching_; }
  // Files of the last folder search that could not be read or were too
  // large.
  int SkippedFiles() const { return skipped_; }

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TNoteForm* main_;
  bool replaceMode_ = true;
  bool searching_ = false;
  bool cancelled_ = false;
  bool closePending_ = false;
  bool mainClosePending_ = false;
  int skipped_ = 0;
  TCodeSearchOptions Options() const;
  // Widens a check box to its caption.
  void FitCheck(TCheckBox* Check);
  // Places the controls for the dialog's client size.
  void Arrange();
  bool FindTextGiven();
  int Say(const char* Utf8, UINT Icon);
  // The listed matches, held here: the list view asks for the rows it
  // shows, so a search with very many matches costs what it shows.
  struct TFoundMatch {
    int File;      // its name in Files; -1: the current document
    int Position;  // 1-based, in the text searched
    // Its place in the editor of its document once that editor follows
    // it (line 0: not followed).
    int Line = 0;
    int Char = 0;
  };
  std::vector<TFoundMatch> found_;
  // The second column of every row: the text found or put in, and whether
  // it stands in the documents as it is or in any case.
  AnsiString foundText_;
  bool foundMatchCase_ = true;
  // Moves the matches of one document with the lines inserted and deleted
  // in its editor, as the editor moves its marks; gone with the editor.
  class TFoundFollower;
  std::map<int, TFoundFollower*> followers_;  // by File
  // The matches of File follow the edits of Editor from its text as it is
  // now; nothing when they are followed already.
  void Follow(int File, TCustomCodeEdit* Editor);
  // The matches of the documents open now follow their editors.
  void FollowOpenDocuments();
  void DropFollowers();
  // True when the match's text still stands at its place in Editor.
  bool StillThere(TCustomCodeEdit* Editor, const TFoundMatch& Match) const;
  void lvFindData(TListItem* Item);
  // The list shows the matches held so far.
  void ShowFound();
  void ClearFound();
  // Lists the matches of Text in the file File (-1: the current document)
  // with positions shifted by Offset, counted as with CR LF breaks when
  // BreaksAsCrLf; answers their count.
  int ListText(int File, std::string_view Text, const AnsiString& Find, int Offset, bool BreaksAsCrLf);
  void SetSearching(bool Value);
  // The document the current document's matches were listed in: its
  // editor while the document is open (null once it is closed) and the
  // file it was read from (empty for an untitled one), which a match of a
  // closed document opens again.
  TCodeEdit* foundEditor_ = nullptr;
  AnsiString foundFile_;
  void SetFoundDocument();
  // Makes the open document with this editor, or with this file, the
  // current one; false when none is open.
  bool ActivateDocument(const TCodeEdit* Editor, const AnsiString& Path);
  // A folder file's bytes (Index: its place in Files; Size: as found).
  AnsiString ReadServed(const AnsiString& Path, int Index, Int64 Size);
  // The index of the open document of Path, -1 when none.
  int OpenPageOf(const AnsiString& Path) const;
  // Replace all over the current document and the folder's files, asked
  // first.
  void ReplaceAllInFolder();
  // Replaces every match in an editor as one edit; the positions of the
  // replacements go to Replaced. Answers their count.
  int ReplaceInEditor(TCustomCodeEdit* Editor, std::vector<int>& Replaced);
};

// Replaces every match of Find in the bytes of a file as read (breaks of
// Find and Replacement written as the file writes its own), leaving every
// other byte as it was. Replaced gets the replacements' 1-based positions
// counted as with CR LF breaks. Answers the number of replacements.
int ReplaceInFileText(AnsiString& Text, const AnsiString& Find, const AnsiString& Replacement,
                      const TMatchRule& Rule, std::vector<int>& Replaced);
