/*
 * Exercises the service browser and resolver against a fake DNS-SD library whose replies the test
 * plays itself. A test starts an operation, plays replies addressed by service type, service name
 * or host name, lets the event loop deliver them, then compares the signals and the number of
 * operations still open. Resolving takes two steps: the resolve reply gives host and port and
 * starts an address query, so the query must be live before its reply is played. The fake is
 * declared before the object that uses its library, and so outlives it.
 */
#include "discovery/bonjourservicebrowser.h"
#include "discovery/bonjourserviceresolver.h"
#include "tests/common/logcapture.h"
#include "tests/discovery/fakednssdcontrol.h"

#include <QSignalSpy>
#include <QSocketNotifier>
#include <QtTest>

namespace {

const QString lxi = QStringLiteral("_lxi._tcp");
// Records hold the type and domain as replies give them, with trailing dots, unlike the type asked
// for above.
const BonjourRecord scope{"Scope A", "_lxi._tcp.", "local."};
const BonjourRecord otherScope{"Scope B", "_lxi._tcp.", "local."};

// Gives the pointer as decimal text, to compare with the last field of a recorded call, the
// context argument.
QString address(const QObject *object)
{
    return QString::number(reinterpret_cast<quintptr>(object));
}

// Writes each record as "name@domain", such as "A@local.", the form the expected rows use. The
// service type is left out and compared separately.
QStringList namesOf(const QList<BonjourRecord> &records)
{
    QStringList names;
    for (const BonjourRecord &record : records)
        names << record.serviceName + '@' + record.replyDomain;
    return names;
}

// Takes ints because values such as 192 would be a narrowing error in a braced list of char; the
// cast keeps the low byte.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (int value : values)
        data.append(char(value));
    return data;
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test runs once
// per row. Tests that need DNS-SD build their own fake, so no operations or results carry over
// from one row to the next.
class TestBonjourService : public QObject
{
    Q_OBJECT

private slots:
    void recordTypesTravelInVariants();
    void browseAsksForTheTypeInDefaultDomains();
    void browseKeepsTheCurrentList_data();
    void browseKeepsTheCurrentList();
    void browseFailures_data();
    void browseFailures();
    void browserReleasesItsReference();
    void resolveReportsAddressAndPort();
    void resolveWhileResolvingIsRefused();
    void addressRecords_data();
    void addressRecords();
    void resolveFailures_data();
    void resolveFailures();
    void laterResolveReplyReplacesTheQuery();
    void resolverReleasesOnDestruction();
    void fakeRepliesOnlyToTheirOwnKind();
};

void TestBonjourService::recordTypesTravelInVariants()
{
    // QMetaType::type() looks a type up by its name at run time and finds a custom type only once
    // it is registered under that name.
    BonjourRecord::registerMetaTypes();
    QVERIFY(QMetaType::type("BonjourRecord") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QList<BonjourRecord>") != QMetaType::UnknownType);
    const QVariant list = QVariant::fromValue(QList<BonjourRecord>{scope, otherScope});
    QCOMPARE(list.value<QList<BonjourRecord>>(), (QList<BonjourRecord>{scope, otherScope}));
    // Comparison is case-sensitive: "scope a" is a different record from "Scope A".
    QVERIFY(scope != BonjourRecord({"scope a", "_lxi._tcp.", "local."}));
}

void TestBonjourService::browseAsksForTheTypeInDefaultDomains()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceBrowser browser(nullptr, fake.library());
    browser.browse(lxi);
    const QString call = fake.startCall(lxi);
    QVERIFY2(call.startsWith("DNSServiceBrowse "), qPrintable(call));
    // In call order: flags 0, interface 0 for any interface, the type, and a null domain, which
    // stands for the default domains.
    QVERIFY(call.contains(" 0 0 _lxi._tcp (null) "));
    QVERIFY(call.endsWith(' ' + address(&browser)));
    QCOMPARE(fake.liveOperations("_lxi._tcp"), 1);
}

// Replies "add A", "remove A", with "+more" when more are coming and
// "A@domain" for another domain; each emitted list as names.
void TestBonjourService::browseKeepsTheCurrentList_data()
{
    QTest::addColumn<QStringList>("replies");
    QTest::addColumn<QList<QStringList>>("emitted");

    // Removing the last service emits too, with an empty list, so a receiver learns that nothing
    // is left.
    QTest::newRow("add, remove, add again") << QStringList{"add A", "remove A", "add A"}
                                            << QList<QStringList>{{"A@local."}, {}, {"A@local."}};
    // The more-coming flag holds the list back: "add+more A" emits nothing, and "add B" then emits
    // both.
    QTest::newRow("a batch emits once")
        << QStringList{"add+more A", "add B"} << QList<QStringList>{{"A@local.", "B@local."}};
    // A repeated add emits again, but the list does not grow.
    QTest::newRow("duplicate announcement")
        << QStringList{"add A", "add A"} << QList<QStringList>{{"A@local."}, {"A@local."}};
    // The list goes A, then A and B, then B, then B and C; just the last reply lacks the
    // more-coming flag, so one list comes out.
    QTest::newRow("removal within a batch")
        << QStringList{"add+more A", "add+more B", "remove+more A", "add C"}
        << QList<QStringList>{{"B@local.", "C@local."}};
    // Adding B a second time leaves it in first place instead of moving it behind A.
    QTest::newRow("order of first appearance")
        << QStringList{"add B", "add A", "add B"}
        << QList<QStringList>{{"B@local."}, {"B@local.", "A@local."}, {"B@local.", "A@local."}};
    // A removal that matches nothing still emits the unchanged list.
    QTest::newRow("unknown service removed")
        << QStringList{"add A", "remove X"} << QList<QStringList>{{"A@local."}, {"A@local."}};
    // Name and domain together identify a service: "remove A" means A@local. and leaves A@example.
    // in place.
    QTest::newRow("same name in another domain")
        << QStringList{"add A", "add A@example.", "remove A"}
        << QList<QStringList>{{"A@local."}, {"A@local.", "A@example."}, {"A@example."}};
    // The bytes c3 a4 are one character in UTF-8; reading them as Latin-1 would give two and fail
    // the comparison.
    QTest::newRow("names are UTF-8")
        << QStringList{QString::fromUtf8("add Oszilloskop \xc3\xa4")}
        << QList<QStringList>{{QString::fromUtf8("Oszilloskop \xc3\xa4@local.")}};
}

void TestBonjourService::browseKeepsTheCurrentList()
{
    QFETCH(QStringList, replies);
    QFETCH(QList<QStringList>, emitted);

    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceBrowser browser(nullptr, fake.library());
    QSignalSpy lists(&browser, &BonjourServiceBrowser::currentBonjourRecordsChanged);
    QSignalSpy errors(&browser, &BonjourServiceBrowser::error);
    browser.browse(lxi);
    for (const QString &reply : replies) {
        // "add+more A@example." splits into the action "add+more" and the service "A@example.".
        // The service is everything after the first space, so names may contain spaces.
        const QString action = reply.section(' ', 0, 0);
        const QString service = reply.section(' ', 1);
        // DNS-SD has no flag for removal: a reply without the add flag is one.
        DNSServiceFlags flags = action.startsWith("add") ? kDNSServiceFlagsAdd : 0;
        if (action.endsWith("+more"))
            flags |= kDNSServiceFlagsMoreComing;
        const QString domain = service.contains('@') ? service.section('@', 1) : "local.";
        QVERIFY(fake.browseReply(flags, service.section('@', 0, 0), domain));
    }
    // The lists are counted first, so that the indexes used below exist.
    QTRY_COMPARE(lists.size(), emitted.size());
    for (int i = 0; i < emitted.size(); ++i) {
        const auto list = lists.at(i).at(0).value<QList<BonjourRecord>>();
        QCOMPARE(namesOf(list), emitted.at(i));
        for (const BonjourRecord &record : list)
            QCOMPARE(record.serviceType, QStringLiteral("_lxi._tcp."));
    }
    QCOMPARE(errors.size(), 0);
}

void TestBonjourService::browseFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<DNSServiceErrorType>("code");
    QTest::addColumn<int>("liveOperations");

