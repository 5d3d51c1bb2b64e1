// Usage: lan_discovery_probe [--rounds N] [--bonjour ADDRESS] ADDRESS...
//
// Runs LAN discovery as the DSO choice page does, one fresh DiscoverLanDso
// per round, and tells whether every expected address (the DSOs of the
// virtual LAN) was listed when the discovery window closed. Prints, per round,
// when the last expected DSO answered and when the list came, both from
// startDiscovery(), and at the end their medians and spread. With --bonjour,
// that address must also have come through DNS-SD in the first round.
//
// Discovery broadcasts on every interface: this program refuses to run in the
// network namespace of process 1 and next to any interface that is not
// loopback and not named in TARVIK_LAN_OWN_INTERFACES (scripts/virtual-lan.sh
// sets both up). Exit code 0 when every round listed every address.

#include "discovery/discoverlandso.h"
#include "tests/virtuallan/lanprobesupport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Answers arrive within milliseconds; the list is sampled this often.
constexpr int SampleIntervalMs = 1;
// A window is 3000 ms; a round that brings no list by then has failed.
constexpr int RoundBoundMs = 15000;

QStringList bonjourResolved;
QtMessageHandler previousHandler = nullptr;

// Keeps the default output and notes which addresses DNS-SD resolved.
void noteBonjour(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static const QString Resolved = QStringLiteral("Bonjour IP resolved: ");
    if (message.startsWith(Resolved))
        bonjourResolved << message.mid(Resolved.size()).remove('"').trimmed();
    previousHandler(type, context, message);
}

struct Round
{
    qint64 lastAnswerMs = -1;  // -1: not every expected DSO answered
    qint64 listedMs = -1;      // -1: no list within the bound
    QStringList missed;
    int listed = 0;
};

// One discovery window with a fresh object, as each press of Discover has.
Round runRound(const QStringList &expected)
{
    Round round;
    QObject owner;
    auto *discovery = new DiscoverLanDso(&owner);
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer sampler;
    sampler.setInterval(SampleIntervalMs);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QStringList &found = discovery->maybeDso();
        if (std::all_of(expected.begin(), expected.end(),
                        [&](const QString &address) { return found.contains(address); })) {
            round.lastAnswerMs = clock.elapsed();
            sampler.stop();
        }
    });
    QObject::connect(discovery, &DiscoverLanDso::dsoDiscovered, &loop,
                     [&](const QStringList &found) {
                         round.listedMs = clock.elapsed();
                         round.listed = found.size();
                         for (const QString &address : expected) {
                             if (!found.contains(address))
                                 round.missed << address;
                         }
                         loop.quit();
                     });
    QTimer::singleShot(RoundBoundMs, &loop, &QEventLoop::quit);
    clock.start();
    sampler.start();
    discovery->startDiscovery();
    loop.exec();
    if (round.listedMs < 0)
        round.missed = expected;
    return round;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"rounds", "Discovery windows to run (default 1).", "N", "1"});
    parser.addOption({"bonjour", "Address that DNS-SD must also resolve.", "ADDRESS"});
    parser.addPositionalArgument("ADDRESS", "IPv4 address of a DSO on the LAN.", "ADDRESS...");
    parser.process(app);

    const QStringList expected = parser.positionalArguments();
    const int rounds = parser.value("rounds").toInt();
    const QString bonjour = parser.value("bonjour");
    if (expected.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        return 2;
    }
    const QString refusal = broadcastRefusal();
    if (!refusal.isEmpty()) {
        std::fprintf(stderr, "refusing to broadcast: %s\n", qPrintable(refusal));
        return 2;
    }
    previousHandler = qInstallMessageHandler(noteBonjour);
    // As at the wizard's start: without the library the broadcast works alone.
    if (!DnsSdLibrary::instance()->load())
        std::printf("the DNS-SD library does not load: broadcast only\n");

    bool allListed = true;
    QVector<qint64> lastAnswers;
    QVector<qint64> lists;
    for (int i = 1; i <= rounds; ++i) {
        const Round round = runRound(expected);
        std::printf(
            "round %d: %d of %d DSOs listed; last answer after %s, list after %s%s\n", i,
            int(expected.size() - round.missed.size()), int(expected.size()),
            round.lastAnswerMs < 0 ? "-" : qPrintable(QString("%1 ms").arg(round.lastAnswerMs)),
            round.listedMs < 0 ? "-" : qPrintable(QString("%1 ms").arg(round.listedMs)),
            round.missed.isEmpty() ? "" : qPrintable(" ; missed: " + round.missed.join(' ')));
        allListed = allListed && round.missed.isEmpty();
        if (round.lastAnswerMs >= 0)
            lastAnswers << round.lastAnswerMs;
        if (round.listedMs >= 0)
            lists << round.listedMs;
    }
    std::printf("%d DSOs, %d rounds: every DSO listed in every round: %s\n", int(expected.size()),
                rounds, allListed ? "yes" : "no");
    std::printf("last answer after startDiscovery: median %s\n",
                qPrintable(medianWithSpread(lastAnswers)));
    std::printf("list after startDiscovery:        median %s\n",
                qPrintable(medianWithSpread(lists)));

    bool bonjourOk = true;
    if (!bonjour.isEmpty()) {
        bonjourOk = bonjourResolved.contains(bonjour);
        std::printf("DNS-SD resolved %s: %s\n", qPrintable(bonjour), bonjourOk ? "yes" : "no");
    }
    std::fflush(stdout);
    return allListed && bonjourOk ? 0 : 1;
}
