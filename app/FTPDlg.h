#pragma once
// The FTP browser "Ftp Клиент": a server chosen in the toolbar's combo,
// one session and one connection, the remote folder listed beside the
// local disk, and the folder commands of the remote list's popup menu.
// Every command waits for the server with the window still painting; the
// status bar tells what the session is doing.

#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/net/WinInet.h"

class TImageList;
class TListItem;
class TListView;
class TMenuItem;
class TNoteForm;
class TPopupMenu;
class TSkinComboBoxItem;
class TSkinDock;
class TSkinItem;
class TSkinToolbar;
class TTimer;
class TUiProgressBar;
class TUiShellList;
class TUiSplitter;
class TUiStatusBar;
class TUiStatusPane;

// A server as the combo takes it: "host", "host:port" or
// "ftp://user:password@host:port/folder" (user, password and folder
// percent-decoded; an IPv6 address in brackets).
struct TFtpServerAddress {
  AnsiString Host;
  int Port = INTERNET_DEFAULT_FTP_PORT;
  AnsiString User;
  AnsiString Password;
  bool HasPassword = false;
  AnsiString Folder;
};
// Answers false with the reason (1251, for the user) for text that names
// no server.
bool ParseFtpServer(const AnsiString& Text, TFtpServerAddress& Address, AnsiString& Error);
// The address as the server list keeps it: without the password, and as
// short as it can be ("host" when nothing else is given).
AnsiString FtpServerText(const TFtpServerAddress& Address);

// Asks for the password of User at Host; answers false when the user
// declines. The dialog's own by default; tests may put their answer here.
extern std::function<bool(const AnsiString& User, const AnsiString& Host, AnsiString& Password)> FtpPasswordQuery;

class TFTPDlg;
// The one FTP browser of the program, while it is open.
extern TFTPDlg* FTPDlg;

class TFTPDlg : public TForm {
public:
  // The most servers the list keeps.
  static constexpr int kServersMax = 10;
  // The settings file's section of the servers used before.
  static constexpr const char* kServersSection = "FTP";

  // Creates the browser once (kept in FTPDlg) and shows it, not modally.
  static TFTPDlg* Open(TNoteForm* Main);

  explicit TFTPDlg(TNoteForm* AOwner);
  ~TFTPDlg() override;

  TSkinDock* Dock;
  TSkinToolbar* Toolbar;
  TSkinItem* SkinItem2;  // "Обновить"
  TSkinItem* SkinItem3;  // "Создать папку"
  TSkinComboBoxItem* ServerCombo;
  TSkinItem* SkinItem4;  // connect
  TSkinItem* SkinItem5;  // disconnect
  TUiSplitter* Splitter;
  TListView* FtpList;
  TUiShellList* ShellList;
  TUiStatusBar* StatusBar;
  TUiStatusPane* StatusPanel1;    // what the session does or did
  TUiProgressBar* StatusPanel2;   // moves while the server is waited for
  TUiStatusPane* StatusPanel3;    // the server and the remote folder
  TPopupMenu* PopupMenu1;
  TMenuItem* ItemOpen;
  TMenuItem* ItemRename;
  TMenuItem* ItemDelete;
  TMenuItem* ItemCreateDir;
  TMenuItem* ItemRefresh;
  TImageList* FtpImages;  // folder, file

  HINTERNET Session = nullptr;
  HINTERNET Connection = nullptr;
  // The session's time-outs (milliseconds): reaching the server, and each
  // of its answers.
  DWORD ConnectTimeout = kInternetConnectTimeout;
  DWORD ReceiveTimeout = kInternetReceiveTimeout;

  void FormCreate();
  void Connect();
  void Disconnect();
  void ItemOpenClick();
  void ItemRenameClick();
  void ItemDeleteClick();
  void ItemCreateDirClick();
  void ItemRefreshClick();

  // The server's current folder ("" without a connection).
  AnsiString RemoteFolder() const;
  // True while a command waits for the server.
  bool Busy() const { return busy_; }
  // The servers of the combo's list, most recent first.
  std::vector<AnsiString> Servers() const;

private:
  TNoteForm* main_;
  bool busy_ = false;
  bool closePending_ = false;
  // "Отключить" while a command waits: the connection goes once it has
  // ended.
  bool disconnectPending_ = false;
  // Commands running (nested in waits and message boxes): the window
  // closes once the last has ended.
  int depth_ = 0;
  TTimer* busyTimer_ = nullptr;
  // A rename typed into the list, done once the edit has ended.
  AnsiString renameFrom_;
  AnsiString renameTo_;
  // A server entered in the box with Enter, connected to once the editing
  // has ended (its password is wiped then).
  AnsiString connectText_;
  // What each row of the remote list stands for (its item's data): the
  // name as the server has it, which the shown caption may not be.
  struct TFtpEntry {
    AnsiString Name;
    int Kind = 0;
  };
  std::vector<std::unique_ptr<TFtpEntry>> entries_;
  // Whether the listed folder's names are UTF-8 (else 1251): names typed
  // are written so.
  bool utf8Names_ = true;

  void ToolItemClick(TObject* Sender);
  void BuildToolbar();
  void BuildLists();
  void BuildStatusBar();
  void BuildPopupMenu();
  // Lists the current remote folder into FtpList; Select is the name to
  // select afterwards.
  bool List(const AnsiString& Select = "");
  void CloseHandles();
  // Closes the connection and the session, and says so.
  void DropConnection();
  void LoadServers();
  void RememberServer(const AnsiString& Text);
  void SetBusy(bool Value, const char* Doing = nullptr);
  void EnterCommand();
  void LeaveCommand();
  // True when the command running is being abandoned: its failure is not
  // reported.
  bool Abandoned() const;
  void UpdateCommands();
  void ShowState();
  // Says that What failed, with the reason the session gives.
  void Failed(const char* What, const AnsiString& Name = "");
  // Empties the remote list.
  void ClearList();
  // The server's name of a row's entry.
  AnsiString EntryName(const TListItem* Item) const;
  bool IsParentItem(const TListItem* Item) const;
  bool IsFolderItem(const TListItem* Item) const;
  TListItem* SelectedEntry() const;
  // Enters a folder of the current one (".." the parent) and lists it.
  void EnterFolder(const AnsiString& Name);
  void DoRename();
  void WndProc(TMessage& Message) override;
};
