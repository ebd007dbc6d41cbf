/*
 * Gives the printing tests a printer of their own, temporary folders and ways to read back what
 * was printed. The fixture swaps in a new TPrinter before a test and restores the earlier one
 * afterwards; in between, the test picks image or PDF output. PDF results are read by running
 * command-line tools through one shell helper and searching their output with regular expressions,
 * image results by comparing pixels with white.
 */
#include "tests/editor_print/PrintTestSupport.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/wait.h>

#include "platform/gui/Canvas.h"

namespace printtest {

ScratchDir::ScratchDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "vellumar-print-XXXXXX").string();
  // mkdtemp overwrites the trailing X characters in place, so it needs the string's own writable
  // buffer.
  char* made = mkdtemp(templ.data());
  path_ = made ? made : templ;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The overload with an error code reports failure without throwing, which matters inside a
  // destructor.
  std::filesystem::remove_all(path_, ec);
}

void PrinterFixture::SetUp() {
  printer = new TPrinter;
  previous_ = SetPrinter(printer);
}

void PrinterFixture::TearDown() {
  // Restore first, delete second, so the application's printer never points at a freed object.
  SetPrinter(previous_);
  delete printer;
}

void PrinterFixture::UseImages(int dpi) {
  printer->SetOutputToImages(true);
  printer->SetResolution(dpi);
}

void PrinterFixture::UsePdf(const std::string& file, int dpi) {
  printer->SetOutputToImages(false);
  printer->SetOutputFileName(file);
  printer->SetResolution(dpi);
}

std::string RunCommand(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  // pclose answers a wait status, not the exit code itself; a command ended by a signal has no
  // exit code and gives -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

bool HavePopplerTools() {
  int st = 0;
  // Joined by &&, so one missing tool is enough for a nonzero status.
  RunCommand("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1", &st);
  return st == 0;
}

int PdfPageCount(const std::string& file) {
  std::string info = RunCommand("pdfinfo '" + file + "' 2>/dev/null");
  std::smatch m;
  // Without a "Pages:" line, as when pdfinfo fails and prints nothing, the answer is -1.
  if (std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)"))) return std::stoi(m[1]);
  return -1;
}

std::string PdfPageText(const std::string& file, int page) {
  std::string p = std::to_string(page);
  return RunCommand("pdftotext -q -layout -f " + p + " -l " + p + " '" + file + "' -");
}

std::vector<PdfWord> PdfWords(const std::string& file, int page) {
  std::string p = std::to_string(page);
  std::string html = RunCommand("pdftotext -q -bbox -f " + p + " -l " + p + " '" + file + "' -");
  std::vector<PdfWord> words;
  static const std::regex re(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it) {
    PdfWord w;
    w.xMin = std::stod((*it)[1]);
    w.yMin = std::stod((*it)[2]);
    w.xMax = std::stod((*it)[3]);
    w.yMax = std::stod((*it)[4]);
    w.text = (*it)[5];
    // The few entities pdftotext writes.
    for (auto [from, to] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
      size_t pos;
      while ((pos = w.text.find(from)) != std::string::npos) w.text.replace(pos, std::strlen(from), to);
    }
    words.push_back(w);
  }
  return words;
}

int InkCount(TBitmap* page, const TRect& r) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if ((page->Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF) ++n;
  return n;
}

TRect InkBox(TBitmap* page, const TRect& r) {
  // Starts inside out, so the first inked pixel sets all four sides: a lone pixel at (12, 7) gives
  // 12, 7, 13, 8, with right and bottom exclusive.
  TRect box{r.Right, r.Bottom, r.Left, r.Top};
  bool any = false;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if ((page->Canvas()->Pixels(x, y) & 0xFFFFFF) != 0xFFFFFF) {
        any = true;
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
  return any ? box : TRect{0, 0, 0, 0};
}

}  // namespace printtest
