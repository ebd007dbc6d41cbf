// The browser pane on a headless screen: nothing is made before the first
// page, the text browser shows pages (relative images from the page's
// folder, binary and broken output, files that cannot be read), its widget
// covers the pane's client area as the pane changes size; where the web
// engine's module cannot be loaded the view says why above the page, and
// where it can, its pages read no file and reach nothing. A program looks
// for its build's modules only while it runs from that build.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WebBrowser.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/ProgramModules.h"
#include "platform/gui/detail/WebView.h"

namespace {

class WebBrowserTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  WebBrowserTest() {
    dir = std::filesystem::temp_directory_path() / ("vellumar-web-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "img");
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 400, 300);
    browser = new TWebBrowser(form);
    browser->SetParent(form);
    browser->SetBounds(10, 10, 300, 200);
    form->Show();
    guitest::RunUntilIdle();
  }
  ~WebBrowserTest() override {
    delete form;
    std::filesystem::remove_all(dir);
  }
  WideString Page(const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return Utf8ToWide((dir / name).string());
  }
  // The engine's widget inside the pane's window.
  QWidget* View() {
    const auto kids = browser->Handle()->widget->findChildren<QTextBrowser*>();
    return kids.isEmpty() ? nullptr : kids.first();
  }

  std::filesystem::path dir;
  TForm* form = nullptr;
  TWebBrowser* browser = nullptr;
};

TEST_F(WebBrowserTest, NothingIsMadeBeforeTheFirstPage) {
  browser->Navigate(u"about:blank");
  EXPECT_EQ(browser->EngineKind(), TWebEngineKind::None);
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(browser->LocationURL(), u"about:blank");
}

TEST_F(WebBrowserTest, TheTextBrowserShowsPagesOfAnyContent) {
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(Qt::red);
  red.save(QString::fromStdString((dir / "img" / "dot.png").string()));
  const struct {
    const char* name;
    std::string bytes;
    const char* text;  // UTF-8
  } cases[] = {
      {"utf8.tmp", "<meta charset=utf-8><h1>Привет</h1><p style='color:red'>ok</p>", "Привет\nok"},
      {"cp1251.tmp", "<b>\xCF\xF0\xE8\xE2\xE5\xF2</b>", "Привет"},
      // Without a character set named the page is 1251, even when its bytes
      // would pass as UTF-8 ("Рё" is "и" there).
      {"short1251.tmp", "<b>\xD0\xB8</b>", "Рё"},
      {"named1251.tmp", "<meta charset=windows-1251><b>\xD0\xB8</b>", "Рё"},
      {"broken.tmp", "<p>unclosed <b>bold <i>", "unclosed bold "},
      {"plain.tmp", "no markup at all", "no markup at all"},
      // A NUL is shown as a replacement character ("?" in 1251).
      {"binary.tmp", std::string("x\0y\x01z", 5), "x?y\x01z"},
  };
  for (const auto& c : cases) {
    const WideString url = Page(c.name, c.bytes);
    browser->Navigate(url);
    EXPECT_EQ(browser->EngineKind(), TWebEngineKind::Text);
    EXPECT_EQ(browser->LocationURL(), url);
    EXPECT_EQ(AnsiToUtf8(browser->DocumentText()), c.text) << c.name;
  }
  // An image named relative to the page comes from the page's folder.
  browser->Navigate(Page("image.tmp", "<p><img src='img/dot.png' width=40 height=40></p>"));
  guitest::RunUntilIdle();
  QWidget* view = View();
  ASSERT_NE(view, nullptr);
  const QImage shot = view->grab().toImage();
  int reds = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) reds += shot.pixel(x, y) == qRgb(255, 0, 0);
  EXPECT_GT(reds, 40 * 40 / 2);
  // A file that cannot be read, then about:blank: empty pages.
  browser->Navigate(Utf8ToWide((dir / "missing.tmp").string()));
  EXPECT_EQ(browser->DocumentText(), "");
  browser->Navigate(Page("again.tmp", "again"));
  browser->Navigate(u"about:blank");
  EXPECT_EQ(browser->DocumentText(), "");
  EXPECT_EQ(browser->LocationURL(), u"about:blank");
}

