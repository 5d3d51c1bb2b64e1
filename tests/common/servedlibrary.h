#pragma once

#include "app/runtimelibrary.h"

#include <QFileInfo>
#include <QStringList>

// The file that a runtime library's log names as serving the library of this
// name, as a canonical path; empty when no line names one.
inline QString servedLibraryFile(const QStringList &lines, const QString &libraryName)
{
    const QString prefix =
        QString::fromLatin1(RuntimeLibrary::LoadedFromLine).arg(libraryName, QString());
    for (const QString &line : lines) {
        if (line.startsWith(prefix))
            return QFileInfo(line.mid(prefix.size())).canonicalFilePath();
    }
    return QString();
}
