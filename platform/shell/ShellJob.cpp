// Long file jobs: the worker thread, the progress window with its cancel
// button, the conflict box, and the properties dialog of items.

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/gui/DataObject.h"

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ChoiceDlg.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellMenu.h"
#include "platform/shell/detail/Shell.h"

namespace shellmenu {

namespace {

// Runs copy, move and link jobs without freezing the user interface, and shows the properties
// dialog. RunFileJob gives the operation to a worker thread and polls a Shared block from its own
// loop: the worker leaves progress and conflicts there, and the loop moves the bar, asks through
// AskConflict and puts the answer back. Cancelling from the window goes to the operation itself.
// The worker uses RunFileJob's locals by reference, so it has to be joined before that function
// returns.
AnsiString Native(const std::string& path) { return FromNativePath(path); }

TDateTime LocalDateTime(time_t t) {
  struct tm lt {};
  localtime_r(&t, &lt);
  return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, 0);
}

using shellns::BaseNameOf;

// What the worker and the user-interface thread share.
struct Shared {
  // Guards question and answer; the atomics below are read without it.
  std::mutex lock;
  std::condition_variable answered;
  // Set by the worker and cleared by the user-interface thread together with its answer. A
  // question without an answer means the worker is waiting.
  std::optional<shellops::TConflict> question;
  std::optional<shellops::TConflictAnswer> answer;
  std::atomic<std::uint64_t> done{0}, total{0};
  // Stored last by the worker, after its result is complete; it ends the polling loop.
  std::atomic<bool> finished{false};
};

// The progress window: what is being done, a bar and "Отмена".
class TProgressWindow {
public:
  TProgressWindow(shellops::TOpKind kind, const AnsiString& what, std::function<void()> onCancel) {
    const char* title = kind == shellops::TOpKind::Copy   ? "Копирование"
                        : kind == shellops::TOpKind::Move ? "Перемещение"
                                                          : "Создание ссылок";
    form_ = new TForm(nullptr);
    form_->SetBorderStyle(bsDialog);
    form_->SetCaption(Utf8ToAnsi(title));
    form_->SetPosition(poScreenCenter);
    form_->SetClientWidth(360);
    form_->SetClientHeight(100);
    label_ = new TLabel(form_);
    label_->SetParent(form_);
    label_->SetBounds(12, 10, 336, 16);
    label_->SetCaption(what);
    bar_ = new TPanel(form_);
    bar_->SetParent(form_);
    bar_->SetBounds(12, 34, 336, 18);
    bar_->SetBevelOuter(bvLowered);
    bar_->SetCaption("");
    fill_ = new TPanel(form_);
    fill_->SetParent(bar_);
    fill_->SetBevelOuter(bvNone);
    fill_->SetCaption("");
    fill_->SetColor(clHighlight);
    fill_->SetBounds(1, 1, 0, 16);
    auto* cancel = new TButton(form_);
    cancel->SetParent(form_);
    cancel->SetBounds(273, 64, 75, 25);
    cancel->SetCaption(Utf8ToAnsi("Отмена"));
    cancel->SetCancel(true);
    cancel->OnClick = [onCancel](TObject*) { onCancel(); };
    // Closing the window cancels the job like the button does. The form is merely hidden, because
    // the destructor deletes it and must find it alive.
    form_->OnClose = [onCancel](TObject*, TCloseAction& action) {
      onCancel();
      action = caHide;
    };
    form_->Show();
  }
  ~TProgressWindow() { delete form_; }
  TProgressWindow(const TProgressWindow&) = delete;
  TProgressWindow& operator=(const TProgressWindow&) = delete;

  void Update(std::uint64_t done, std::uint64_t total) {
    // The bar's inside is 334 pixels, 336 less one at each side: 50 of 200 bytes give 334 * 50 /
    // 200 = 83. The cap keeps the fill inside the bar when the two counters, stored separately,
    // are read out of step.
    const int width = total == 0 ? 0 : static_cast<int>(334 * std::min<std::uint64_t>(done, total) / total);
    if (width != fill_->Width()) fill_->SetBounds(1, 1, width, 16);
  }
  HWND Handle() { return form_->Handle(); }

private:
  TForm* form_;
  TLabel* label_;
  TPanel* bar_;
  TPanel* fill_;
};

}  // namespace