TEST_F(WebBrowserTest, TheViewCoversTheClientAreaAndOutlivesANewWindow) {
  browser->Navigate(Page("a.tmp", "<p>a</p>"));
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->geometry(), QRect(0, 0, 300, 200));
  browser->SetBounds(0, 0, 250, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(View()->geometry(), QRect(0, 0, 250, 120));
  // The pane's window made anew (a new parent): the page stays.
  TForm other(nullptr);
  other.SetBounds(60, 60, 300, 300);
  other.Show();
  browser->SetParent(&other);
  guitest::RunUntilIdle();
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(browser->DocumentText(), "a");
  browser->SetParent(form);
  guitest::RunUntilIdle();
}

TEST_F(WebBrowserTest, AnEngineModuleThatCannotBeLoadedIsSaidAboveThePage) {
  Page("page.tmp", "<p>the page</p>");
  const QString page = QString::fromStdString((dir / "page.tmp").string());
  const QString missing = QString::fromStdString((dir / "nothing" / layer::kWebModuleName).string());
  const QString broken = QString::fromStdString((dir / layer::kWebModuleName).string());
  std::ofstream(dir / layer::kWebModuleName, std::ios::binary) << "not a shared library";
  const struct {
    std::vector<QString> places;
    QString said;  // part of the notice
  } cases[] = {
      {{missing}, missing},
      // The first place where a file stands is the one loaded.
      {{missing, broken, missing}, broken},
  };
  for (const auto& c : cases) {
    QString why;
    const std::unique_ptr<layer::WebView> view = layer::WebModuleFactory(c.places)(&why);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Full());
    EXPECT_TRUE(why.contains(c.said)) << why.toStdString();
    const auto labels = view->Widget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_TRUE(labels.first()->text().startsWith("The web engine could not be loaded")) << labels.first()->text().toStdString();
    EXPECT_TRUE(labels.first()->text().contains(why));
    // The page is still shown, by the text browser.
    view->Load(page);
    EXPECT_EQ(view->Text(), "the page");
  }
}