    // The last column counts the operations still open after the failure. A refused browse opens
    // none; in the other rows the browser keeps its reference until it is destroyed.
    QTest::newRow("browse refused") << "refuse" << kDNSServiceErr_BadParam << 0;
    QTest::newRow("no descriptor") << "no socket" << kDNSServiceErr_Invalid << 1;
    QTest::newRow("error reply") << "error reply" << kDNSServiceErr_Unknown << 1;
    QTest::newRow("service stops") << "drop" << kDNSServiceErr_ServiceNotRunning << 1;
}

// Each failure is reported once through error(), and a broken connection is
// not processed again and again.
void TestBonjourService::browseFailures()
{
    QFETCH(QString, failure);
    QFETCH(DNSServiceErrorType, code);
    QFETCH(int, liveOperations);

    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceBrowser browser(nullptr, fake.library());
    QSignalSpy lists(&browser, &BonjourServiceBrowser::currentBonjourRecordsChanged);
    QSignalSpy errors(&browser, &BonjourServiceBrowser::error);
    // The result is set before browse(), so that the library call itself fails.
    if (failure == "refuse")
        fake.setResult(code);
    fake.setWithoutSocket(failure == "no socket");
    browser.browse(lxi);
    // Here the browse succeeds and the failure comes later, as the error code of a reply that
    // otherwise looks like a normal add.
    if (failure == "error reply")
        QVERIFY(fake.browseReply(kDNSServiceFlagsAdd, "A", "local.", code));
    if (failure == "drop")
        QVERIFY(fake.dropConnection(lxi));
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<DNSServiceErrorType>(), code);
    // Ten rounds of the event loop give a connection that is still being processed the chance to
    // report a second error.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(lists.size(), 0);
    QCOMPARE(fake.liveOperations(), liveOperations);
    // The notifier is created once the browse has a descriptor to watch. It is absent when the
    // browse is refused or has no descriptor, and it still exists as a child after an error reply
    // or a dropped connection.
    const bool watching = browser.findChild<QSocketNotifier *>() != nullptr;
    QCOMPARE(watching, failure == "error reply" || failure == "drop");
}

