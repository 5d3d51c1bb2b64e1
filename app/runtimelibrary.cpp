#include "app/runtimelibrary.h"

#include "app/librarysearch.h"
#include "app/peheader.h"

#include <QDir>
#include <QFile>

RuntimeLibrary::RuntimeLibrary(const QString &purpose, const QString &libraryName,
                               const QString &fallbackName)
    : m_purpose(purpose), m_libraryName(libraryName), m_fallbackName(fallbackName)
{
}

RuntimeLibrary::~RuntimeLibrary()
{
    delete m_library;
}

bool RuntimeLibrary::load()
{
    if (!m_library)
        m_library = new QLibrary(m_libraryName);
    // Our own flag: QLibrary shares one handle per file, so isLoaded() may be
    // true before this binding has resolved anything.
    if (m_loaded)
        return true;
    if (!loadFile(m_libraryName)) {
        if (m_fallbackName.isEmpty() || !loadFile(m_fallbackName))
            return false;
        m_fallbackServes = true;
        qDebug() << "Library" << m_libraryName << "is not available, using" << m_fallbackName;
    }
    m_loaded = true;
    // Support needs the file itself: the loader may have taken it from any
    // folder it searched.
    const QString path = loadedLibraryPath(m_library->fileName());
    qDebug().noquote() << QString::fromLatin1(LoadedFromLine)
                              .arg(m_fallbackServes ? m_fallbackName : m_libraryName,
                                   QDir::toNativeSeparators(path.isEmpty() ? m_library->fileName()
                                                                           : path));
    resolveFunctions();
    return true;
}

QString RuntimeLibrary::loadedFileName() const
{
    return m_loaded ? m_library->fileName() : QString();
}

bool RuntimeLibrary::fallbackServes() const
{
    return m_fallbackServes;
}

bool RuntimeLibrary::loadFile(const QString &fileName)
{
    // QLibrary remembers a failed attempt and answers every later load() from
    // it; setting the name again makes this call really try (the library may
    // have been installed since).
    m_library->setFileName(fileName);
    if (!m_library->load()) {
        qDebug() << m_library->errorString();
        warnOfOtherMachines(fileName);
        return false;
    }
    return true;
}

// The loader's error for a library built for another machine reads like any
// other bad file ("not a valid Win32 application"), so a 32-bit VISA that a
// 64-bit program finds is named as such.
void RuntimeLibrary::warnOfOtherMachines(const QString &fileName) const
{
    for (const QString &candidate : libraryFilesNamed(fileName)) {
        QFile file(candidate);
        quint16 machine = 0;
        if (!file.open(QIODevice::ReadOnly) || !PeHeader::readMachine(file, &machine) ||
            machine == PeHeader::ProgramMachine)
            continue;
        qWarning().noquote()
            << QStringLiteral(
                   "%1 is a %2 library, but this program is %3: it needs a %3 %4 library")
                   .arg(QDir::toNativeSeparators(candidate), PeHeader::machineName(machine),
                        PeHeader::machineName(PeHeader::ProgramMachine), m_purpose);
    }
}
