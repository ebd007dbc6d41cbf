/*
 * Copies the environment strings once and hands out a null-terminated pointer array over the copy.
 */
#include "platform/core/StartEnvironment.h"

#include <string>
#include <vector>

extern char** environ;

namespace {

struct Kept {
  std::vector<std::string> entries;
  std::vector<char*> pointers;
  bool kept = false;
};

Kept& TheKept() {
  static Kept k;
  return k;
}

}  // namespace

void KeepStartEnvironment() {
  Kept& k = TheKept();
  if (k.kept) return;
  k.kept = true;
  for (char** e = environ; e && *e; ++e) k.entries.emplace_back(*e);
  // Pointers are taken after the last entry is added, because a growing vector moves its strings.
  for (std::string& s : k.entries) k.pointers.push_back(s.data());
  k.pointers.push_back(nullptr);
}

char** StartEnvironment() {
  Kept& k = TheKept();
  return k.kept ? k.pointers.data() : environ;
}