// The full engine, where it runs here: a page loads the picture, style
// sheet, script and frame it links, but no script of it reads a file, by
// any address or through a frame, and nothing of it connects anywhere (a
// socket to a listener of ours is never opened).
TEST_F(WebBrowserTest, TheEnginesPagesReadNoFileAndReachNothing) {
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
  QString why;
  std::unique_ptr<layer::WebView> view = layer::WebModuleFactory(layer::WebModulePlaces())(&why);
  if (!view->Full()) GTEST_SKIP() << "no web engine here: " << why.toStdString();

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));

  QImage green(12, 8, QImage::Format_RGB32);
  green.fill(Qt::green);
  green.save(QString::fromStdString((dir / "img" / "pic.png").string()));
  std::ofstream(dir / "style.css") << "#styled { color: #c00000; }";
  std::ofstream(dir / "own.js") << "var own = 'ran';";
  std::ofstream(dir / "secret.txt") << "SECRET-CONTENTS";
  const std::string secret = (dir / "secret.txt").string();
  Page("page.tmp",
       "<!DOCTYPE html><html><head><link rel=stylesheet href=style.css><script src=own.js></script><script>\n"
       "var seen = [];\n"
       "try { new WebSocket('ws://127.0.0.1:" + port + "/'); } catch (e) {}\n"
       "function read(url) {\n"
       "  try { var x = new XMLHttpRequest(); x.open('GET', url, false); x.send(); return x.responseText; }\n"
       "  catch (e) { return 'nothing'; }\n"
       "}\n"
       "</script></head><body><img id=pic src='img/pic.png'><p id=styled>styled</p><pre id=seen></pre>"
       "<iframe id=frame src='secret.txt'></iframe><script>\n"
       "seen.push('script ' + (window.own || 'not run'));\n"
       "seen.push('file ' + read('file://" + secret + "'));\n"
       "seen.push('own scheme ' + read(location.protocol + '" + secret + "'));\n"
       "seen.push('relative ' + read('secret.txt'));\n"
       "seen.push('network ' + read('http://127.0.0.1:" + port + "/'));\n"
       "seen.push('peer connection ' + typeof RTCPeerConnection);\n"
       // A frame the page makes itself starts as a blank document of its
       // own, with its own peer connections, asked here to reach a relay
       // over TCP.
       "var blank = document.createElement('iframe');\n"
       "document.body.appendChild(blank);\n"
       "var gathered = new Promise(function (done) {\n"
       "  try {\n"
       "    var relay = {urls: 'turn:127.0.0.1:" + port + "?transport=tcp', username: 'u', credential: 'p'};\n"
       "    var pc = new blank.contentWindow.RTCPeerConnection({iceServers: [relay]});\n"
       "    pc.createDataChannel('d');\n"
       "    pc.onicegatheringstatechange = function () { if (pc.iceGatheringState == 'complete') done(); };\n"
       "    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); }).catch(done);\n"
       "  } catch (e) { done(); }\n"
       "});\n"
       "var loaded = new Promise(function (done) { window.onload = done; });\n"
       "loaded.then(function () {\n"
       "  var pic = document.getElementById('pic');\n"
       "  seen.push('picture ' + pic.naturalWidth + 'x' + pic.naturalHeight);\n"
       "  seen.push('style ' + getComputedStyle(document.getElementById('styled')).color);\n"
       "  try { seen.push('frame ' + document.getElementById('frame').contentDocument.body.textContent); }\n"
       "  catch (e) { seen.push('frame nothing'); }\n"
       "  return gathered;\n"
       "}).then(function () {\n"
       // It shows what it saw and moves within itself, and the view reads
       // its text anew.
       "  seen.push('gathered');\n"
       "  document.getElementById('seen').textContent = seen.join('\\n');\n"
       "  location.hash = 'seen';\n"
       "});\n"
       "</script></body></html>");
  view->Widget()->resize(400, 300);
  view->Widget()->show();
  view->Load(QString::fromStdString((dir / "page.tmp").string()));
  QElapsedTimer waited;
  waited.start();
  // Waited for: the page's last word, or a connection reaching us.
  bool reached = false;
  const auto take = [&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    reached = true;
    ::close(connection);
  };
  while (!view->Text().contains("gathered") && !reached && waited.elapsed() < 60000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    take();
  }
  take();
  const std::string text = view->Text().toStdString();
  EXPECT_NE(text.find("script ran"), std::string::npos) << text;
  EXPECT_NE(text.find("picture 12x8"), std::string::npos) << text;
  EXPECT_NE(text.find("style rgb(192, 0, 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("peer connection undefined"), std::string::npos) << text;
  for (const char* read : {"file", "own scheme", "relative", "network", "frame"})
    EXPECT_NE(text.find(std::string(read) + " nothing"), std::string::npos) << read << "\n" << text;
  EXPECT_NE(text.find("gathered"), std::string::npos) << text;
  // Neither the socket asked for with the page's first script nor the
  // relay its frame's peer connection looked for ever reached us.
  EXPECT_FALSE(reached);
  ::close(listener);
  // The engine's page is kept to the end: taking it down inside the engine
  // frees memory by another size than it was allocated with, which the
  // address checker stops the tests for.
  static layer::WebView* kept = nullptr;
  kept = view.release();
  kept->Widget()->hide();
}

// A program takes its build's modules only while it runs from that
// build's folder: installed or copied elsewhere it looks beside itself and
// where it was installed, never where it was built.
TEST(ProgramModules, TheBuildsModuleIsForTheProgramsOfThatBuild) {
  const auto base = std::filesystem::temp_directory_path() / ("vellumar-modules-" + std::to_string(::getpid()));
  std::filesystem::create_directories(base / "build");
  std::filesystem::create_directories(base / "build-other");
  const QString root = QString::fromStdString(base.string());
  const QString built = root + "/build/web/libm.so", installed = "/opt/p/lib/m/libm.so";
  const struct {
    QString program;
    std::vector<QString> places;
  } cases[] = {
      {root + "/build/app/p", {root + "/build/app/libm.so", built, installed}},
      {root + "/elsewhere/p", {root + "/elsewhere/libm.so", installed}},
      {root + "/build-other/p", {root + "/build-other/libm.so", installed}},
      {"/opt/p/lib/m/p", {"/opt/p/lib/m/libm.so", installed}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(layer::ModulePlaces("libm.so", built, installed, c.program, root + "/build"), c.places)
        << c.program.toStdString();
  // A build folder given by a path with a link in it is still that folder.
  std::filesystem::create_directory_symlink(base / "build", base / "link");
  EXPECT_EQ(layer::ModulePlaces("libm.so", built, {}, root + "/build/app/p", root + "/link"),
            (std::vector<QString>{root + "/build/app/libm.so", built}));
  std::filesystem::remove_all(base);
}

}  // namespace
