// Modules of the program's own: looked for beside the program, in the
// build tree and where they are installed, and loaded for good.

#include "platform/gui/detail/ProgramModules.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace layer {

std::vector<QString> ModulePlaces(const QString& fileName, const QString& built, const QString& installed) {
  std::vector<QString> places = {QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path() +
                                 QLatin1Char('/') + fileName};
  for (const QString& place : {built, installed})
    if (!place.isEmpty()) places.push_back(place);
  return places;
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
