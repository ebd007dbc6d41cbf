#pragma once
// The language scanners as the tests see them: one description per language
// (its fixture folder, its token kinds, its ranges, and what random texts of
// it are made of), in the form the shared scan helpers take.

#include <string>
#include <vector>

#include "tests/highlighters/ScanHelpers.h"

namespace scan_test {

// PHP, HTML, CSS, JavaScript, VBScript, XML, INI, Perl, C++ and Pascal.
const std::vector<TLanguage>& Languages();
const TLanguage& Language(const std::string& name);

}  // namespace scan_test
