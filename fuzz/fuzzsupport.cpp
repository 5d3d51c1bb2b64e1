/*
 * At start-up, before the first input, creates the process-long application object and discards
 * Qt's log messages.
 */
#include "fuzz/fuzzsupport.h"

#include <QCoreApplication>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication application(*argc, *argv);
    qInstallMessageHandler(quiet);
    return 0;
}
