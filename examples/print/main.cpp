// Prints a text file: to a PDF file when one is named, else on the system's
// printer. PHP, HTML, CSS and JavaScript files are coloured by their
// extension.
//
//   print-example [--numbers] [--nowrap] [--colors] [--copies N]
//                 [--pages FIRST-LAST] [--select L1:C1-L2:C2] [--mode normal|line|column]
//                 [--tab N] [--font SIZE] FILE [OUT.pdf]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "editor/print/CodeEditPrint.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Printers.h"

namespace {

// Turns the command line into settings on a print component, loads the file and prints a range of
// its pages. The extension, compared in lower case, picks the highlighter; other extensions give
// null and so no highlighter. The arguments are read twice: WritesAFile counts names before any
// GUI object exists, so that the offscreen platform can still be chosen, and main then parses them
// in full. The exit code is 0 after printing, 1 when nothing was printed or an exception arrived,
// and 2 for wrong usage.
TCodeCustomHighlighter* HighlighterFor(const AnsiString& fileName, TComponent* owner) {
  AnsiString ext = LowerCase(ExtractFileExt(fileName));
  if (ext == ".php" || ext == ".inc" || ext == ".phtml") return new TPHPHighlighter(owner);
  if (ext == ".htm" || ext == ".html") return new THTMLHighlighter(owner);
  if (ext == ".css") return new TCssHighlighter(owner);
  if (ext == ".js") return new TJScriptHighlighter(owner);
  return nullptr;
}

int Usage() {
  std::fprintf(stderr,
               "usage: print-example [--numbers] [--nowrap] [--colors] [--copies N] [--pages A-B]\n"
               "                     [--select L1:C1-L2:C2] [--mode normal|line|column] [--tab N]\n"
               "                     [--font SIZE] FILE [OUT.pdf]\n");
  return 2;
}

// The file to write when the command line names one: the second name that
// is not an option or an option's value.
bool WritesAFile(int argc, char** argv) {
  int names = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Steps over the option's value so that it is not counted as a name: "--copies 2 a.txt b.pdf"
    // has two names, not three. An option that takes a value must be listed here as well as in
    // main.
    if (a == "--copies" || a == "--tab" || a == "--font" || a == "--pages" || a == "--select" || a == "--mode")
      ++i;
    else if (a.rfind("--", 0) != 0)
      ++names;
  }
  return names >= 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Writing a PDF needs no display: without one, print offscreen.
  if (WritesAFile(argc, argv) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
      !std::getenv("QT_QPA_PLATFORM"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  try {
    // Owns the print component and the highlighter, so both are freed when the try block is left,
    // by return or by exception.
    TComponent owner(nullptr);
    auto* print = new TCodeEditPrint(&owner);
    int first = 1, last = -1, fontSize = 10;
    bool select = false;
    TBufferCoord b, e;
    TCodeSelectionMode mode = TCodeSelectionMode::smNormal;
    AnsiString file, out;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      // Advances i, so the loop does not meet the value again as a file name. A missing value
      // comes back as an empty string, which atoi turns into 0 and the sscanf checks reject.
      auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
      if (a == "--numbers") print->SetLineNumbers(true);
      else if (a == "--nowrap") print->SetWrap(false);
      else if (a == "--colors") print->SetColors(true);
      else if (a == "--copies") print->SetCopies(std::atoi(next().c_str()));
      else if (a == "--tab") print->SetTabWidth(std::atoi(next().c_str()));
      else if (a == "--font") fontSize = std::atoi(next().c_str());
      else if (a == "--pages") {
        std::string r = next();
        // One number is enough: "3-5" sets both ends, while "3" sets first and leaves last at -1.
        if (std::sscanf(r.c_str(), "%d-%d", &first, &last) < 1) return Usage();
      } else if (a == "--select") {
        std::string r = next();
        if (std::sscanf(r.c_str(), "%d:%d-%d:%d", &b.Line, &b.Char, &e.Line, &e.Char) != 4) return Usage();
        select = true;
      } else if (a == "--mode") {
        std::string m = next();
        // A word other than "line" or "column" selects the normal mode without an error.
        mode = m == "line" ? TCodeSelectionMode::smLine
               : m == "column" ? TCodeSelectionMode::smColumn
                               : TCodeSelectionMode::smNormal;
      } else if (file.empty()) file = FromNativePath(a);
      else if (out.empty()) out = FromNativePath(a);
      else return Usage();
    }
    if (file.empty()) return Usage();

    TStringList lines;
    lines.LoadFromFile(file);
    TFont font;
    font.SetName("Courier New");
    font.SetSize(fontSize);
    font.SetColor(clBlack);
    print->SetFont(&font);
    print->SetHighlighter(HighlighterFor(file, &owner));
    print->SetLines(&lines);
    print->SetTitle(ExtractFileName(file));
    if (select) {
      print->SetSelection(true, b, e, mode);
      print->SetSelectedOnly(true);
    }
    print->Header()->Add("$TITLE$", nullptr, taLeftJustify, 1);
    print->Header()->Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
    print->Footer()->Add("$DATETIME$", nullptr, taCenter, 1);
    // Must come before PrintRange, which starts the job.
    if (!out.empty()) Printer()->SetOutputFileName(ExpandFileName(out));
    if (!print->PrintRange(first, last)) {
      std::fprintf(stderr, "print-example: nothing was printed\n");
      return 1;
    }
    std::printf("%d page(s) printed%s%s\n", print->PageCount(), out.empty() ? "" : " to ",
                ToNativePath(out).c_str());
    // SetPrinter hands back the printer object in use so far, and the caller has to free it.
    delete SetPrinter(nullptr);
    return 0;
  } catch (const Exception& ex) {
    std::fprintf(stderr, "print-example: %s\n", ex.Message().c_str());
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "print-example: %s\n", ex.what());
  }
  return 1;
}
