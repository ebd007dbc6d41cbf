// The FTP browser.

#include "app/FTPDlg.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "app/DataRoot.h"
#include "app/FormParts.h"
#include "app/NoteForm.h"
#include "controls/FlatMenus.h"
#include "controls/UiPrgres.h"
#include "controls/UiSplit.h"
#include "controls/UiStatus.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"
#include "platform/shell/ShlObj.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellList.h"
#include "themes/Skin.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinExtItems.h"

TFTPDlg* FTPDlg = nullptr;

namespace {

const char* const kFtpTitle = "Vellumar 2007";
const char* const kFtpAgent = "Stelvane FTP";
// The rename typed into the list, done after the edit has closed.
constexpr UINT WM_FTP_RENAME = WM_APP + 0x112;
// The server entered in the box, connected to after the editing has ended.
constexpr UINT WM_FTP_CONNECT = WM_APP + 0x113;
// What a row of the remote list is.
constexpr int kEntryFile = 0, kEntryFolder = 1, kEntryParent = 2;

AnsiString FtpU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

bool StartsWithNoCase(const AnsiString& S, const char* Prefix) {
  const std::size_t n = std::char_traits<char>::length(Prefix);
  return S.size() >= n && AnsiCompareText(S.substr(0, n), Prefix) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A URL's part: its %XX escapes are the server's bytes, each run of them
// read as a name the server gives is; the rest is the box's text already.
bool PercentDecode(const AnsiString& S, AnsiString& Out) {
  Out.clear();
  std::string bytes;
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] != '%') {
      Out += FromNativePath(bytes);
      bytes.clear();
      Out += S[i];
      continue;
    }
    if (i + 2 >= S.size()) return false;
    const int hi = HexDigit(S[i + 1]), lo = HexDigit(S[i + 2]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  Out += FromNativePath(bytes);
  return true;
}

// Escapes every byte but letters, digits, the bytes of 1251 letters,
// characters 1251 cannot hold and those of Keep; a blank at the end is
// escaped too, so that trimming the text keeps it. A server's byte that is
// not text, and a control character or backslash of a name, become the
// %XX of its bytes.
AnsiString PercentEncode(const AnsiString& S, const char* Keep) {
  static const char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  const auto escape = [&out](unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < S.size(); ++i) {
    const char ch = S[i];
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool trailingBlank = ch == ' ' && i + 1 == S.size();
    char32_t cp = 0;
    if (ReadNameEscape(S, i, cp)) {
      if (cp >= 0x10FF00 || cp < 0xA0) {
        for (const char b : ToNativePath(S.substr(i, 7))) escape(static_cast<unsigned char>(b));
      } else {
        out += S.substr(i, 7);
      }
      i += 6;
    } else if ((c < 0x80 && std::isalnum(c)) || c >= 0x80 || (ch != '\0' && !trailingBlank && std::strchr(Keep, ch))) {
      out += ch;
    } else {
      escape(c);
    }
  }
  return out;
}

// How a server's name is written: plain ASCII, UTF-8, or bytes that are
// not UTF-8 (most likely 1251 text, an older server's).
enum class TNameBytes { Ascii, Utf8, Raw };

TNameBytes NameBytes(const AnsiString& Name) {
  bool text = false;
  for (std::size_t i = 0; i < Name.size(); ++i) {
    char32_t cp = 0;
    if (ReadNameEscape(Name, i, cp)) {
      if (cp >= 0x10FF00) return TNameBytes::Raw;
      text = text || cp >= 0x80;
      i += 6;
    } else {
      text = text || static_cast<unsigned char>(Name[i]) >= 0x80;
    }
  }
  return text ? TNameBytes::Utf8 : TNameBytes::Ascii;
}

// The program's form of one byte of a server's name, as the server has it
// (alone, a byte past ASCII is no UTF-8).
AnsiString ServerByte(char Byte) { return FromNativePath(std::string(1, Byte)); }

// Text of the server box as names keep it: what 1251 cannot hold (and a
// backslash) as an escape, so that it reaches the server as it was typed.
AnsiString BoxText(const WideString& Text) { return FromNativePath(WideToUtf8(Text)); }

// A name cut into the pieces the list shows it by: what each shows, and
// the part of the name behind it.
struct TNamePiece {
  AnsiString Shown;
  AnsiString Name;
};

// How a byte of a name shows: a control character (a NUL or a line break,
// which no command carries) as its picture (U+2400 on), so that the name
// shows whole and apart from the one its start would be; the one byte
// 1251 leaves undefined (it would start an escape) as "?".
AnsiString ShownByte(char Byte) {
  const unsigned char c = static_cast<unsigned char>(Byte);
  if (c < 0x20 || c == 0x7F) return WideToName(std::u16string(1, static_cast<char16_t>(c == 0x7F ? 0x2421 : 0x2400 + c)));
  return AnsiString(1, c == 0x98 ? '?' : Byte);
}

// A name whose bytes are not UTF-8 is shown as 1251 text, byte by byte;
// any other name is the program's own text already.
std::vector<TNamePiece> NamePieces(const AnsiString& Name) {
  std::vector<TNamePiece> pieces;
  if (NameBytes(Name) == TNameBytes::Raw) {
    for (const char b : ToNativePath(Name)) pieces.push_back({ShownByte(b), ServerByte(b)});
    return pieces;
  }
  for (std::size_t i = 0; i < Name.size(); ++i) {
    char32_t cp = 0;
    const std::size_t size = ReadNameEscape(Name, i, cp) ? 7 : 1;
    pieces.push_back({size == 1 ? ShownByte(Name[i]) : Name.substr(i, size), Name.substr(i, size)});
    i += size - 1;
  }
  return pieces;
}

// A server's name as a person reads it.
AnsiString ShownFtpName(const AnsiString& Name) {
  AnsiString shown;
  for (const TNamePiece& p : NamePieces(Name)) shown += p.Shown;
  return shown;
}

// The server's new name for its entry Name, whose shown name was edited
// into Edited: what the edit left alone at the start and at the end keeps
// the server's bytes; what was typed is written as the server writes its
// names, UTF-8 or else 1251.
AnsiString EditedFtpName(const AnsiString& Name, const AnsiString& Edited, bool Utf8) {
  const std::vector<TNamePiece> pieces = NamePieces(Name);
  std::size_t head = 0, from = 0;
  while (head < pieces.size() && Edited.compare(from, pieces[head].Shown.size(), pieces[head].Shown) == 0)
    from += pieces[head++].Shown.size();
  std::size_t tail = pieces.size(), to = Edited.size();
  while (tail > head && to - from >= pieces[tail - 1].Shown.size() &&
         Edited.compare(to - pieces[tail - 1].Shown.size(), pieces[tail - 1].Shown.size(), pieces[tail - 1].Shown) == 0)
    to -= pieces[--tail].Shown.size();
  AnsiString out;
  for (std::size_t k = 0; k < head; ++k) out += pieces[k].Name;
  for (std::size_t i = from; i < to; ++i) {
    char32_t cp = 0;
    if (i + 7 <= to && ReadNameEscape(Edited, i, cp)) {
      // A character 1251 cannot hold goes as UTF-8 whatever the server.
      out += Edited.substr(i, 7);
      i += 6;
    } else if (Edited[i] == '\\' || (!Utf8 && static_cast<unsigned char>(Edited[i]) >= 0x80)) {
      out += ServerByte(Edited[i]);
    } else {
      out += Edited[i];
    }
  }
  for (std::size_t k = tail; k < pieces.size(); ++k) out += pieces[k].Name;
  // As the server's listing will give it.
  return FromNativePath(ToNativePath(out));
}

AnsiString SizeText(Int64 Size) {
  AnsiString digits = IntToStr(Size), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

// The reason of the session's last failure, for the user.
AnsiString FailureReason() {
  switch (InternetLastError()) {
    case ERROR_INTERNET_TIMEOUT: return FtpU("время ожидания ответа сервера истекло");
    case ERROR_INTERNET_NAME_NOT_RESOLVED: return FtpU("имя сервера не найдено");
    case ERROR_INTERNET_CANNOT_CONNECT: return FtpU("сервер не принимает соединение");
    case ERROR_INTERNET_LOGIN_FAILURE: return FtpU("сервер не принял имя пользователя или пароль");
    case ERROR_INTERNET_CONNECTION_ABORTED: return FtpU("сервер прервал соединение");
    case ERROR_INVALID_PARAMETER: return FtpU("недопустимое имя");
    case ERROR_INTERNET_OPERATION_CANCELLED: return FtpU("прервано");
    default: break;
  }
  const AnsiString info = InternetLastResponseInfo();
  return info.empty() ? FtpU("ошибка соединения") : info;
}

// A small password dialog.
class TFtpPasswordDlg : public TForm {
public:
  TFtpPasswordDlg(const AnsiString& User, const AnsiString& Host) : TForm(nullptr) {
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetCaption(FtpU("Пароль"));
    SetPosition(TPosition::poScreenCenter);
    SetFormStyle(TFormStyle::fsStayOnTop);
    SetClientWidth(300);
    SetClientHeight(96);
    auto* label = new TLabel(this);
    label->SetParent(this);
    label->SetBounds(12, 12, 276, 13);
    label->SetCaption(FtpU("Пароль пользователя ") + User + FtpU(" на ") + Host + ":");
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Edit->SetBounds(12, 32, 276, 21);
    Edit->SetPasswordChar('*');
    auto* ok = new TButton(this);
    ok->SetParent(this);
    ok->SetBounds(132, 64, 75, 25);
    ok->SetCaption(FtpU("ОК"));
    ok->SetDefault(true);
    ok->SetModalResult(mrOk);
    auto* cancel = new TButton(this);
    cancel->SetParent(this);
    cancel->SetBounds(213, 64, 75, 25);
    cancel->SetCaption(FtpU("Отмена"));
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    SetActiveControl(Edit);
  }
  TEdit* Edit;
};

void DrawFtpGlyph(TImageList* List, bool Folder) {
  TBitmap bmp;
  bmp.SetSize(16, 16);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clFuchsia);
  c->FillRect(TRect{0, 0, 16, 16});
  if (Folder) {
    c->Brush()->SetColor(static_cast<TColor>(0x40C0F0));
    c->FillRect(TRect{1, 4, 15, 14});
    c->FillRect(TRect{1, 2, 7, 5});
    c->Pen()->SetColor(static_cast<TColor>(0x305080));
    c->MoveTo(1, 13);
    c->LineTo(15, 13);
  } else {
    c->Brush()->SetColor(clWhite);
    c->Pen()->SetColor(static_cast<TColor>(0x606060));
    c->Rectangle(3, 1, 13, 15);
    c->Pen()->SetColor(static_cast<TColor>(0xA0A0A0));
    for (int y = 4; y <= 11; y += 2) {
      c->MoveTo(5, y);
      c->LineTo(11, y);
    }
  }
  List->AddMasked(&bmp, clFuchsia);
}

}  // namespace

