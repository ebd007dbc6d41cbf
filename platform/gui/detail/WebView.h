#pragma once
// Private to platform/gui and platform/gui/web: the engines behind the
// web-browser pane.

#include <QByteArray>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace layer {

class WebView {
public:
  virtual ~WebView() = default;
  // The widget showing the pages; the pane puts it over its client area.
  virtual QWidget* Widget() = 0;
  // Shows a local file as HTML (relative names from its folder); an empty
  // path shows an empty page.
  void Load(const QString& path) { LoadAs(path, path); }
  // Shows the HTML of the file `contents` as the page at `path`: its
  // address, and the folder its relative names resolve in, are those of
  // `path`, which need not exist. Only that one page is read from
  // `contents`; every other file is the one its name names.
  virtual void LoadAs(const QString& path, const QString& contents) = 0;
  // The page's text without markup, as far as it is known now.
  virtual QString Text() const = 0;
  virtual bool Full() const = 0;
};

// Makes the full engine's view, or null (with the reason in *why) when the
// engine cannot run here.
using WebViewFactory = std::function<std::unique_ptr<WebView>(QString* why)>;
void SetWebViewFactory(WebViewFactory factory);
// The factory the panes make their views with (empty before one is set).
const WebViewFactory& WebViewFactoryInUse();

// Sets what the engine reads from the environment when it starts (its
// flags: software drawing unless the user asks otherwise, its way out
// closed through a proxy at a loopback port held for the program's life;
// its sandbox off as root). Done once, at the program's start before any
// thread (UseWebEngine); later calls answer as the first. Answers why the
// engine must not start (no port could be held), else empty.
QString SettleWebEngine();

// The bytes of an output file as the text of a page: in the character set
// the page names (or UTF-8 after its byte order mark), else, and where the
// bytes do not read in the named one, Windows-1251; NUL bytes (binary
// output) become U+FFFD.
QString PageText(const QByteArray& bytes);

// The text browser's view; a notice, when given, stands above the page
// (why the full engine is not there).
std::unique_ptr<WebView> MakeTextView(const QString& notice = {});

// The full engine lives in a module of its own (kWebModuleName), loaded
// with the first page shown, so that a program that shows none never maps
// the engine's libraries. The module exports kWebModuleEntry, a
// WebModuleEntry: it makes a view, or answers null when it was built for
// another version of this interface.
constexpr char kWebModuleName[] = "libvellumar-web.so";
constexpr char kWebModuleEntry[] = "vellumar_web_view";
constexpr int kWebModuleVersion = 2;
// What the module takes from the program.
struct WebModuleHost {
  int version;
  QString (*pageText)(const QByteArray& bytes);
};
extern "C" {
using WebModuleEntry = WebView* (*)(const WebModuleHost* host);
}

// Where the module is looked for, in order: beside the program, in the
// build tree it was built in (by a program that runs from there), in the
// folder it is installed to.
std::vector<QString> WebModulePlaces();
// A factory of views of the module found first at `places`; where none
// loads, each view is the text browser's with a notice saying why.
WebViewFactory WebModuleFactory(std::vector<QString> places);

}  // namespace layer
