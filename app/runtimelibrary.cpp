#include "app/runtimelibrary.h"

RuntimeLibrary::RuntimeLibrary(const QString &libraryName) : m_libraryName(libraryName) {}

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
    // QLibrary remembers a failed attempt and answers every later load() from
    // it; setting the name again makes this call really try (the library may
    // have been installed since).
    m_library->setFileName(m_libraryName);
    if (!m_library->load()) {
        qDebug() << m_library->errorString();
        return false;
    }
    m_loaded = true;
    resolveFunctions();
    return true;
}