std::function<bool(const AnsiString& User, const AnsiString& Host, AnsiString& Password)> FtpPasswordQuery =
    [](const AnsiString& User, const AnsiString& Host, AnsiString& Password) {
      TFtpPasswordDlg dlg(User, Host);
      if (dlg.ShowModal() != mrOk) return false;
      Password = dlg.Edit->Text();
      return true;
    };

bool ParseFtpServer(const AnsiString& Text, TFtpServerAddress& Address, AnsiString& Error) {
  Address = {};
  AnsiString s = Trim(Text);
  const bool url = StartsWithNoCase(s, "ftp://");
  if (url) {
    s.erase(0, 6);
  } else if (s.find("://") != AnsiString::npos) {
    Error = FtpU("Адрес сервера должен начинаться с ftp://");
    return false;
  }
  if (s.empty()) {
    Error = FtpU("Введите адрес сервера");
    return false;
  }
  // The folder: from the first "/".
  AnsiString folder;
  const std::size_t slash = s.find('/');
  if (slash != AnsiString::npos) {
    if (!url) {
      Error = FtpU("Папку можно указать только в адресе вида ftp://сервер/папка");
      return false;
    }
    folder = s.substr(slash);
    s.erase(slash);
  }
  // The user and the password: before the last "@".
  const std::size_t at = s.rfind('@');
  if (at != AnsiString::npos) {
    if (!url) {
      Error = FtpU("Имя пользователя можно указать только в адресе вида ftp://пользователь@сервер");
      return false;
    }
    const AnsiString credentials = s.substr(0, at);
    s.erase(0, at + 1);
    const std::size_t colon = credentials.find(':');
    const AnsiString user = credentials.substr(0, colon);
    // A NUL or a line break cannot be sent to a server.
    if (!PercentDecode(user, Address.User) || Address.User.empty() ||
        Address.User.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos) {
      Error = FtpU("Неверное имя пользователя в адресе сервера");
      return false;
    }
    if (colon != AnsiString::npos) {
      Address.HasPassword = true;
      if (!PercentDecode(credentials.substr(colon + 1), Address.Password) ||
          Address.Password.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos) {
        Error = FtpU("Неверный пароль в адресе сервера");
        return false;
      }
    }
  }
  // The host and the port.
  AnsiString port;
  if (!s.empty() && s[0] == '[') {
    const std::size_t close = s.find(']');
    if (close == AnsiString::npos) {
      Error = FtpU("Неверный адрес сервера");
      return false;
    }
    Address.Host = s.substr(1, close - 1);
    const AnsiString rest = s.substr(close + 1);
    if (!rest.empty()) {
      if (rest[0] != ':') {
        Error = FtpU("Неверный адрес сервера");
        return false;
      }
      port = rest.substr(1);
      if (port.empty()) port = "?";
    }
  } else {
    const std::size_t colon = s.find(':');
    Address.Host = s.substr(0, colon);
    if (colon != AnsiString::npos) {
      port = s.substr(colon + 1);
      if (port.empty()) port = "?";
    }
  }
  if (Address.Host.empty()) {
    Error = FtpU("Введите имя сервера");
    return false;
  }
  // Brackets only ever enclose the whole host: one inside it could not be
  // read back from the server list.
  for (const char ch : Address.Host) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c <= ' ' || std::strchr("\"<>\\^`{|}%#?[]@/", ch)) {
      Error = FtpU("Недопустимый знак в имени сервера");
      return false;
    }
  }
  if (!port.empty()) {
    int value = 0;
    const bool digits = std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digits && port.size() <= 5) value = std::stoi(port);
    if (!digits || value < 1 || value > 65535) {
      Error = FtpU("Порт должен быть числом от 1 до 65535");
      return false;
    }
    Address.Port = value;
  }
  if (!folder.empty()) {
    AnsiString decoded;
    if (!PercentDecode(folder, decoded) || decoded.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos) {
      Error = FtpU("Неверная папка в адресе сервера");
      return false;
    }
    // "ftp://host/" names no folder.
    if (decoded != "/") Address.Folder = decoded;
  }
  return true;
}

