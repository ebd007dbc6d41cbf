#pragma once
// Files on the desktop clipboard: a copy or a cut of native paths, offered
// as a file list (text/uri-list) with the marks the desktop's file managers
// read (x-special/gnome-copied-files, application/x-kde-cutselection), and
// pasting them into a folder.

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/ShellFileOps.h"

namespace shellops {

bool SetFileClipboard(const std::vector<std::string>& NativePaths, bool Cut);
// The files the clipboard holds and whether they were cut; false when it
// holds no files (or a list that is not one).
bool GetFileClipboard(std::vector<std::string>* NativePaths, bool* Cut);

// Copies the clipboard's files into `TargetDir`, or moves them after a cut
// (the clipboard is emptied once they are moved). False with `error` set
// when the clipboard holds no files or the job failed.
bool PasteFiles(const std::string& TargetDir, const std::function<TConflictAnswer(const TConflict&)>& OnConflict,
                std::string* error);

}  // namespace shellops
