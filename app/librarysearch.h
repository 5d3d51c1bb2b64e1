#pragma once

#include <QString>
#include <QStringList>

// Where the libraries loaded at run time come from. One implementation per
// operating system.

// Restricts the folders searched for a library named without a folder to the
// system's own and the program's, so that a file of that name in the folder
// the program was started from, or on the search path, is never loaded. The
// entry point calls it first, before any library is loaded; it holds for the
// whole process.
void restrictLibrarySearch();

// The files a library name may stand for, to tell why it did not load,
// existing or not. On Windows: the name with and without ".dll", in the name's
// own folder when it has one, else in the folders the loader may search and in
// the system folder of 32-bit programs, where a library installed for them
// alone sits. On Linux: the name when it has a folder; for a name the loader
// searched, its own error already says when the file it found is built for
// another machine.
QStringList libraryFilesNamed(const QString &libraryName);

// The full path of the loaded library that the loader knows by this name (a
// name or path as QLibrary reports the loaded file); empty when none is loaded.
QString loadedLibraryPath(const QString &loadedName);
