#include "app/runtimelibrary.h"

RuntimeLibrary::RuntimeLibrary(const QString &libraryName, const QString &fallbackName)
    : m_libraryName(libraryName), m_fallbackName(fallbackName)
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
        return false;
    }
    return true;
}
