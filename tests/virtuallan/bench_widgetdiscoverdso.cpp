// Usage: bench_widgetdiscoverdso [--rounds N] ADDRESS...
//
// Clicks Discover on the discovery panel as a user does, ROUNDS times, with
// the DSOs of the virtual LAN at ADDRESS...: per click the time until every
// one of them is listed and until the panel is no longer busy, which were
// missed, and at the end medians with their spread. Runs the VISA listing
// through the VISA library of the build (scripts/virtual-lan.sh sets
// LD_LIBRARY_PATH and LANVISA_CONFIG). Same refusal to broadcast outside the
// virtual LAN as lan_discovery_probe. Exit code 0 when every click listed
// every address.

#include "discovery/dnssdlibrary.h"
#include "discovery/widgetdiscoverdso.h"
#include "tests/virtuallan/lanprobesupport.h"
#include "visa/visalibrary.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int SampleIntervalMs = 1;
// The window is 3 s and each candidate ends within its open timeout.
constexpr int ClickBoundMs = 60000;

struct Click
{
    qint64 listedMs = -1;  // -1: not every DSO was listed
    qint64 idleMs = -1;    // -1: still busy at the bound
    QStringList missed;
};

// The addresses of the listed entries, whose texts end in " - <address>".
QStringList listedAddresses(const QListWidget *list)
{
    QStringList addresses;
    for (int i = 0; i < list->count(); ++i)
        addresses << list->item(i)->text().section(QStringLiteral(" - "), -1);
    return addresses;
}

Click clickDiscover(WidgetDiscoverDso *panel, const QStringList &expected)
{
    auto *button = panel->findChild<QPushButton *>(QStringLiteral("buttonDiscover"));
    auto *list = panel->findChild<QListWidget *>(QStringLiteral("listWidget"));
    Click click;
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer sampler;
    sampler.setInterval(SampleIntervalMs);
    const auto allListed = [&] {
        const QStringList listed = listedAddresses(list);
        return std::all_of(expected.begin(), expected.end(),
                           [&](const QString &address) { return listed.contains(address); });
    };
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (allListed()) {
            click.listedMs = clock.elapsed();
            sampler.stop();
        }
    });
    const QMetaObject::Connection idle =
        QObject::connect(panel, &WidgetDiscoverDso::busyChanged, &loop, [&](bool busy) {
            if (!busy) {
                click.idleMs = clock.elapsed();
                loop.quit();
            }
        });
    QTimer::singleShot(ClickBoundMs, &loop, &QEventLoop::quit);
    clock.start();
    sampler.start();
    QTest::mouseClick(button, Qt::LeftButton);
    if (panel->isBusy())
        loop.exec();
    QObject::disconnect(idle);
    if (click.listedMs < 0 && allListed())
        click.listedMs = clock.elapsed();
    const QStringList listed = listedAddresses(list);
    for (const QString &address : expected) {
        if (!listed.contains(address))
            click.missed << address;
    }
    return click;
}

QString milliseconds(qint64 value)
{
    return value < 0 ? QStringLiteral("-") : QStringLiteral("%1 ms").arg(value);
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"rounds", "Clicks on Discover (default 1).", "N", "1"});
    parser.addPositionalArgument("ADDRESS", "IPv4 address of a DSO on the LAN.", "ADDRESS...");
    parser.process(app);

    const QStringList expected = parser.positionalArguments();
    const int rounds = parser.value("rounds").toInt();
    if (expected.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    const QString refusal = broadcastRefusal();
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "refusing to broadcast: %s\n", qPrintable(refusal));
        return 2;
    }
    // As the wizard's start and its VISA page do.
    if (!VisaLibrary::instance()->load()) {
        std::fprintf(stderr, "the VISA library does not load\n");
        return 1;
    }
    DnsSdLibrary::instance()->load();

    WidgetDiscoverDso panel;
    panel.show();
    bool everyListed = true;
    QVector<qint64> listedTimes;
    QVector<qint64> idleTimes;
    for (int i = 1; i <= rounds; ++i) {
        const Click click = clickDiscover(&panel, expected);
        std::printf(
            "click %d: %d of %d DSOs listed; all listed after %s, panel idle after %s%s\n", i,
            int(expected.size() - click.missed.size()), int(expected.size()),
            qPrintable(milliseconds(click.listedMs)), qPrintable(milliseconds(click.idleMs)),
            click.missed.isEmpty() ? "" : qPrintable(" ; missed: " + click.missed.join(' ')));
        std::fflush(stdout);
        everyListed = everyListed && click.missed.isEmpty();
        if (click.listedMs >= 0)
            listedTimes << click.listedMs;
        if (click.idleMs >= 0)
            idleTimes << click.idleMs;
    }
    std::printf("%d DSOs, %d clicks on Discover: every DSO listed after every click: %s\n",
                int(expected.size()), rounds, everyListed ? "yes" : "no");
    std::printf("all listed after the click: median %s\n",
                qPrintable(medianWithSpread(listedTimes)));
    std::printf("panel idle after the click: median %s\n", qPrintable(medianWithSpread(idleTimes)));
    std::fflush(stdout);
    return everyListed ? 0 : 1;
}
