#include "app/librarysearch.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <link.h>

// Nothing to restrict: the dynamic loader never searches the working folder
// or PATH, only the folders of LD_LIBRARY_PATH, which it read when the
// process started and which the user set, the library's own run path and the
// system's folders.
void restrictLibrarySearch() {}

QStringList libraryFilesNamed(const QString &libraryName)
{
    if (!libraryName.contains(QLatin1Char('/')))
        return QStringList();
    return QStringList{libraryName};
}

// The loader matches a loaded library by the name it was loaded with and by
// its soname; its link map holds the file it took, with the folder it was
// found in.
QString loadedLibraryPath(const QString &loadedName)
{
    void *handle = dlopen(QFile::encodeName(loadedName).constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return QString();
    QString path;
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
        path = QFileInfo(QFile::decodeName(map->l_name)).absoluteFilePath();
    dlclose(handle);
    return path;
}
