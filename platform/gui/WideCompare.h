#pragma once
// Comparison of UTF-16 text by the rules of the user's locale, as the
// desktop sorts and matches names.

#include "platform/core/Types.h"

// Negative, zero or positive as A sorts before, with or after B in the
// user's locale, letter case not counting ("abc" equals "ABC", and
// Cyrillic letters match their capitals too).
int WideCompareText(const WideString& A, const WideString& B);
// The same with letter case counting.
int WideCompareStr(const WideString& A, const WideString& B);
