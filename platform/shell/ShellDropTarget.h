#pragma once
// Files dropped onto a folder: the effect a drop takes by the keys held and
// the folder's drop target, which copies, moves or links the dropped files
// into it through the shell's file jobs.

#include <string>
#include <vector>

#include "platform/gui/OleDragDrop.h"

namespace shellops {

// The effect of dropping `Sources` (native paths) into `TargetDir`: Ctrl
// copies, Shift moves, Ctrl+Shift or Alt links; with none of them a move
// on one file system and a copy across. A keyed effect the source does not
// allow is none; the unkeyed one falls back to copy, then move, then link
// among those allowed. Nothing goes into itself or its own subtree, and
// nothing without sources or target.
DWORD DropEffectFor(DWORD KeyState, DWORD Allowed, const std::vector<std::string>& Sources,
                    const std::string& TargetDir);

// The native paths of the files a data object carries (its CF_HDROP); empty
// when it carries none.
std::vector<std::string> DroppedPaths(IDataObject* Data);

// A drop target for the folder `TargetDir` (a new object with one
// reference). Boxes it shows (taken names, errors) belong to `Owner`.
IDropTarget* CreateFolderDropTarget(HWND Owner, const std::string& TargetDir);

}  // namespace shellops
