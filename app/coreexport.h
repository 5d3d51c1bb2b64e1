#pragma once

#include <QtGlobal>

// For the classes whose signals code outside tarvik_core names by pointer to
// member (connect, QSignalSpy). On Windows the DLL exports every symbol, but
// such a pointer taken outside it names the DLL's function only when the
// class is declared imported; otherwise it names a local thunk, and Qt finds
// no signal at that address.
#ifdef Q_OS_WIN
#ifdef TARVIK_CORE_LIBRARY
#define TARVIK_CORE_EXPORT Q_DECL_EXPORT
#else
#define TARVIK_CORE_EXPORT Q_DECL_IMPORT
#endif
#else
#define TARVIK_CORE_EXPORT
#endif