AnsiString FtpServerText(const TFtpServerAddress& Address) {
  const bool url = !Address.User.empty() || !Address.Folder.empty();
  AnsiString host = Address.Host.find(':') != AnsiString::npos ? "[" + Address.Host + "]" : Address.Host;
  if (Address.Port != INTERNET_DEFAULT_FTP_PORT) host += ":" + IntToStr(Address.Port);
  if (!url) return host;
  AnsiString out = "ftp://";
  if (!Address.User.empty()) out += PercentEncode(Address.User, "-._~") + "@";
  out += host;
  if (!Address.Folder.empty())
    out += (Address.Folder[0] == '/' ? "" : "/") + PercentEncode(Address.Folder, "-._~/ ");
  return out;
}

TFTPDlg* TFTPDlg::Open(TNoteForm* Main) {
  if (!FTPDlg) {
    FTPDlg = new TFTPDlg(Main);
    FTPDlg->FormCreate();
  }
  FTPDlg->Show();
  return FTPDlg;
}

TFTPDlg::TFTPDlg(TNoteForm* AOwner) : TForm(AOwner), main_(AOwner) {
  SetCaption(FtpU("Ftp Клиент"));
  SetFormStyle(TFormStyle::fsStayOnTop);
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(640);
  SetClientHeight(400);

  FtpImages = new TImageList(this);
  FtpImages->SetSize(16, 16);
  DrawFtpGlyph(FtpImages, true);
  DrawFtpGlyph(FtpImages, false);

  BuildToolbar();
  BuildStatusBar();
  BuildLists();
  BuildPopupMenu();

  busyTimer_ = new TTimer(this);
  busyTimer_->SetEnabled(false);
  busyTimer_->SetInterval(100);
  busyTimer_->OnTimer = [this](TObject*) {
    const Word next = static_cast<Word>(StatusPanel2->Percent() >= 100 ? 5 : StatusPanel2->Percent() + 5);
    StatusPanel2->SetPercent(next);
  };

  OnCloseQuery = [this](TObject*, bool& CanClose) {
    // A command (waiting for the server, or asking the user) ends first;
    // the window closes then. One waiting for the server is abandoned, so
    // that the window goes at once whatever the server does.
    if (depth_ == 0) return;
    CanClose = false;
    closePending_ = true;
    if (busy_ && Session) InternetCancelConnection(Session);
  };
  OnClose = [this](TObject*, TCloseAction& Action) {
    CloseHandles();
    Action = caFree;
    if (FTPDlg == this) FTPDlg = nullptr;
  };
  LoadServers();
  UpdateCommands();
  ShowState();
  SetActiveControl(ShellList);
}

