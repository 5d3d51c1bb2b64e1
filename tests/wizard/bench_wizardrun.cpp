// Benchmark: whole checks through the wizard, from the first page to the
// report page, against tools/dsosim through tools/lanvisa on 127.0.1.20, the
// buttons clicked as soon as they are enabled. Prints each family's median
// time without the upload page's fixed wait, and the time each page took.
//
// Usage (from the build folder, with LD_LIBRARY_PATH=lib and
// QT_QPA_PLATFORM=offscreen): tests/wizard/bench_wizardrun [RUNS]

#include "app/checklogger.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/common/testdesktop.h"
#include "tests/wizard/wizarddriver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const char Address[] = "127.0.1.20";
// The upload page gives the DSO this long before it asks the user.
constexpr qint64 UploadWaitMs = 5000;
constexpr qint64 TargetMs = 1500;

const struct
{
    const char *family;
    const char *identity;
    const char *driver;
} Families[] = {
    {"tektronix", "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433", "script"},
    {"keysight", "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102", "script"},
    {"rs-rtb", "Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300", "script"},
    {"rs-rtp", "Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0", "vendor class"},
    {"waverunner", "LECROY,WAVERUNNER 8104,LCRY4751N60123,9.6.0", "vendor class"},
};

qint64 median(QVector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One check with a "No" on the screenshot, so it ends on the report page.
// The milliseconds up to each page's entry, by page id; -1 when it failed.
qint64 timedRun(QHash<int, qint64> &enteredAt)
{
    QElapsedTimer clock;
    clock.start();
    CheckWizard wizard;
    wizard.show();
    if (!WizardDriver::chooseDso(wizard, QString::fromLatin1(Address)))
        return -1;
    enteredAt.insert(CheckWizard::ConfFilePage, clock.elapsed());
    WizardDriver::Run run;
    const bool ended = WizardDriver::runTests(
        wizard, run, CheckWizard::TestScreendumpPage, QStringLiteral("bench"),
        [&](int page) { enteredAt.insert(page, clock.elapsed()); });
    if (!ended || wizard.currentId() != CheckWizard::FinishSendPage)
        return -1;
    const qint64 total = clock.elapsed();
    enteredAt.insert(CheckWizard::FinishSendPage, total);
    wizard.button(QWizard::FinishButton)->click();
    return total;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 5;

    QTemporaryDir home;
    if (!useDesktopIn(home.path())) {
        std::fprintf(stderr, "the Desktop cannot be moved into %s\n", qPrintable(home.path()));
        return 1;
    }
    CheckLogger::instance();
    // The report shows every log line; the console would only slow the runs.
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (type != QtFatalMsg)
                return;
            CheckLogger::messageHandler(type, context, message);
        });
    WizardDriver::keepUpdateCheckLocal();
    InstrumentTestBed bed;
    if (!bed.configure()) {
        std::fprintf(stderr, "lanvisa did not load\n");
        return 1;
    }

    const int pages[] = {CheckWizard::ConfFilePage,       CheckWizard::TestSetupPage,
                         CheckWizard::TestSetupSendPage,  CheckWizard::TestMeasPage,
                         CheckWizard::TestScreendumpPage, CheckWizard::FinishSendPage};
    std::printf(
        "Whole check, first page to report, without the upload page's %lld ms wait; "
        "median of %d runs (target <= %lld ms)\n",
        UploadWaitMs, runs, TargetMs);
    std::printf(
        "%-11s %-13s %9s %8s   ms on: first pages, file, download, upload (less the "
        "wait), measurements, screenshot + report\n",
        "family", "driver", "check ms", "ratio");
    for (const auto &family : Families) {
        if (!bed.startInstrument(QString::fromLatin1(Address),
                                 {QStringLiteral("--family"), QString::fromLatin1(family.family),
                                  QStringLiteral("--idn"), QString::fromLatin1(family.identity)})) {
            std::fprintf(stderr, "dsosim did not start for %s\n", family.family);
            return 1;
        }
        QVector<qint64> totals;
        QHash<int, QVector<qint64>> steps;
        for (int i = 0; i < runs; ++i) {
            QHash<int, qint64> enteredAt;
            const qint64 total = timedRun(enteredAt);
            if (total < 0) {
                std::fprintf(stderr, "a run of %s did not reach the report page\n", family.family);
                return 1;
            }
            totals.append(total - UploadWaitMs);
            qint64 previous = 0;
            for (int page : pages) {
                qint64 step = enteredAt.value(page) - previous;
                // The step into the measurement page holds the upload's wait.
                if (page == CheckWizard::TestMeasPage)
                    step -= UploadWaitMs;
                steps[page].append(step);
                previous = enteredAt.value(page);
            }
        }
        const qint64 check = median(totals);
        std::printf(
            "%-11s %-13s %9lld %7.2fx   %lld %lld %lld %lld %lld %lld\n", family.family,
            family.driver, check, double(check) / double(TargetMs),
            median(steps[CheckWizard::ConfFilePage]), median(steps[CheckWizard::TestSetupPage]),
            median(steps[CheckWizard::TestSetupSendPage]), median(steps[CheckWizard::TestMeasPage]),
            median(steps[CheckWizard::TestScreendumpPage]),
            median(steps[CheckWizard::FinishSendPage]));
    }
    return 0;
}