void TestBonjourService::browserReleasesItsReference()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    // Created on the heap so that it can be destroyed while the fake is still there to count
    // operations.
    auto *browser = new BonjourServiceBrowser(nullptr, fake.library());
    browser->browse(lxi);
    QCOMPARE(fake.liveOperations(), 1);
    delete browser;
    QCOMPARE(fake.liveOperations(), 0);
}

void TestBonjourService::resolveReportsAddressAndPort()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceResolver resolver(nullptr, fake.library());
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    QSignalSpy errors(&resolver, &BonjourServiceResolver::error);
    // -1 stands for an unknown port, before a resolve reply and again after the cleanup.
    QCOMPARE(resolver.port(), -1);

    resolver.resolve(scope);
    const QString resolveCall = fake.startCall("Scope A");
    QVERIFY2(resolveCall.startsWith("DNSServiceResolve "), qPrintable(resolveCall));
    // Flags 0 and interface 0, then name, type and domain exactly as the record holds them.
    QVERIFY(resolveCall.contains(" 0 0 Scope A _lxi._tcp. local. "));
    QVERIFY(resolveCall.endsWith(' ' + address(&resolver)));

    // This reply makes the resolver store the port and open a query under the host name, which the
    // next line waits for.
    QVERIFY(fake.resolveReply("Scope A", "scope-a.local.", 5025));
    QTRY_COMPARE(fake.liveOperations("scope-a.local."), 1);
    QCOMPARE(resolver.port(), 5025);
    const QString queryCall = fake.startCall("scope-a.local.");
    QVERIFY2(queryCall.startsWith("DNSServiceQueryRecord "), qPrintable(queryCall));
    // The two ones after the host are record type A and class IN.
    QVERIFY(queryCall.contains(" 0 0 scope-a.local. 1 1 "));
    QVERIFY(queryCall.endsWith(' ' + address(&resolver)));

    // Reported from the event loop, not from inside the DNS-SD callback.
    QList<bool> insideCallback;
    // The lambda runs directly within the emit, so it would note true if the signal were sent
    // while the fake is still calling back.
    connect(&resolver, &BonjourServiceResolver::bonjourRecordResolved, this,
            [&] { insideCallback << fake.insideCallback(); });
    QVERIFY(fake.queryReply("scope-a.local.", kDNSServiceType_A, bytes({192, 0, 2, 10})));
    QVERIFY(resolved.wait());
    QCOMPARE(insideCallback, QList<bool>{false});
    const auto hostInfo = resolved.at(0).at(0).value<QHostInfo>();
    // -1 is the lookup id of a QHostInfo that no host lookup has produced.
    QCOMPARE(hostInfo.lookupId(), -1);
    QCOMPARE(hostInfo.addresses(), QList<QHostAddress>{QHostAddress("192.0.2.10")});
    QCOMPARE(resolved.at(0).at(1).toInt(), 5025);

    // Cleaned up afterwards: both references released, the port unknown
    // again, and ready for the next record.
    QTRY_COMPARE(fake.liveOperations(), 0);
    QCOMPARE(resolver.port(), -1);
    // The same resolver and spies go on, so the second result is at index 1.
    resolver.resolve(otherScope);
    QVERIFY(fake.resolveReply("Scope B", "scope-b.local.", 111));
    QTRY_COMPARE(fake.liveOperations("scope-b.local."), 1);
    QVERIFY(fake.queryReply("scope-b.local.", kDNSServiceType_A, bytes({192, 0, 2, 11})));
    QVERIFY(resolved.wait());
    QCOMPARE(resolved.at(1).at(0).value<QHostInfo>().addresses(),
             QList<QHostAddress>{QHostAddress("192.0.2.11")});
    QCOMPARE(resolved.at(1).at(1).toInt(), 111);
    QCOMPARE(errors.size(), 0);
}

