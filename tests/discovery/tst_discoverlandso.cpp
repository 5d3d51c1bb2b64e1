#include "discovery/discoverlandso.h"
#include "tests/common/dsosimprocess.h"
#include "tests/common/logcapture.h"
#include "tests/discovery/fakednssdcontrol.h"
#include "tests/discovery/privatenetwork.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>

// LAN discovery broadcasts on every interface it finds. This test runs only
// inside the private networks that lan_namespace_test.sh builds (see there):
// the PC's side with pc0 (192.0.2.0/24) and pc1 (198.51.100.0/24), and the
// instruments' LAN in a namespace of its own.

namespace {

const QHostAddress firstNetwork("192.0.2.255");
const QHostAddress secondNetwork("198.51.100.255");

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The portmapper GETPORT reply of a VXI-11 instrument, with the port word
// given in hex.
QByteArray getPortReply(const char *port)
{
    return hex("9D6494EE 00000001 00000000 00000000 00000000 00000000") + hex(port);
}

// Hosts of the instruments' LAN that answer the discovery broadcast with
// bytes the test chooses, each from its own address. Bind inside the LAN's
// namespace.
class ScriptedLan : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QHostAddress destination;
        QByteArray datagram;
    };

    // Receives the datagrams sent to the portmapper port at a broadcast address.
    bool listen(const QHostAddress &broadcast)
    {
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(broadcast, 111, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
            return false;
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, broadcast] {
            while (socket->hasPendingDatagrams())
                answer({broadcast, socket->receiveDatagram()});
        });
        return true;
    }
    // A host that answers each request with the given datagrams.
    bool addHost(const QString &address, const QList<QByteArray> &replies)
    {
        auto *socket = new QUdpSocket(this);
        m_hosts.append({socket, replies});
        return socket->bind(QHostAddress(address), 111);
    }
    QList<Request> requests() const { return m_requests; }

private:
    void answer(const std::pair<QHostAddress, QNetworkDatagram> &received)
    {
        m_requests.append({received.first, received.second.data()});
        for (const auto &host : qAsConst(m_hosts))
            for (const QByteArray &reply : host.second)
                host.first->writeDatagram(reply, received.second.senderAddress(),
                                          quint16(received.second.senderPort()));
    }

    QList<std::pair<QUdpSocket *, QList<QByteArray>>> m_hosts;
    QList<Request> m_requests;
};

QStringList linesStartingWith(const QStringList &lines, const QString &start)
{
    QStringList found;
    for (const QString &line : lines)
        if (line.startsWith(start))
            found << line;
    return found;
}

}  // namespace

class TestDiscoverLanDso : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void datagramGoesToEveryNetwork();
    void simulatedInstrumentsAnswer();
    void answers_data();
    void answers();
    void secondStartWithinTheWindow();
    void duplicatesGoAtTheTimer();
    void bonjourFeedsTheList();
    void browserErrorIsLogged();
    void noInterfaceWithBroadcastAddress();
};

// Refuses to run anywhere but in the private networks of the script: every
// interface that is not loopback must be one the script created.
void TestDiscoverLanDso::initTestCase()
{
    const QString refusal = PrivateNetwork::refusal();
    if (!refusal.isEmpty())
        QFAIL(qPrintable(refusal));
    PrivateNetwork::InLan lan;
    QVERIFY2(lan.entered(), "cannot enter the LAN's network namespace");
}

// One datagram per network, to its broadcast address and the portmapper
// port: a GETPORT call for the VXI-11 core channel.
void TestDiscoverLanDso::datagramGoesToEveryNetwork()
{
    ScriptedLan lan;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(lan.listen(firstNetwork));
        QVERIFY(lan.listen(secondNetwork));
    }
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    LogCapture log;
    discover.startDiscovery();
    QTRY_COMPARE(lan.requests().size(), 2);

    const QByteArray expected =
        hex("9D6494EE 00000000 00000002 000186A0 00000002 00000003"
            "00000000 00000000 00000000 00000000"
            "000607AF 00000001 00000006 00000000");
    QCOMPARE(expected.size(), 56);
    QSet<QString> destinations;
    for (const ScriptedLan::Request &request : lan.requests()) {
        QCOMPARE(request.datagram.toHex(' '), expected.toHex(' '));
        destinations << request.destination.toString();
    }
    QCOMPARE(destinations, (QSet<QString>{"192.0.2.255", "198.51.100.255"}));
    // Every interface with a broadcast address, loopback too (its datagram
    // stays in the PC).
    QCOMPARE(linesStartingWith(log.lines(), "Sending discover packet").size(), 3);
    QVERIFY(log.lines().contains(R"(Sending discover packet to network:  "127.255.255.255")"));
    QVERIFY(log.lines().contains(R"(Sending discover packet to network:  "192.0.2.255")"));
    QVERIFY(log.lines().contains(R"(Sending discover packet to network:  "198.51.100.255")"));
    QVERIFY(log.lines().contains(
        R"(Discovery: interface "pc0" address "192.0.2.1" broadcast "192.0.2.255")"));
    QVERIFY(log.lines().contains(
        R"(Discovery: interface "pc1" address "198.51.100.1" broadcast "198.51.100.255")"));
}