// ChoiceDlg's answer is read as the button's index: 0 replaces, 1 skips, and any other value
// cancels. A merge is offered just when both sides are folders; mixed pairs get the replace
// question.
shellops::TConflictAnswer AskConflict(const shellops::TConflict& c) {
  AnsiString text;
  if (c.SourceIsDir && c.TargetIsDir)
    text = Utf8ToAnsi("Папка «") + Native(BaseNameOf(c.Target)) +
           Utf8ToAnsi("» уже есть в папке назначения.\n\nОбъединить папки? Файлы с одинаковыми именами будут "
                      "предложены к замене по одному.");
  else
    text = Utf8ToAnsi("Файл «") + Native(BaseNameOf(c.Target)) +
           Utf8ToAnsi("» уже есть в папке назначения.\n\nЗаменить его?");
  const int answer = ChoiceDlg(text, mtConfirmation,
                               {Utf8ToAnsi("Заменить"), Utf8ToAnsi("Пропустить"), Utf8ToAnsi("Отмена")}, 1, 2);
  return answer == 0 ? shellops::TConflictAnswer::Replace
         : answer == 1 ? shellops::TConflictAnswer::Skip
                       : shellops::TConflictAnswer::Cancel;
}

// Must run on the user-interface thread, as it creates windows and pumps messages while the worker
// is busy.
bool RunFileJob(HWND Owner, shellops::TOpKind Kind, const std::vector<std::string>& Sources,
                const std::string& TargetDir, bool NoUi, std::string* Error, bool CutFromClipboard) {
  (void)Owner;
  if (Error) Error->clear();
  Shared shared;
  shellops::TFileOperation op(Kind);
  op.OnConflict = [&](const shellops::TConflict& c) {
    if (NoUi) return shellops::TConflictAnswer::Skip;
    std::unique_lock<std::mutex> g(shared.lock);
    shared.question = c;
    // The old answer is dropped under the same lock that publishes the question, so a new question
    // cannot be paired with an earlier answer. The wait releases the lock meanwhile, which lets
    // the other thread answer.
    shared.answer.reset();
    shared.answered.wait(g, [&] { return shared.answer.has_value(); });
    return *shared.answer;
  };
  op.OnProgress = [&](std::uint64_t done, std::uint64_t total) {
    shared.done = done;
    shared.total = total;
    return true;
  };
  bool ok = false;
  std::string failure;
  std::thread worker([&] {
    // Nothing the job raises leaves the thread (which would end the
    // program): it ends as a failed job, told as its error.
    try {
      ok = op.Execute(Sources, TargetDir);
    } catch (const std::exception& e) {
      ok = false;
      failure = std::string("Операция прервана: ") + e.what();
    }
    shared.finished = true;
  });
  // The worker is always waited for, whatever happens here.
  ScopeGuard join([&] {
    op.Cancel();
    {
      std::lock_guard<std::mutex> g(shared.lock);
      // A worker waiting in OnConflict would not reach its end and join would block, so an open
      // question is answered with Cancel.
      if (shared.question && !shared.answer) shared.answer = shellops::TConflictAnswer::Cancel;
    }
    shared.answered.notify_all();
    worker.join();
  });

  std::unique_ptr<TProgressWindow> window;
  const auto start = std::chrono::steady_clock::now();
  // The comma belongs to the plural form alone: three sources going to docs read "Объектов: 3, в
  // папку «docs»", a single one reads "«a.txt» в папку «docs»".
  const AnsiString what =
      (Sources.size() == 1 ? Utf8ToAnsi("«") + Native(BaseNameOf(Sources[0])) + Utf8ToAnsi("»")
                           : Utf8ToAnsi("Объектов: ") + AnsiString(std::to_string(Sources.size())) + ",") +
      Utf8ToAnsi(" в папку «") + Native(BaseNameOf(TargetDir)) + Utf8ToAnsi("»");
  while (!shared.finished) {
    // The window comes once the job has taken half a second, also when
    // questions follow one another with no pause between them.
    if (!NoUi && !window && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500))
      window = std::make_unique<TProgressWindow>(Kind, what, [&op] { op.Cancel(); });
    if (window) window->Update(shared.done, shared.total);
    std::optional<shellops::TConflict> question;
    {
      std::lock_guard<std::mutex> g(shared.lock);
      // Copied out so that the box opens with the lock released; a question already answered is
      // not asked again.
      if (shared.question && !shared.answer) question = shared.question;
    }
    if (question) {
      const shellops::TConflictAnswer a = AskConflict(*question);
      {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.answer = a;
        shared.question.reset();
      }
      shared.answered.notify_all();
      continue;
    }
    // Runs the window's handlers, among them the one that cancels the job; without it the window
    // would not react during the copy.
    if (Application) Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The guard must be off before the normal join, since joining a thread twice throws.
  join.Dismiss();
  worker.join();
  window.reset();
  // Read after the join, so the worker's writes to ok and failure are complete. An exception's
  // text takes precedence over the operation's own.
  if (!ok && Error) *Error = failure.empty() ? op.ErrorText() : failure;
  if (ok && CutFromClipboard) OleSetClipboard(nullptr);  // the cut files are gone from where they were
  return ok;
}