TFTPDlg::~TFTPDlg() {
  // Freed with its owner: the goodbye to the server is waited for without
  // running the loop of a window that is going.
  if (Session) InternetSetWaiter(Session, {});
  CloseHandles();
  if (FTPDlg == this) FTPDlg = nullptr;
}

void TFTPDlg::BuildToolbar() {
  Dock = new TSkinDock(this);
  Dock->SetPosition(TBarDockPosition::dpTop);
  Dock->SetParent(this);
  Toolbar = new TSkinToolbar(this);
  Toolbar->SetCaption(Utf8ToWide("Ftp"));
  Toolbar->SetDockMode(dmCannotFloat);
  if (main_) Toolbar->SetImages(main_->BarImages);
  TBarCustomItem* root = Toolbar->Items();
  TToolbarBuildOrder order(Toolbar);
  auto item = [this, root](const char* Hint, int Image) {
    auto* it = new TSkinItem(this);
    it->SetCaption(Utf8ToWide(Hint));
    it->SetHint(it->Caption());
    it->SetImageIndex(Image);
    if (Image < 0) it->SetDisplayMode(TBarItemDisplayMode::nbdmImageAndText);
    it->OnClick = MakeMethod<&TFTPDlg::ToolItemClick>(this);
    root->Add(it);
    return it;
  };
  SkinItem2 = item("Обновить", TNoteForm::biRedo);
  SkinItem3 = item("Создать папку", TNoteForm::biOpen);
  root->Add(new TSkinSeparatorItem(this));
  auto* label = new TSkinLabelItem(this);
  label->SetCaption(Utf8ToWide("Ftp: "));
  root->Add(label);
  ServerCombo = new TSkinComboBoxItem(this);
  ServerCombo->SetEditWidth(260);
  ServerCombo->SetMaxVisibleItems(kServersMax);
  // A folder of the address may have any characters.
  ServerCombo->SetHoldsNames(true);
  // Enter in the combo connects. The connecting waits for the server with
  // the window's loop running, so it starts once the editing has ended and
  // the toolbar no longer holds the mouse: a click made meanwhile reaches
  // the window it is made on.
  ServerCombo->OnAcceptText = [this](TObject*, WideString& NewText, bool& Accept) {
    Accept = true;
    connectText_.assign(connectText_.size(), '\0');
    connectText_ = BoxText(NewText);
    // What stays in the box is the server as kept, without its password.
    TFtpServerAddress address;
    AnsiString error;
    if (ParseFtpServer(connectText_, address, error)) NewText = NameToWide(FtpServerText(address));
    address.Password.assign(address.Password.size(), '\0');
    PostMessage(Handle(), WM_FTP_CONNECT, 0, 0);
  };
  root->Add(ServerCombo);
  root->Add(new TSkinSeparatorItem(this));
  SkinItem4 = item("Соединиться", TNoteForm::biFtp);
  SkinItem5 = item("Отключить", -1);
  Toolbar->SetParent(Dock);
}

void TFTPDlg::BuildStatusBar() {
  StatusBar = new TUiStatusBar(this);
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  StatusBar->SetHeight(19);
  StatusPanel1 = new TUiStatusPane(StatusBar);
  StatusPanel1->SetParent(StatusBar);
  StatusPanel1->SetAlign(alLeft);
  StatusPanel1->SetWidth(300);
  StatusPanel2 = new TUiProgressBar(StatusBar);
  StatusPanel2->SetParent(StatusBar);
  StatusPanel2->SetAlign(alLeft);
  StatusPanel2->SetWidth(100);
  StatusPanel2->SetBarStyle(bsLED);
  StatusPanel2->SetNumSegments(10);
  StatusPanel2->SetShowPercent(false);
  StatusPanel2->SetBarColor(clGreen);
  StatusPanel3 = new TUiStatusPane(StatusBar);
  StatusPanel3->SetParent(StatusBar);
  StatusPanel3->SetAlign(alClient);
}

