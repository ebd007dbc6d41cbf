// Finding windows by class name and title.

#include "platform/core/SysUtils.h"
#include "platform/gui/InstanceLink.h"
#include "platform/gui/Windows.h"
#include "platform/gui/detail/Layer.h"

namespace {

// A null name matches every window; names compare without regard to case.
bool Matches(HWND h, const char* className, const char* windowName) {
  if (h->messageOnly || h->destroying) return false;
  if (className && *className && !AnsiSameText(h->className, className)) return false;
  if (windowName && !AnsiSameText(h->text, windowName)) return false;
  return true;
}

}  // namespace

HWND FindWindow(const char* className, const char* windowName) {
  return FindWindowEx(nullptr, nullptr, className, windowName);
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* windowName) {
  // The children of a window of another process of ours (InstanceLink.h).
  if (IsLinkedWindow(parent)) return FindLinkedWindowEx(parent, childAfter, className, windowName);
  if (parent && (parent == GetDesktopWindow())) parent = nullptr;
  if (parent && !layer::Valid(parent)) return nullptr;
  if (childAfter && (!layer::Valid(childAfter) || GetAncestor(childAfter, GA_PARENT) != parent)) return nullptr;
  // A copy: a window the walk meets may not change the list under it.
  std::vector<HWND> list = parent ? parent->children : layer::TopLevels_();
  bool started = childAfter == nullptr;
  for (HWND h : list) {
    if (!started) {
      started = h == childAfter;
      continue;
    }
    if (layer::Valid(h) && Matches(h, className, windowName)) return h;
  }
  // None here: the top-level windows of the process this one is linked to.
  if (!parent && !childAfter) return FindLinkedWindow(className, windowName);
  return nullptr;
}