// Real instruments (dsosim) on both networks answer the broadcast.
void TestDiscoverLanDso::simulatedInstrumentsAnswer()
{
    DsoSimProcess instruments;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(instruments.start({"--listen", "192.0.2.10", "--listen", "192.0.2.11", "--listen",
                                   "192.0.2.12", "--listen", "198.51.100.10"}));
    }
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    QSignalSpy discovered(&discover, &DiscoverLanDso::dsoDiscovered);
    discover.startDiscovery();
    QVERIFY(discovered.wait(10000));
    QStringList found = discovered.at(0).at(0).toStringList();
    found.sort();
    QCOMPARE(found, (QStringList{"192.0.2.10", "192.0.2.11", "192.0.2.12", "198.51.100.10"}));
    QCOMPARE(discover.maybeDso(), discovered.at(0).at(0).toStringList());
}

// Only the last four bytes count: a positive big-endian port takes the
// sender, anything else drops it, and each answer is logged with its fate.
void TestDiscoverLanDso::answers_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("fate");

    QTest::newRow("port 1024") << getPortReply("00000400") << true
                               << "of 28 bytes taken: port 1024";
    QTest::newRow("port 0, not registered")
        << getPortReply("00000000") << false << "of 28 bytes dropped: port 0";
    QTest::newRow("negative") << getPortReply("FFFFFFFF") << false
                              << "of 28 bytes dropped: negative port -1";
    QTest::newRow("top bit set") << getPortReply("80000000") << false
                                 << "of 28 bytes dropped: negative port -2147483648";
    QTest::newRow("3 bytes") << hex("000004") << false
                             << "of 3 bytes dropped: shorter than 4 bytes";
    QTest::newRow("4 bytes, positive") << hex("00000001") << true << "of 4 bytes taken: port 1";
    QTest::newRow("empty") << QByteArray() << false << "of 0 bytes dropped: shorter than 4 bytes";
}

void TestDiscoverLanDso::answers()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, taken);
    QFETCH(QString, fate);

    ScriptedLan lan;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(lan.listen(firstNetwork));
        QVERIFY(lan.addHost("192.0.2.20", {reply}));
    }
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    LogCapture log;
    discover.startDiscovery();
    const QString answer = R"(Discovery: answer from "192.0.2.20" )";
    QTRY_COMPARE(linesStartingWith(log.lines(), answer), QStringList{answer + fate});
    QCOMPARE(discover.maybeDso(), taken ? QStringList{"192.0.2.20"} : QStringList());
}

// A second start while the window is open sends nothing and keeps the list;
// after the window a start empties the list and broadcasts again.
void TestDiscoverLanDso::secondStartWithinTheWindow()
{
    ScriptedLan lan;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(lan.listen(firstNetwork));
        QVERIFY(lan.addHost("192.0.2.20", {getPortReply("00000400")}));
    }
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    QSignalSpy discovered(&discover, &DiscoverLanDso::dsoDiscovered);
    LogCapture log;
    discover.startDiscovery();
    QTRY_COMPARE(discover.maybeDso(), QStringList{"192.0.2.20"});

    const int linesBefore = log.lines().size();
    discover.startDiscovery();
    QCOMPARE(log.lines().mid(linesBefore), QStringList());
    QCOMPARE(discover.maybeDso(), QStringList{"192.0.2.20"});
    QCOMPARE(lan.requests().size(), 1);

    QVERIFY(discovered.wait(10000));
    QCOMPARE(discovered.at(0).at(0).toStringList(), QStringList{"192.0.2.20"});
    discover.startDiscovery();
    QCOMPARE(discover.maybeDso(), QStringList());
    QCOMPARE(linesStartingWith(log.lines().mid(linesBefore), "Sending discover packet").size(), 3);
    QTRY_COMPARE(discover.maybeDso(), QStringList{"192.0.2.20"});
}