void TFTPDlg::BuildLists() {
  Splitter = new TUiSplitter(this);
  Splitter->SetParent(this);
  Splitter->SetAlign(alClient);
  Splitter->SetOrientation(orHorizontal);
  Splitter->SetPosition(316);

  FtpList = new TListView(this);
  FtpList->SetParent(Splitter->UpperLeftPane());
  FtpList->SetAlign(alClient);
  FtpList->SetViewStyle(TViewStyle::vsReport);
  FtpList->SetRowSelect(true);
  FtpList->SetHideSelection(false);
  FtpList->SetSmallImages(FtpImages);
  // Renamed in place: a name outside 1251 is edited as its characters.
  FtpList->SetHoldsNames(true);
  const struct {
    const char* caption;
    int width;
  } columns[] = {{"Имя", 150}, {"Размер", 70}, {"Дата", 110}};
  for (const auto& c : columns) {
    TListColumn* col = FtpList->Columns()->Add();
    col->SetCaption(FtpU(c.caption));
    col->SetWidth(c.width);
  }
  FtpList->Columns()->Item(1)->SetAlignment(taRightJustify);
  FtpList->OnDblClick = [this](TObject*) { ItemOpenClick(); };
  FtpList->OnKeyDown = [this](TObject*, Word& Key, TShiftState Shift) {
    if (Key == VK_RETURN) {
      Key = 0;
      ItemOpenClick();
    } else if (Key == VK_F2 && Shift.Empty()) {
      Key = 0;
      ItemRenameClick();
    } else if (Key == VK_DELETE && Shift.Empty()) {
      Key = 0;
      ItemDeleteClick();
    } else if (Key == VK_F5 && Shift.Empty()) {
      Key = 0;
      ItemRefreshClick();
    } else if (Key == VK_BACK && Shift.Empty()) {
      Key = 0;
      EnterFolder("..");
    }
  };
  FtpList->OnEditing = [this](TObject*, TListItem* Item, bool& AllowEdit) {
    AllowEdit = Connection && !busy_ && !IsParentItem(Item);
  };
  FtpList->OnEdited = [this](TObject*, TListItem* Item, AnsiString& S) {
    const AnsiString old = Item->Caption();
    if (S == old || S.empty()) {
      S = old;
      return;
    }
    // The caption changes once the server has renamed the entry.
    renameFrom_ = EntryName(Item);
    renameTo_ = S;
    S = old;
    PostMessage(Handle(), WM_FTP_RENAME, 0, 0);
  };

  ShellList = new TUiShellList(this);
  ShellList->SetParent(Splitter->LowerRightPane());
  ShellList->SetAlign(alClient);
  ShellList->SetViewStyle(TViewStyle::vsReport);
  ShellList->Folder()->SetCSIDL(CSIDL_PERSONAL);
}

void TFTPDlg::BuildPopupMenu() {
  PopupMenu1 = new TPopupMenu(this);
  auto add = [this](const char* Caption, std::function<void()> Click) {
    auto* it = new TMenuItem(this);
    it->SetCaption(FtpU(Caption));
    if (Click) it->OnClick = [Click](TObject*) { Click(); };
    PopupMenu1->Items()->Add(it);
    return it;
  };
  ItemOpen = add("Открыть", [this] { ItemOpenClick(); });
  add("-", nullptr);
  ItemRename = add("Переименовать", [this] { ItemRenameClick(); });
  ItemDelete = add("Удалить", [this] { ItemDeleteClick(); });
  add("-", nullptr);
  ItemCreateDir = add("Создать папку", [this] { ItemCreateDirClick(); });
  add("-", nullptr);
  ItemRefresh = add("Обновить", [this] { ItemRefreshClick(); });
  PopupMenu1->OnPopup = [this](TObject*) { UpdateCommands(); };
  FtpList->SetPopupMenu(PopupMenu1);
}

void TFTPDlg::FormCreate() { InstallFlatMenu(PopupMenu1); }

void TFTPDlg::ToolItemClick(TObject* Sender) {
  if (Sender == SkinItem2) {
    ItemRefreshClick();
  } else if (Sender == SkinItem3) {
    ItemCreateDirClick();
  } else if (Sender == SkinItem4) {
    Connect();
  } else if (Sender == SkinItem5) {
    Disconnect();
  }
}

void TFTPDlg::WndProc(TMessage& Message) {
  if (Message.Msg == WM_FTP_RENAME) {
    DoRename();
    return;
  }
  if (Message.Msg == WM_FTP_CONNECT) {
    Connect();
    return;
  }
  TForm::WndProc(Message);
}

// --- the session ------------------------------------------------------------------------

void TFTPDlg::CloseHandles() {
  if (Connection) InternetCloseHandle(Connection);
  Connection = nullptr;
  if (Session) InternetCloseHandle(Session);
  Session = nullptr;
}

void TFTPDlg::SetBusy(bool Value, const char* Doing) {
  busy_ = Value;
  if (Doing) StatusPanel1->SetCaption(FtpU(Doing));
  StatusPanel2->SetPercent(Value ? 5 : 0);
  busyTimer_->SetEnabled(Value);
  UpdateCommands();
}

void TFTPDlg::EnterCommand() { ++depth_; }

