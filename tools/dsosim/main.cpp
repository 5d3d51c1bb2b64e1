/*
 * Turns the command line into running instruments: it parses the options, starts one
 * SimInstrumentHost per configured instrument and then leaves the work to Qt's event loop until
 * quit. Bad options end it with exit code 2, a host that does not start with 1.
 */
#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/dsosim/siminstrumenthost.h"
#include "tools/dsosim/simoptions.h"
#include "tools/dsosim/terminationwatcher.h"

// dsosim: simulated LAN oscilloscopes. Prints one line containing
// "listening" once every port of every instrument is open; ends with exit
// code 0 on SIGTERM or SIGINT.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dsosim"));

    SimOptions options;
    QString error;
    if (!options.parse(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "dsosim: %s\n(see dsosim --help)\n", qPrintable(error));
        return 2;
    }
    if (options.helpShown()) {
        std::fputs(qPrintable(options.helpText()), stdout);
        return 0;
    }
    if (options.verbose())
        QLoggingCategory::setFilterRules(QStringLiteral("dsosim.*.debug=true"));

    TerminationWatcher watcher;
    QObject::connect(&watcher, &TerminationWatcher::terminationRequested, &app,
                     &QCoreApplication::quit);

    // Declared after app and watcher, so the hosts are destroyed before them, also on the early
    // return below.
    std::vector<std::unique_ptr<SimInstrumentHost>> hosts;
    for (const InstrumentConfig &config : options.instruments()) {
        hosts.push_back(std::make_unique<SimInstrumentHost>(config));
        if (!hosts.back()->start(&error)) {
            std::fprintf(stderr, "dsosim: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("dsosim: %s\n", qPrintable(hosts.back()->description()));
    }
    std::printf("dsosim: listening (%d instrument%s)\n", int(hosts.size()),
                hosts.size() == 1 ? "" : "s");
    // Output to a pipe is usually block buffered; without the flush a waiting parent process might
    // not see the "listening" line while the loop runs.
    std::fflush(stdout);
    return app.exec();
}