// ---------------------------------------------------------------------------
// Properties

void ShowProperties(HWND Owner, const std::vector<TMenuItemTarget>& Items) {
  (void)Owner;
  if (Items.empty()) return;
  std::uint64_t bytes = 0;
  int files = 0, folders = 0;
  for (const TMenuItemTarget& t : Items) {
    struct stat st {};
    // lstat counts a symbolic link as a file of its own size, not its target's. Items that cannot
    // be read are left out, and folders add nothing to the byte total.
    if (::lstat(t.Path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) ++folders;
    else ++files, bytes += static_cast<std::uint64_t>(st.st_size);
  }
  struct Line {
    AnsiString label, value;
  };
  std::vector<Line> lines;
  auto ru = [](const char* s) { return Utf8ToAnsi(s); };
  const TMenuItemTarget& first = Items.front();
  // A slash at position 0 is kept, so "/etc" gives "/", while "/home/a.txt" gives "/home".
  const std::string dir = first.Path.substr(0, first.Path.rfind('/') == 0 ? 1 : first.Path.rfind('/'));
  if (Items.size() == 1) {
    struct stat st {};
    const bool have = ::lstat(first.Path.c_str(), &st) == 0;
    lines.push_back({ru("Имя:"), Native(BaseNameOf(first.Path))});
    lines.push_back({ru("Тип:"), shellns::MimeComment(first.Path, first.Folder)});
    lines.push_back({ru("Папка:"), Native(dir)});
    if (have && !S_ISDIR(st.st_mode))
      lines.push_back({ru("Размер:"), FormatFloat("#,##0", static_cast<double>(st.st_size)) + ru(" байт")});
    if (have) {
      lines.push_back({ru("Изменён:"), FormatDateTime("dd.mm.yyyy hh:nn:ss", LocalDateTime(st.st_mtim.tv_sec))});
      char mode[16];
      // The mask keeps the permission bits and the three special bits and drops the file type:
      // mode 0100644 is shown as 0644.
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
      lines.push_back({ru("Права:"), mode});
    }
  } else {
    lines.push_back({ru("Содержит:"), ru(("файлов: " + std::to_string(files) + ", папок: " + std::to_string(folders)).c_str())});
    lines.push_back({ru("Папка:"), Native(dir)});
    lines.push_back({ru("Размер файлов:"), FormatFloat("#,##0", static_cast<double>(bytes)) + ru(" байт")});
  }
  TForm form(nullptr);
  form.SetBorderStyle(bsDialog);
  form.SetCaption(ru("Свойства"));
  form.SetPosition(poScreenCenter);
  const int rowHeight = 22;
  form.SetClientWidth(380);
  // Six rows make 16 + 22 * 6 + 44 = 192 pixels; the button then starts at 152 and ends at 177.
  form.SetClientHeight(16 + rowHeight * static_cast<int>(lines.size()) + 44);
  int y = 12;
  for (const Line& l : lines) {
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(12, y, 110, 16);
    label->SetCaption(l.label);
    auto* value = new TLabel(&form);
    value->SetParent(&form);
    value->SetBounds(124, y, 244, 16);
    // Shows an & in a file name as it is instead of turning it into an underlined access key.
    value->SetShowAccelChar(false);
    value->SetCaption(l.value);
    y += rowHeight;
  }
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetBounds(293, y + 8, 75, 25);
  ok->SetCaption(ru("ОК"));
  ok->SetDefault(true);
  ok->SetCancel(true);
  ok->SetModalResult(mrOk);
  form.ShowModal();
}

}  // namespace shellmenu