void TFTPDlg::LeaveCommand() {
  if (--depth_ > 0) return;
  if (closePending_) {
    closePending_ = false;
    disconnectPending_ = false;
    PostMessage(Handle(), WM_CLOSE, 0, 0);
  } else if (disconnectPending_) {
    disconnectPending_ = false;
    DropConnection();
  }
}

bool TFTPDlg::Abandoned() const { return closePending_ || disconnectPending_ || Application->Terminated(); }

void TFTPDlg::UpdateCommands() {
  const bool on = Connection && !busy_;
  TListItem* sel = FtpList->Selected();
  const bool entry = on && sel && !IsParentItem(sel);
  ItemOpen->SetEnabled(on && sel && (IsFolderItem(sel) || IsParentItem(sel)));
  ItemRename->SetEnabled(entry);
  ItemDelete->SetEnabled(entry);
  ItemCreateDir->SetEnabled(on);
  ItemRefresh->SetEnabled(on);
  SkinItem2->SetEnabled(on);
  SkinItem3->SetEnabled(on);
  SkinItem4->SetEnabled(!busy_);
  // A command waiting for the server, a connect too, may be abandoned.
  SkinItem5->SetEnabled(Session && !closePending_ && !disconnectPending_);
}

void TFTPDlg::ShowState() {
  if (!Connection) {
    StatusPanel3->SetCaption(FtpU("Нет соединения"));
    return;
  }
  StatusPanel3->SetCaption(ShownFtpName(RemoteFolder()));
}

AnsiString TFTPDlg::RemoteFolder() const {
  AnsiString folder;
  if (!Connection || !FtpGetCurrentDirectory(Connection, folder)) return "";
  return folder;
}

void TFTPDlg::Failed(const char* What, const AnsiString& Name) {
  AnsiString text = FtpU(What);
  if (!Name.empty()) text += FtpU(" «") + ShownFtpName(Name) + FtpU("»");
  const AnsiString reason = FailureReason();
  StatusPanel1->SetCaption(reason);
  // A command abandoned (the window, the program or the connection going)
  // is not reported.
  if (Abandoned()) return;
  Application->MessageBox(text + ":\n" + reason, kFtpTitle, MB_OK | MB_ICONERROR);
}

