#pragma once
// Private to platform/gui: modules of the program's own, shared objects
// loaded at run time that each link a library only one feature needs (the
// web engine, the printing system), so that a start which never uses the
// feature never maps that library and what it brings along.

#include <QString>
#include <functional>
#include <vector>

namespace layer {

// Where a module is looked for, in order: beside the program (the link on
// the search path followed), where the build made it (only while the
// program runs from inside that build's folder), where it is installed; an
// empty place is left out.
std::vector<QString> ModulePlaces(const QString& fileName, const QString& built, const QString& installed);
// The same for the program at the canonical path `program` of the build in
// `buildFolder`.
std::vector<QString> ModulePlaces(const QString& fileName, const QString& built, const QString& installed,
                                  const QString& program, const QString& buildFolder);

// A loaded module's entry, or why there is none.
struct LoadedModule {
  void* entry = nullptr;
  QString why;
};

// Loads `fileName` from the first of `places` that exists (for good: a
// module's threads and objects may outlive any caller) and looks up its
// entry `entryName`. `beforeLoad` runs once a file is found, before it is
// loaded.
LoadedModule LoadModule(const QString& fileName, const char* entryName, const std::vector<QString>& places,
                        const std::function<void()>& beforeLoad = {});

}  // namespace layer