void TestBonjourService::resolveWhileResolvingIsRefused()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceResolver resolver(nullptr, fake.library());
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    resolver.resolve(scope);
    {
        LogCapture log;
        // The capture covers this call alone: a refused resolve logs one line and must leave the
        // running one untouched, as the rest of the test shows by finishing it.
        resolver.resolve(otherScope);
        QCOMPARE(log.lines(), QStringList{"resolve in process, aborting"});
    }
    QCOMPARE(fake.liveOperations(), 1);
    QCOMPARE(fake.liveOperations("Scope B"), 0);

    QVERIFY(fake.resolveReply("Scope A", "scope-a.local.", 5025));
    QTRY_COMPARE(fake.liveOperations("scope-a.local."), 1);
    QVERIFY(fake.queryReply("scope-a.local.", kDNSServiceType_A, bytes({192, 0, 2, 10})));
    QVERIFY(resolved.wait());
    QCOMPARE(resolved.size(), 1);
    QCOMPARE(resolved.at(0).at(0).value<QHostInfo>().addresses(),
             QList<QHostAddress>{QHostAddress("192.0.2.10")});
}

// The address comes only from an address record (type A) of at least four
// bytes; any other answer is logged and the query goes on.
void TestBonjourService::addressRecords_data()
{
    QTest::addColumn<int>("rrtype");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("expected");

    // The 254 also shows that a byte above 127 is read as unsigned.
    QTest::newRow("address record") << 1 << bytes({10, 1, 2, 254}) << "10.1.2.254";
    // Bytes after the fourth are left out: 10, 1, 2, 3, 4, 5 gives 10.1.2.3.
    QTest::newRow("longer address record") << 1 << bytes({10, 1, 2, 3, 4, 5}) << "10.1.2.3";
    // An empty expected address marks a record that must be ignored.
    QTest::newRow("short address record") << 1 << bytes({10, 1}) << QString();
    QTest::newRow("empty address record") << 1 << QByteArray() << QString();
    // Type 28 is an IPv6 address record. Its 16 bytes are long enough, so the type alone must rule
    // it out.
    QTest::newRow("IPv6-only host")
        << 28 << bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}) << QString();
}

