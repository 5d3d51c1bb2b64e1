// Logs from a static destructor that runs after every object created during
// main, the way a late Qt message arrives during the process's teardown.

#include "app/checklogger.h"

#include <QDebug>

namespace {

struct MessageAtExit
{
    ~MessageAtExit() { qWarning() << "message during teardown"; }
};

// Constructed before the logger, so destroyed after anything main creates.
MessageAtExit messageAtExit;

}  // namespace

int main()
{
    CheckLogger::instance();
    qDebug() << "logger running";
    return 0;
}
