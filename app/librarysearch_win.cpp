#include "app/librarysearch.h"

#include <QCoreApplication>
#include <QDir>

#include <vector>

#include <windows.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// A system folder as GetSystemDirectoryW and its kin write it; empty where
// the system has none (no folder of 32-bit programs on 32-bit Windows).
QString systemFolder(UINT(WINAPI *folderOf)(LPWSTR, UINT))
{
    wchar_t buffer[MAX_PATH];
    const UINT length = folderOf(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length)));
}

}  // namespace

// The default folders are the program's own, System32 (where vendor VISAs and
// Bonjour install their libraries) and those added with AddDllDirectory, so a
// library that adds its own folder for its dependencies keeps finding them.
// The working folder also leaves the old search order, which a library may
// still ask for with LOAD_WITH_ALTERED_SEARCH_PATH. Qt loads its plugins by
// full path, and what they need sits in the program's folder.
void restrictLibrarySearch()
{
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    SetDllDirectoryW(L"");
}

QStringList libraryFilesNamed(const QString &libraryName)
{
    // In the order QLibrary tries them.
    const QStringList names{libraryName + QLatin1String(".dll"), libraryName};
    if (libraryName.contains(QLatin1Char('/')) || libraryName.contains(QLatin1Char('\\')))
        return names;
    QStringList files;
    for (const QString &folder :
         {QCoreApplication::applicationDirPath(), systemFolder(GetSystemDirectoryW),
          systemFolder(GetSystemWow64DirectoryW)}) {
        if (folder.isEmpty())
            continue;
        for (const QString &name : names)
            files.append(QDir(folder).filePath(name));
    }
    return files;
}

QString loadedLibraryPath(const QString &loadedName)
{
    const HMODULE module = GetModuleHandleW(wide(QDir::toNativeSeparators(loadedName)));
    if (!module)
        return QString();
    // Room for the longest path Windows has.
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetModuleFileNameW(module, buffer.data(), DWORD(buffer.size()));
    if (length == 0 || length >= buffer.size())
        return QString();
    return QDir::fromNativeSeparators(QString::fromWCharArray(buffer.data(), int(length)));
}