void TestBonjourService::addressRecords()
{
    QFETCH(int, rrtype);
    QFETCH(QByteArray, data);
    QFETCH(QString, expected);

    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceResolver resolver(nullptr, fake.library());
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    QSignalSpy errors(&resolver, &BonjourServiceResolver::error);
    resolver.resolve(scope);
    QVERIFY(fake.resolveReply("Scope A", "scope-a.local.", 5025));
    QTRY_COMPARE(fake.liveOperations("scope-a.local."), 1);
    // Capturing starts once the query is live, so the log holds what the answer causes and nothing
    // from the steps before.
    LogCapture log;
    QVERIFY(fake.queryReply("scope-a.local.", std::uint16_t(rrtype), data));
    if (expected.isEmpty()) {
        const QString ignored = QString("Bonjour address record ignored: type %1 length %2")
                                    .arg(rrtype)
                                    .arg(data.size());
        QTRY_COMPARE(log.lines(), QStringList{ignored});
        // Still waiting for an address: a proper record that follows is taken.
        QVERIFY(fake.queryReply("scope-a.local.", kDNSServiceType_A, bytes({192, 0, 2, 12})));
        // The checks below are shared by both cases and now expect the address of the record that
        // followed.
        expected = "192.0.2.12";
    }
    QVERIFY(resolved.wait());
    QCOMPARE(resolved.at(0).at(0).value<QHostInfo>().addresses(),
             QList<QHostAddress>{QHostAddress(expected)});
    QCOMPARE(errors.size(), 0);
}

void TestBonjourService::resolveFailures_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<DNSServiceErrorType>("code");
    QTest::addColumn<int>("liveOperations");

    // Open operations tell how far the resolve got: 0 when it was refused, 1 while just the
    // resolve is open, 2 once the address query is open as well.
    QTest::newRow("resolve refused") << "refuse resolve" << kDNSServiceErr_BadParam << 0;
    QTest::newRow("resolve has no descriptor") << "no socket" << kDNSServiceErr_Invalid << 1;
    QTest::newRow("resolve error reply") << "resolve error" << kDNSServiceErr_NoSuchName << 1;
    QTest::newRow("resolve service stops")
        << "drop resolve" << kDNSServiceErr_ServiceNotRunning << 1;
    // The resolve had already succeeded when the query was refused, so its own reference is the
    // one left.
    QTest::newRow("query refused") << "refuse query" << kDNSServiceErr_Unknown << 1;
    QTest::newRow("no address record") << "query error" << kDNSServiceErr_NoSuchRecord << 2;
    QTest::newRow("query service stops") << "drop query" << kDNSServiceErr_ServiceNotRunning << 2;
}

// Each failure is reported once, nothing is resolved, and the resolve stays
// under way (new requests are refused) until the resolver goes.
void TestBonjourService::resolveFailures()
{
    QFETCH(QString, failure);
    QFETCH(DNSServiceErrorType, code);
    QFETCH(int, liveOperations);

    FakeDnsSd fake(FAKEDNSSD_FULL);
    auto *resolver = new BonjourServiceResolver(nullptr, fake.library());
    QSignalSpy resolved(resolver, &BonjourServiceResolver::bonjourRecordResolved);
    QSignalSpy errors(resolver, &BonjourServiceResolver::error);
    // Set before resolve(), so that the first library call fails. The query failure below sets the
    // result only after resolve() has gone through.
    if (failure == "refuse resolve")
        fake.setResult(code);
    fake.setWithoutSocket(failure == "no socket");
    resolver->resolve(scope);
    if (failure == "resolve error")
        QVERIFY(fake.resolveReply("Scope A", "", 0, code));
    if (failure == "drop resolve")
        QVERIFY(fake.dropConnection("Scope A"));
    // Matches "refuse query", "query error" and "drop query", which all need a good resolve reply
    // before the query can fail.
    if (failure.contains("query")) {
        if (failure == "refuse query")
            fake.setResult(code);
        QVERIFY(fake.resolveReply("Scope A", "scope-a.local.", 5025));
    }
    // "refuse query" is left out because no query is open then, and waiting for one would time
    // out.
    if (failure == "query error" || failure == "drop query") {
        QTRY_COMPARE(fake.liveOperations("scope-a.local."), 1);
        if (failure == "query error")
            QVERIFY(fake.queryReply("scope-a.local.", kDNSServiceType_A, QByteArray(), code));
        else
            QVERIFY(fake.dropConnection("scope-a.local."));
    }
    QTRY_COMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).value<DNSServiceErrorType>(), code);
    // As in the browse test, these rounds would bring out a repeated error.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::processEvents();
    QCOMPARE(errors.size(), 1);
    QCOMPARE(resolved.size(), 0);
    QCOMPARE(fake.liveOperations(), liveOperations);
    // The row that leaves no operation open is not checked for this refusal.
    if (liveOperations > 0) {
        LogCapture log;
        resolver->resolve(otherScope);
        QCOMPARE(log.lines(), QStringList{"resolve in process, aborting"});
    }
    // Destruction must release what the failure left open, up to both the resolve and the query.
    delete resolver;
    QCOMPARE(fake.liveOperations(), 0);
}