// A host that answers twice, and also by DNS-SD, is listed more than once
// until the window closes, then once, first arrivals first; the window
// reports once and leaves no timer running.
void TestDiscoverLanDso::duplicatesGoAtTheTimer()
{
    ScriptedLan lan;
    {
        PrivateNetwork::InLan inLan;
        QVERIFY(inLan.entered());
        QVERIFY(lan.listen(firstNetwork));
        QVERIFY(lan.addHost("192.0.2.20", {getPortReply("00000400"), getPortReply("00000400")}));
        QVERIFY(lan.addHost("192.0.2.21", {getPortReply("00000401")}));
    }
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    QSignalSpy discovered(&discover, &DiscoverLanDso::dsoDiscovered);
    discover.startDiscovery();
    QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd, "Scope"));
    QTRY_COMPARE(dnsSd.liveOperations("Scope"), 1);
    QVERIFY(dnsSd.resolveReply("Scope", "scope.local.", 5025));
    QTRY_COMPARE(dnsSd.liveOperations("scope.local."), 1);
    QVERIFY(dnsSd.queryReply("scope.local.", kDNSServiceType_A, hex("C000 0214")));
    QTRY_COMPARE(discover.maybeDso().size(), 4);
    QCOMPARE(discovered.size(), 0);
    QCOMPARE(discover.maybeDso().count("192.0.2.20"), 3);

    QStringList expected = discover.maybeDso();
    expected.removeDuplicates();
    QVERIFY(discovered.wait(10000));
    QCOMPARE(discovered.at(0).at(0).toStringList(), expected);
    QCOMPARE(discover.maybeDso(), expected);
    const QList<QTimer *> timers = discover.findChildren<QTimer *>();
    QVERIFY(std::none_of(timers.begin(), timers.end(),
                         [](const QTimer *timer) { return timer->isActive(); }));
}

// DNS-SD results flow from construction on: each service is resolved, IPv4
// hosts are listed, a host with only an IPv6 address adds nothing and a
// failed resolve is logged.
void TestDiscoverLanDso::bonjourFeedsTheList()
{
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    LogCapture log;
    QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, "Scope A"));
    QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd | kDNSServiceFlagsMoreComing, "Scope B"));
    QVERIFY(dnsSd.browseReply(kDNSServiceFlagsAdd, "Scope C"));
    QTRY_COMPARE(dnsSd.liveOperations("Scope C"), 1);
    QCOMPARE(linesStartingWith(log.lines(), "Found potential DSO with bonjour:"),
             (QStringList{R"(Found potential DSO with bonjour:  "Scope A")",
                          R"(Found potential DSO with bonjour:  "Scope B")",
                          R"(Found potential DSO with bonjour:  "Scope C")"}));

    QVERIFY(dnsSd.resolveReply("Scope A", "a.local.", 5025));
    QVERIFY(dnsSd.resolveReply("Scope B", "b.local.", 5025));
    QVERIFY(dnsSd.resolveReply("Scope C", "", 0, kDNSServiceErr_NoSuchName));
    QTRY_COMPARE(dnsSd.liveOperations("b.local."), 1);
    QTRY_COMPARE(dnsSd.liveOperations("a.local."), 1);
    QVERIFY(dnsSd.queryReply("b.local.", 28, hex("20010db8000000000000000000000001")));
    QVERIFY(dnsSd.queryReply("a.local.", kDNSServiceType_A, hex("C000021E")));
    QTRY_VERIFY(log.lines().contains(R"(Bonjour IP resolved:  "192.0.2.30")"));
    QTRY_VERIFY(log.lines().contains("resolve Error"));
    QTRY_VERIFY(log.lines().contains("Bonjour address record ignored: type 28 length 16"));
    QCOMPARE(discover.maybeDso(), QStringList{"192.0.2.30"});
}

void TestDiscoverLanDso::browserErrorIsLogged()
{
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    dnsSd.setResult(kDNSServiceErr_ServiceNotRunning);
    LogCapture log;
    DiscoverLanDso discover(nullptr, dnsSd.library());
    QCOMPARE(log.lines(), QStringList{"Discovery: Bonjour browsing failed with error -65563"});
}

void TestDiscoverLanDso::noInterfaceWithBroadcastAddress()
{
    FakeDnsSd dnsSd(FAKEDNSSD_FULL);
    DiscoverLanDso discover(nullptr, dnsSd.library());
    LogCapture log;
    {
        PrivateNetwork::InNetworkNamespace empty{PrivateNetwork::InNetworkNamespace::Empty()};
        QVERIFY(empty.entered());
        discover.startDiscovery();
    }
    QCOMPARE(log.lines(), QStringList{"Discovery: no interface with a broadcast address"});
    QCOMPARE(discover.maybeDso(), QStringList());
}

QTEST_GUILESS_MAIN(TestDiscoverLanDso)
#include "tst_discoverlandso.moc"
