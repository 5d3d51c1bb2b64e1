/*
 * Drives the browser, the resolver and LAN discovery against a live daemon, where replies come in
 * their own time. The setup check runs first and stops the run if the environment or the library
 * is missing. The record that browsing finds is handed unchanged to the resolver, and the last
 * test reaches the same host through discovery alone. Results arrive through the event loop, so
 * waits are bounded at 20 seconds.
 */
#include "discovery/bonjourservicebrowser.h"
#include "discovery/bonjourserviceresolver.h"
#include "discovery/discoverlandso.h"

#include <QSignalSpy>
#include <QtTest>

// Browsing and resolving through the installed DNS-SD library against a real
// Avahi daemon. Runs only inside the private networks and bus that
// avahi_namespace_test.sh sets up, which announce "Tarvik Test Scope" at
// 127.0.0.1 port 5025.

namespace {

const QString announced = QStringLiteral("Tarvik Test Scope");

}  // namespace

class TestBonjourAvahi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void browseAndResolve();
    void discoveryListsTheAnnouncedHost();
};

void TestBonjourAvahi::initTestCase()
{
    // QFAIL returns from the function, and Qt Test runs no test function after a failed
    // initTestCase.
    if (qEnvironmentVariable("TARVIK_TEST_AVAHI") != "1")
        QFAIL("needs the Avahi daemon of avahi_namespace_test.sh: run the test through it");
    QVERIFY(DnsSdLibrary::instance()->load());
}

void TestBonjourAvahi::browseAndResolve()
{
    BonjourServiceBrowser browser;
    QSignalSpy lists(&browser, &BonjourServiceBrowser::currentBonjourRecordsChanged);
    QSignalSpy browseErrors(&browser, &BonjourServiceBrowser::error);
    browser.browse(QStringLiteral("_lxi._tcp"));
    QCOMPARE(browseErrors.size(), 0);
    BonjourRecord found;
    // The lambda runs again at each poll and scans every list emitted so far, so other services or
    // several lists do no harm.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const QList<QVariant> &emitted : qAsConst(lists))
                for (const BonjourRecord &record : emitted.at(0).value<QList<BonjourRecord>>())
                    if (record.serviceName == announced)
                        found = record;
            return !found.serviceName.isEmpty();
        }(),
        20000);
    // The browse asked for "_lxi._tcp"; replies carry the type and domain with a trailing dot.
    QCOMPARE(found.serviceType, QStringLiteral("_lxi._tcp."));
    QCOMPARE(found.replyDomain, QStringLiteral("local."));

    BonjourServiceResolver resolver;
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    QSignalSpy resolveErrors(&resolver, &BonjourServiceResolver::error);
    resolver.resolve(found);
    // wait() counts only signals emitted after it starts, so the result must not arrive inside
    // resolve().
    QVERIFY(resolved.wait(20000));
    QCOMPARE(resolved.at(0).at(0).value<QHostInfo>().addresses(),
             QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
    QCOMPARE(resolved.at(0).at(1).toInt(), 5025);
    QCOMPARE(resolveErrors.size(), 0);
    // The port goes back to -1 in the resolver's cleanup, which may come after the signal, hence
    // the polling.
    QTRY_COMPARE(resolver.port(), -1);
}

// LAN discovery's DNS-SD side, which runs from construction on without any
// broadcast.
void TestBonjourAvahi::discoveryListsTheAnnouncedHost()
{
    DiscoverLanDso discover(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(discover.maybeDso().contains("127.0.0.1"), 20000);
}

QTEST_GUILESS_MAIN(TestBonjourAvahi)
#include "tst_bonjouravahi.moc"