// A resolve that answers again (another host) asks for the latest host only.
void TestBonjourService::laterResolveReplyReplacesTheQuery()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceResolver resolver(nullptr, fake.library());
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    resolver.resolve(scope);
    QVERIFY(fake.resolveReply("Scope A", "first.local.", 5025));
    QTRY_COMPARE(fake.liveOperations("first.local."), 1);
    // The first resolve operation is still open and can answer again. The new host gets its own
    // query, and the one for first.local. is released.
    QVERIFY(fake.resolveReply("Scope A", "second.local.", 5026));
    QTRY_COMPARE(fake.liveOperations("second.local."), 1);
    QCOMPARE(fake.liveOperations("first.local."), 0);
    QVERIFY(fake.queryReply("second.local.", kDNSServiceType_A, bytes({192, 0, 2, 13})));
    QVERIFY(resolved.wait());
    QCOMPARE(resolved.at(0).at(0).value<QHostInfo>().addresses(),
             QList<QHostAddress>{QHostAddress("192.0.2.13")});
    // The port comes from the latest reply too, 5026 and not 5025.
    QCOMPARE(resolved.at(0).at(1).toInt(), 5026);
}

void TestBonjourService::resolverReleasesOnDestruction()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    auto *resolver = new BonjourServiceResolver(nullptr, fake.library());
    resolver->resolve(scope);
    QVERIFY(fake.resolveReply("Scope A", "scope-a.local.", 5025));
    // Both the resolve and the address query are open here, so destruction has two references to
    // release.
    QTRY_COMPARE(fake.liveOperations(), 2);
    delete resolver;
    QCOMPARE(fake.liveOperations(), 0);
}

// The fake plays a reply only to an operation of its kind: a service named
// like the host of an earlier resolve gets no address record in its
// resolve callback (the DNS-SD fuzz target found that it did).
void TestBonjourService::fakeRepliesOnlyToTheirOwnKind()
{
    FakeDnsSd fake(FAKEDNSSD_FULL);
    BonjourServiceResolver resolver(nullptr, fake.library());
    QSignalSpy resolved(&resolver, &BonjourServiceResolver::bonjourRecordResolved);
    resolver.resolve(scope);
    // The host is deliberately given the name of the second service, so that "Scope B" first names
    // a query and later a resolve.
    QVERIFY(fake.resolveReply("Scope A", "Scope B", 5025));
    QTRY_COMPARE(fake.liveOperations("Scope B"), 1);
    QVERIFY(fake.queryReply("Scope B", kDNSServiceType_A, bytes({192, 0, 2, 10})));
    QVERIFY(resolved.wait());
    // The next resolve would be refused while this one is still being cleaned up.
    QTRY_COMPARE(fake.liveOperations(), 0);

    resolver.resolve(otherScope);
    // The open operation called "Scope B" is now the resolve, so the name alone no longer tells
    // which kind it is.
    QCOMPARE(fake.liveOperations("Scope B"), 1);
    // The fake returns false because no address query has that name; the resolve reply after it
    // must still go through.
    QVERIFY(!fake.queryReply("Scope B", kDNSServiceType_A, bytes({192, 0, 2, 11})));
    QVERIFY(fake.resolveReply("Scope B", "scope-b.local.", 5025));
    QTRY_COMPARE(fake.liveOperations("scope-b.local."), 1);
}

// The tests need an event loop for notifiers and timeouts but no GUI, so a core application is
// enough.
QTEST_GUILESS_MAIN(TestBonjourService)
#include "tst_bonjourservice.moc"
