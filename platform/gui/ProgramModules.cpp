// Modules of the program's own: looked for beside the program, in the
// build tree it runs from and where they are installed, and loaded for
// good.

#include "platform/gui/detail/ProgramModules.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace layer {

// The build folder this program was built in (the build tells).
#ifndef VELLUMAR_BUILD_FOLDER
#define VELLUMAR_BUILD_FOLDER ""
#endif

std::vector<QString> ModulePlaces(const QString& fileName, const QString& built, const QString& installed,
                                  const QString& program, const QString& buildFolder) {
  std::vector<QString> places = {QFileInfo(program).path() + QLatin1Char('/') + fileName};
  // A build's own module is looked for only by a program that runs from
  // that build: one installed or copied elsewhere never loads what lies
  // there now.
  const QString build = buildFolder.isEmpty() ? QString() : QFileInfo(buildFolder).canonicalFilePath();
  if (!built.isEmpty() && !build.isEmpty() && program.startsWith(build + QLatin1Char('/'))) places.push_back(built);
  if (!installed.isEmpty()) places.push_back(installed);
  return places;
}

std::vector<QString> ModulePlaces(const QString& fileName, const QString& built, const QString& installed) {
  return ModulePlaces(fileName, built, installed, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                      QStringLiteral(VELLUMAR_BUILD_FOLDER));
}

LoadedModule LoadModule(const QString& fileName, const char* entryName, const std::vector<QString>& places,
                        const std::function<void()>& beforeLoad) {
  LoadedModule m;
  QStringList looked;
  for (const QString& place : places) {
    if (place.isEmpty() || looked.contains(place)) continue;
    looked << place;
    if (!QFileInfo::exists(place)) continue;
    if (beforeLoad) beforeLoad();
    void* handle = ::dlopen(QFile::encodeName(place).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
      const char* error = ::dlerror();
      m.why = QString::fromLocal8Bit(error ? error : "cannot be loaded");
      return m;
    }
    m.entry = ::dlsym(handle, entryName);
    if (!m.entry) m.why = QStringLiteral("%1 has no entry %2").arg(place, QLatin1String(entryName));
    return m;
  }
  m.why = QStringLiteral("%1 was not found (looked for: %2)").arg(fileName, looked.join(QStringLiteral(", ")));
  return m;
}

}  // namespace layer