void TFTPDlg::Connect() {
  // The server entered with Enter, else the one in the box.
  AnsiString text = connectText_.empty() ? BoxText(ServerCombo->Text()) : connectText_;
  connectText_.assign(connectText_.size(), '\0');
  connectText_.clear();
  ScopeGuard wipe([&text] { text.assign(text.size(), '\0'); });
  if (busy_) return;
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  TFtpServerAddress address;
  AnsiString error;
  if (!ParseFtpServer(text, address, error)) {
    StatusPanel1->SetCaption(error);
    Application->MessageBox(error, kFtpTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // From here on the box shows the server as it is kept, without a password
  // typed with it, whether the server takes the login or not.
  ServerCombo->SetText(NameToWide(FtpServerText(address)));
  if (!address.User.empty() && !address.HasPassword) {
    if (!FtpPasswordQuery(address.User, address.Host, address.Password)) return;
  }
  // The connection and session of before go first.
  CloseHandles();
  ClearList();
  ShowState();

  Session = InternetOpen(kFtpAgent, INTERNET_OPEN_TYPE_PRECONFIG, "", "", 0);
  if (!Session) {
    ShowMessage(FtpU("Невозможно получить доступ к WinInet.Dll"));
    return;
  }
  InternetSetOption(Session, INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeout);
  InternetSetOption(Session, INTERNET_OPTION_RECEIVE_TIMEOUT, ReceiveTimeout);
  // The window keeps its loop while the server is waited for; a program
  // that is ending abandons what it waits for.
  InternetSetWaiter(Session, {[this](const std::function<bool()>& Done) {
                                while (!Done() && !Application->Terminated()) Application->HandleMessage();
                                if (!Done() && Session) InternetCancelConnection(Session);
                              },
                              [] { PostThreadMessage(WM_NULL, 0, 0); }});
  SetBusy(true, "Соединение...");
  StatusPanel3->SetCaption(address.Host);
  Connection = InternetConnect(Session, address.Host, address.Port, address.User, address.Password,
                               INTERNET_SERVICE_FTP, 0, nullptr);
  address.Password.assign(address.Password.size(), '\0');
  if (!Connection) {
    const DWORD failure = InternetLastError();
    const AnsiString reason = FailureReason();
    InternetCloseHandle(Session);
    Session = nullptr;
    SetBusy(false);
    StatusPanel1->SetCaption(reason);
    ShowState();
    if (Abandoned()) return;
    if (failure == ERROR_INTERNET_LOGIN_FAILURE) {
      // Not a host that cannot be reached: the server said no to the user.
      Application->MessageBox(FtpU("Сервер \"") + address.Host + FtpU("\" не принял имя пользователя или пароль"),
                              kFtpTitle, MB_OK | MB_ICONERROR);
    } else {
      ShowMessage(Format(FtpU("Хост \"%s\" не доступен"), {address.Host}));
    }
    return;
  }
  bool ok = true;
  if (!address.Folder.empty()) {
    SetBusy(true, "Переход в папку...");
    ok = FtpSetCurrentDirectory(Connection, address.Folder);
  }
  SetBusy(false);
  // Kept without its password, and without a folder that could not be
  // opened.
  TFtpServerAddress kept = address;
  if (!ok) kept.Folder.clear();
  RememberServer(FtpServerText(kept));
  if (!ok) Failed("Не удалось открыть папку", address.Folder);
  List();
}

void TFTPDlg::Disconnect() {
  if (busy_) {
    // What the server is asked is abandoned at once; the connection goes
    // once the command has ended.
    if (!Session || closePending_) return;
    disconnectPending_ = true;
    InternetCancelConnection(Session);
    UpdateCommands();
    return;
  }
  if (Connection) DropConnection();
}

void TFTPDlg::DropConnection() {
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  SetBusy(true, "Отключение...");
  CloseHandles();
  ClearList();
  SetBusy(false, "Отключено");
  ShowState();
}

bool TFTPDlg::List(const AnsiString& Select) {
  if (!Connection || busy_ || Abandoned()) return false;
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  SetBusy(true, "Чтение папки...");
  ScopeGuard idle([this] { SetBusy(false); });
  std::vector<TFtpFindData> entries;
  TFtpFindData data;
  HINTERNET find = FtpFindFirstFile(Connection, "*.*", &data, 0, nullptr);
  const DWORD error = find ? ERROR_SUCCESS : InternetLastError();
  if (find) {
    do entries.push_back(data);
    while (InternetFindNextFile(find, &data));
    InternetCloseHandle(find);
  }
  if (!Connection) return false;  // closed meanwhile
  FtpList->Items()->BeginUpdate();
  ClearList();
  if (error != ERROR_SUCCESS && error != ERROR_NO_MORE_FILES) {
    FtpList->Items()->EndUpdate();
    ShowState();
    Failed("Не удалось прочитать папку", RemoteFolder());
    return false;
  }
  // Folders first, then files, each by name.
  std::stable_sort(entries.begin(), entries.end(), [](const TFtpFindData& A, const TFtpFindData& B) {
    if (A.IsDirectory() != B.IsDirectory()) return A.IsDirectory();
    return AnsiCompareText(A.cFileName, B.cFileName) < 0;
  });
  const AnsiString folder = RemoteFolder();
  TListItem* chosen = nullptr;
  // The server writes its names in UTF-8 unless most of them are not.
  int utf8 = 0, raw = 0;
  for (const TFtpFindData& e : entries) {
    const TNameBytes bytes = NameBytes(e.cFileName);
    utf8 += bytes == TNameBytes::Utf8;
    raw += bytes == TNameBytes::Raw;
  }
  utf8Names_ = raw <= utf8;
  if (folder != "/") {
    TListItem* up = FtpList->Items()->Add();
    up->SetCaption("..");
    up->SetImageIndex(0);
    entries_.push_back(std::make_unique<TFtpEntry>(TFtpEntry{"..", kEntryParent}));
    up->SetData(entries_.back().get());
  }
  for (const TFtpFindData& e : entries) {
    TListItem* it = FtpList->Items()->Add();
    it->SetCaption(ShownFtpName(e.cFileName));
    it->SetImageIndex(e.IsDirectory() ? 0 : 1);
    entries_.push_back(std::make_unique<TFtpEntry>(TFtpEntry{e.cFileName, e.IsDirectory() ? kEntryFolder : kEntryFile}));
    it->SetData(entries_.back().get());
    it->SubItems()->Add(e.IsDirectory() ? AnsiString() : SizeText(e.nFileSize));
    it->SubItems()->Add(e.ftLastWriteTime > 0 ? FormatDateTime("dd.mm.yyyy hh:nn", e.ftLastWriteTime) : AnsiString());
    if (!Select.empty() && e.cFileName == Select) chosen = it;
  }
  FtpList->Items()->EndUpdate();
  if (!chosen && FtpList->Items()->Count() > 0) chosen = FtpList->Items()->Item(0);
  if (chosen) {
    FtpList->SetSelected(chosen);
    FtpList->SetItemFocused(chosen);
    chosen->MakeVisible(false);
  }
  StatusPanel1->SetCaption(FtpU("Объектов: ") + IntToStr(static_cast<Int64>(entries.size())));
  ShowState();
  return true;
}

// --- the commands ---------------------------------------------------------------------------

void TFTPDlg::ClearList() {
  // The rows go before what their data points at.
  FtpList->Items()->Clear();
  entries_.clear();
}

AnsiString TFTPDlg::EntryName(const TListItem* Item) const {
  const auto* e = Item ? static_cast<const TFtpEntry*>(Item->Data()) : nullptr;
  return e ? e->Name : AnsiString();
}

bool TFTPDlg::IsParentItem(const TListItem* Item) const {
  const auto* e = Item ? static_cast<const TFtpEntry*>(Item->Data()) : nullptr;
  return e && e->Kind == kEntryParent;
}

bool TFTPDlg::IsFolderItem(const TListItem* Item) const {
  const auto* e = Item ? static_cast<const TFtpEntry*>(Item->Data()) : nullptr;
  return e && e->Kind == kEntryFolder;
}

TListItem* TFTPDlg::SelectedEntry() const {
  if (!Connection || busy_) return nullptr;
  return FtpList->Selected();
}

void TFTPDlg::ItemOpenClick() {
  TListItem* item = SelectedEntry();
  // A file is not a folder to enter.
  if (!item || !(IsFolderItem(item) || IsParentItem(item))) return;
  EnterFolder(EntryName(item));
}

void TFTPDlg::EnterFolder(const AnsiString& name) {
  if (!Connection || busy_) return;
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  const AnsiString from = RemoteFolder();
  if (name == ".." && from == "/") return;
  SetBusy(true, "Переход в папку...");
  const bool ok = FtpSetCurrentDirectory(Connection, name);
  SetBusy(false);
  if (!ok) {
    Failed("Не удалось открыть папку", name);
    return;
  }
  // Going up selects the folder we came from.
  List(name == ".." ? from.substr(from.rfind('/') + 1) : AnsiString());
}

void TFTPDlg::ItemRenameClick() {
  TListItem* item = SelectedEntry();
  if (!item || IsParentItem(item)) return;
  FtpList->SetFocus();
  item->EditCaption();
}

void TFTPDlg::DoRename() {
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  const AnsiString from = renameFrom_, to = renameTo_;
  renameFrom_.clear();
  renameTo_.clear();
  if (!Connection || busy_ || from.empty()) return;
  if (to.find('/') != AnsiString::npos || to == "." || to == ".." ||
      to.find_first_of("\r\n") != AnsiString::npos) {
    StatusPanel1->SetCaption(FtpU("Недопустимое имя"));
    Application->MessageBox(FtpU("Имя «") + to + FtpU("» недопустимо: имя не может содержать / и быть . или .."),
                            kFtpTitle, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The own name's writing tells how the server writes names; a plain
  // ASCII one leaves it to the other names of the folder.
  const TNameBytes bytes = NameBytes(from);
  const bool utf8 = bytes == TNameBytes::Utf8 || (bytes == TNameBytes::Ascii && utf8Names_);
  const AnsiString name = EditedFtpName(from, to, utf8);
  SetBusy(true, "Переименование...");
  const bool ok = FtpRenameFile(Connection, from, name);
  SetBusy(false);
  if (!ok) {
    Failed("Не удалось переименовать", from);
    return;
  }
  List(name);
}

void TFTPDlg::ItemDeleteClick() {
  TListItem* item = SelectedEntry();
  if (!item || IsParentItem(item)) return;
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  const AnsiString name = EntryName(item);
  const bool folder = IsFolderItem(item);
  const AnsiString question =
      (folder ? FtpU("Удалить папку «") : FtpU("Удалить файл «")) + item->Caption() + FtpU("» с сервера?");
  if (Application->MessageBox(question, kFtpTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (!Connection) return;
  SetBusy(true, "Удаление...");
  const bool ok = folder ? FtpRemoveDirectory(Connection, name) : FtpDeleteFile(Connection, name);
  SetBusy(false);
  if (!ok) {
    Failed(folder ? "Не удалось удалить папку" : "Не удалось удалить файл", name);
    return;
  }
  List();
}

void TFTPDlg::ItemCreateDirClick() {
  if (!Connection || busy_) return;
  EnterCommand();
  ScopeGuard leave([this] { LeaveCommand(); });
  SetBusy(true, "Создание папки...");
  const bool ok = FtpCreateDirectory(Connection, "new");
  SetBusy(false);
  if (!ok) {
    Failed("Не удалось создать папку", "new");
    return;
  }
  List("new");
}

void TFTPDlg::ItemRefreshClick() {
  TListItem* item = SelectedEntry();
  List(item ? EntryName(item) : AnsiString());
}

// --- the servers used before --------------------------------------------------------

void TFTPDlg::LoadServers() {
  std::unique_ptr<TMemIniFile> ini;
  try {
    ini = std::make_unique<TMemIniFile>(SettingsFileName());
  } catch (const Exception&) {
    return;
  }
  TStringListW* lines = ServerCombo->Lines();
  lines->Clear();
  for (int i = 0; i < kServersMax; ++i) {
    const AnsiString s = ini->ReadString(kServersSection, "Server" + IntToStr(i), "");
    TFtpServerAddress a;
    AnsiString error;
    // A password written in by hand is not taken into the list.
    if (s.empty() || !ParseFtpServer(s, a, error)) continue;
    const WideString text = NameToWide(FtpServerText(a));
    if (lines->IndexOf(text) < 0) lines->Add(text);
  }
  if (lines->Count() > 0) ServerCombo->SetText(lines->Get(0));
}

void TFTPDlg::RememberServer(const AnsiString& Text) {
  TStringListW* lines = ServerCombo->Lines();
  const WideString w = NameToWide(Text);
  std::vector<WideString> servers{w};
  for (int i = 0; i < lines->Count() && static_cast<int>(servers.size()) < kServersMax; ++i)
    if (lines->Get(i) != w) servers.push_back(lines->Get(i));
  lines->BeginUpdate();
  lines->Clear();
  for (const WideString& s : servers) lines->Add(s);
  lines->EndUpdate();
  try {
    TMemIniFile ini(SettingsFileName());
    ini.EraseSection(kServersSection);
    for (std::size_t i = 0; i < servers.size(); ++i)
      ini.WriteString(kServersSection, "Server" + IntToStr(static_cast<Int64>(i)), BoxText(servers[i]));
    ini.UpdateFile();
  } catch (const Exception& e) {
    StatusPanel1->SetCaption(FtpU("Список серверов не сохранён: ") + e.Message());
  }
}

std::vector<AnsiString> TFTPDlg::Servers() const {
  std::vector<AnsiString> out;
  for (int i = 0; i < ServerCombo->Lines()->Count(); ++i) out.push_back(BoxText(ServerCombo->Lines()->Get(i)));
  return out;
}
