#pragma once
// Test descriptions of the VBScript, XML, INI, Perl, C++ and Pascal
// scanners, in the form the shared scan helpers take.

#include <set>
#include <string>
#include <vector>

#include "tests/highlighters/ScanHelpers.h"

namespace scan_test {

struct TLanguage2 {
  TLanguage Lang;
  // Token kinds no input produces (besides the end-of-line kind).
  std::set<int> NeverProduced;
  // Every range the scanner can be in after a token.
  std::set<int> Ranges;
  // Characters that matter to the language, for random texts.
  std::string Alphabet;
  // Constructs a line may leave open.
  std::vector<std::string> Openers;
};

const std::vector<TLanguage2>& Languages2();
const TLanguage& Language2(const std::string& name);

}  // namespace scan_test
