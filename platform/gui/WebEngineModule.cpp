// The full web engine's module: looked for and loaded with the first page a
// browser pane shows (a start that shows none never maps the engine's
// libraries), and what the program sets up for it before the window system
// starts.

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/gui/WebBrowser.h"
#include "platform/gui/detail/ProgramModules.h"
#include "platform/gui/detail/WebView.h"

// Qt's context that every other one shares its resources with: made at the
// application's start when asked for beforehand (a graphics driver loaded
// for nothing when no page ever shows), so made here before the engine
// loads, as the engine itself makes it when it starts before the
// application.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace layer {

namespace {

// The engine draws with its pages' widgets in a context shared with the
// application's windows.
void ShareDrawingContexts() {
  if (QOpenGLContext::globalShareContext() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  static QOpenGLContext* shared = nullptr;
  shared = new QOpenGLContext;
  shared->create();
  qt_gl_set_global_share_context(shared);
  qAddPostRoutine([] {
    qt_gl_set_global_share_context(nullptr);
    delete shared;
    shared = nullptr;
  });
}

// The notice above a page shown without the engine.
QString WebModuleNotice(const QString& why) {
  return QStringLiteral("The web engine could not be loaded, so this page is shown without its scripts and most "
                        "of its styles: %1")
      .arg(why);
}

}  // namespace

// Where the build made the module and where it is installed (the build
// tells; a program built otherwise looks beside itself alone).
#ifndef VELLUMAR_WEB_MODULE_BUILT
#define VELLUMAR_WEB_MODULE_BUILT ""
#define VELLUMAR_WEB_MODULE_INSTALLED ""
#endif

std::vector<QString> WebModulePlaces() {
  return ModulePlaces(QLatin1String(kWebModuleName), QStringLiteral(VELLUMAR_WEB_MODULE_BUILT),
                      QStringLiteral(VELLUMAR_WEB_MODULE_INSTALLED));
}

WebViewFactory WebModuleFactory(std::vector<QString> places) {
  // Loaded once, with the first view asked for.
  auto loaded = std::make_shared<std::optional<LoadedModule>>();
  return [places = std::move(places), loaded](QString* why) -> std::unique_ptr<WebView> {
    if (!*loaded) *loaded = LoadModule(QLatin1String(kWebModuleName), kWebModuleEntry, places, ShareDrawingContexts);
    const LoadedModule& m = **loaded;
    QString reason = m.why;
    if (m.entry) {
      const WebModuleHost host{kWebModuleVersion, &PageText};
      if (WebView* view = reinterpret_cast<WebModuleEntry>(m.entry)(&host)) return std::unique_ptr<WebView>(view);
      reason = QStringLiteral("%1 belongs to another build of the program").arg(QLatin1String(kWebModuleName));
    }
    if (why) *why = reason;
    return MakeTextView(WebModuleNotice(reason));
  };
}

}  // namespace layer

void UseWebEngine() {
  // As root the engine's sandbox cannot run, and it would refuse to start.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // Pages draw in software unless the user asks otherwise: a preview pane
  // needs no graphics hardware, and virtual displays have none.
  const char* asked = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!asked) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  // Where the module may be is worked out with the first page asked for, not
  // here at the start (it reads the file system).
  layer::SetWebViewFactory([](QString* why) {
    static const layer::WebViewFactory factory = layer::WebModuleFactory(layer::WebModulePlaces());
    return factory(why);
  });
}
