#pragma once

// What the fuzz targets that use Qt share: one application object for the
// whole run, and no log output (the product logs every refusal, and printing
// would cost more than the input's handling).

#include "fuzz/fuzzrequire.h"

#include <QCoreApplication>

namespace FuzzSupport {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

inline void start(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler(quiet);
}

}  // namespace FuzzSupport
