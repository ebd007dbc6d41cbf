#include "platform/gui/WideCompare.h"

#include <QCollator>
#include <QLocale>
#include <QStringView>

namespace {

// One collator per case rule, made again when the user's locale changes.
const QCollator& Collator(bool ignoreCase) {
  thread_local QLocale locale;
  thread_local QCollator sensitive, insensitive;
  thread_local bool made = false;
  const QLocale now;
  if (!made || now != locale) {
    locale = now;
    sensitive = QCollator(now);
    sensitive.setCaseSensitivity(Qt::CaseSensitive);
    insensitive = QCollator(now);
    insensitive.setCaseSensitivity(Qt::CaseInsensitive);
    made = true;
  }
  return ignoreCase ? insensitive : sensitive;
}

int Compare(const WideString& a, const WideString& b, bool ignoreCase) {
  const QStringView va(a.data(), static_cast<qsizetype>(a.size()));
  const QStringView vb(b.data(), static_cast<qsizetype>(b.size()));
  int r = Collator(ignoreCase).compare(va, vb);
  // Texts the collation cannot tell apart but that differ (in case when
  // case counts, or in characters the collation ignores) still differ.
  if (r == 0 && a != b) {
    const QString fa = ignoreCase ? va.toString().toCaseFolded() : va.toString();
    const QString fb = ignoreCase ? vb.toString().toCaseFolded() : vb.toString();
    r = fa.compare(fb);
  }
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

int WideCompareText(const WideString& A, const WideString& B) { return Compare(A, B, true); }
int WideCompareStr(const WideString& A, const WideString& B) { return Compare(A, B, false); }
