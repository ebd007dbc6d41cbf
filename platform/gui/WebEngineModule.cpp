// The full web engine's module: looked for and loaded with the first page a
// browser pane shows (a start that shows none never maps the engine's
// libraries), and what the program sets up for it before the window system
// starts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/StartEnvironment.h"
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
QString WebModuleNotice(const QString& why, const char* lead = "The web engine could not be loaded") {
  return QStringLiteral("%1, so this page is shown without its scripts and most of its styles: %2")
      .arg(QLatin1String(lead), why);
}

// A port on the loopback interface held bound and never listened on for
// the program's life: every connection to it is refused, and no other
// program can take it over. Where none can be held, the reason.
class ClosedPort {
public:
  ClosedPort() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (socket_ < 0) {
      error_ = errno;
      return;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      error_ = errno;
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~ClosedPort() {
    if (socket_ >= 0) ::close(socket_);
  }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  // The port, 0 where none is held.
  int Port() const { return port_; }
  QString Why() const {
    return QStringLiteral("no loopback port could be held for its closed proxy (%1)")
        .arg(QString::fromLocal8Bit(std::strerror(error_)));
  }

private:
  int socket_;
  int port_ = 0;
  int error_ = 0;
};

}  // namespace

// Peer connections are the one way out the engine takes past every request
// it shows us (a frame a page makes itself starts as a blank document with
// them, before any script of ours runs in it). They send nothing over UDP
// but through a proxy, and the engine's proxy for everything it would send
// out, loopback addresses too, is a closed port: what is left to them, TCP
// through the proxy, ends there. The engine reads its flags from the
// environment when it starts (with the first page), so they are set here,
// at the program's start, before any thread runs that could read the
// environment meanwhile.
QString SettleWebEngine() {
  static const QString settled = [] {
    // As root the engine's sandbox cannot run, and it would refuse to start.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    // The engine sets this one for the graphics driver as it starts; set
    // now, the variable is there already and the engine's setting it again
    // adds nothing to the environment while other threads read it.
    ::setenv("force_s3tc_enable", "true", 0);
    static const ClosedPort closed;
    if (!closed.Port()) return closed.Why();
    // Pages draw in software unless the user asks otherwise: a preview pane
    // needs no graphics hardware, and virtual displays have none.
    const char* asked = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    std::string flags = asked ? asked : "--disable-gpu";
    flags += " --force-webrtc-ip-handling-policy=disable_non_proxied_udp --proxy-server=127.0.0.1:" +
             std::to_string(closed.Port()) + " --proxy-bypass-list=<-loopback>";
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    return QString();
  }();
  return settled;
}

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
    // No page reaches the engine without its way out closed (settled here
    // by a program that did not at its start).
    const QString unsettled = SettleWebEngine();
    if (!unsettled.isEmpty()) {
      if (why) *why = unsettled;
      return MakeTextView(WebModuleNotice(unsettled, "The web engine was not started"));
    }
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
  // What the program sets for the engine stays its own: the programs it
  // starts get the environment it was started with.
  KeepStartEnvironment();
  // Settled now, before any thread; where no port can be held for the
  // closed proxy the panes' views say so (WebModuleFactory).
  layer::SettleWebEngine();
  // Where the module may be is worked out with the first page asked for, not
  // here at the start (it reads the file system).
  layer::SetWebViewFactory([](QString* why) {
    static const layer::WebViewFactory factory = layer::WebModuleFactory(layer::WebModulePlaces());
    return factory(why);
  });
}
