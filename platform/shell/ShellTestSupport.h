#pragma once
// Test support of the shell namespace: the user's folders, the network
// places folder and the mount table, set by a test instead of read from the
// environment. Paths are native bytes.

#include <string>

namespace shelltest {

// The home, desktop and documents folders; an empty documents folder means
// there is none (special folder 5 is then the home folder).
void SetFolders(const std::string& home, const std::string& desktop,
                const std::string& documents);
// The network places folder (gvfs's), "" for none.
void SetNetworkPlaces(const std::string& dir);
// The file the mount table is read from (the format of
// /proc/self/mountinfo); it is read now and again whenever the drives are
// validated.
void SetMountTable(const std::string& mountinfoFile);
// Back to the environment's folders and the process's mount table.
void Reset();

}  // namespace shelltest

namespace shelltest {

// Off: the system image lists hold only the pictures drawn by the layer,
// whatever icon theme the desktop has. Set before the lists are first used.
void UseIconTheme(bool on);

}  // namespace shelltest

namespace shelltest {

// The program that opens documents (the desktop's opener when empty); a
// test gives a script that records its argument.
void SetOpener(const std::string& program);

}  // namespace shelltest
