/*
 * Exercises DnsSdLibrary, which resolves the DNS-SD functions at run time, against the installed
 * library, against fake ones and with a path where no library is. A fake records its last call as
 * text and returns a result set beforehand, so the result must be set before a call and the record
 * read after it. The text() overloads write arguments and results the way the fake does, which
 * reduces checking a call to comparing strings. wrapperTable() feeds two tests with the same rows:
 * one expects the call to reach the fake unchanged, the other expects the row's failure answer and
 * a log line.
 */
#include "discovery/dnssdlibrary.h"
#include "tests/common/logcapture.h"
#include "tests/common/servedlibrary.h"

#include <tarvikconfig.h>

#include <QDir>
#include <QLibrary>
#include <QtTest>

#include <functional>

namespace {

// A wrapper call; its result as text (addresses as numbers, nothing for void).
using DnsSdCall = std::function<QString(DnsSdLibrary &)>;

// Assigning this to a typed callback pointer deduces Args from that type, so one empty template
// serves the eight reply signatures below. The tests compare only the address.
template <typename... Args>
void DNSSD_API ignoreReply(Args...)
{
}

// Arguments whose values or addresses the fake library records.
struct Arguments
{
    DNSServiceRef ref;
    DNSRecordRef recordRef;
    TXTRecordRef txt;
    char text[kDNSServiceMaxDomainName];
    std::uint8_t length;
    const void *value;
    std::uint32_t size;
    unsigned char bytes[32];
    // Four bytes with the terminator, though the calls pass 3 as the length: a TXT value is
    // counted, not terminated.
    const char model[4] = "DSO";
} arguments;

// Made-up handles that go only to the fake library. They are compared as numbers: 0x1000 reads
// "4096" and 0x2000 reads "8192".
const DNSServiceRef service = reinterpret_cast<DNSServiceRef>(quintptr(0x1000));
const DNSRecordRef record = reinterpret_cast<DNSRecordRef>(quintptr(0x2000));
const DNSServiceDomainEnumReply domainReply = ignoreReply;
const DNSServiceRegisterReply registerReply = ignoreReply;
const DNSServiceBrowseReply browseReply = ignoreReply;
const DNSServiceResolveReply resolveReply = ignoreReply;
const DNSServiceQueryRecordReply queryReply = ignoreReply;
const DNSServiceGetAddrInfoReply addrInfoReply = ignoreReply;
const DNSServiceRegisterRecordReply registerRecordReply = ignoreReply;
const DNSServiceNATPortMappingReply natReply = ignoreReply;

// A null pointer reads "0", the same as the number zero, so a failure of "0" in the table fits
// both kinds of result.
QString text(const void *pointer)
{
    return QString::number(reinterpret_cast<quintptr>(pointer));
}

// Function pointers do not convert to const void *, so the callbacks need this template. It also
// takes typed object pointers such as &a.size, for which it is a closer match than the const void
// * overload.
template <typename Fn>
QString text(Fn *function)
{
    return QString::number(reinterpret_cast<quintptr>(function));
}

// Gives the characters, not the address. A const char * meant as an address has to be cast to
// const void * first.
QString text(const char *string)
{
    return QString::fromUtf8(string);
}

// Integers of other widths convert to this one. A literal 0 passed through joined() arrives as an
// int variable, so it stays a number and cannot turn into a null pointer.
QString text(qint64 number)
{
    return QString::number(number);
}

// Arguments as the fake library records them: separated by one space.
template <typename... Args>
QString joined(Args... args)
{
    // The braces keep the arguments in order: joined(service, record, 0) gives "4096 8192 0".
    return QStringList{text(args)...}.join(' ');
}

// The overload follows the wrapper's return type: error codes, counts and lengths read as numbers,
// a returned pointer as its address.
template <typename Result>
QString resultText(Result result)
{
    return text(result);
}

// Loading the same file again yields the copy already in the process, so this reads the record
// left by the call made through DnsSdLibrary. The library must export the function, as the
// resolved pointer is called directly.
const char *lastCallOf(const QString &libraryPath)
{
    using LastCallFn = const char *(*)();
    return reinterpret_cast<LastCallFn>(QLibrary::resolve(libraryPath, "fakeDnsSdLastCall"))();
}

// The value is as wide as a pointer because some of the functions return one. It stays in the
// loaded library, so a test sets it before relying on an answer.
void setResultOf(const QString &libraryPath, std::intptr_t result)
{
    using SetResultFn = void (*)(std::intptr_t);
    reinterpret_cast<SetResultFn>(QLibrary::resolve(libraryPath, "fakeDnsSdSetResult"))(result);
}

// The failure column holds text, so the error code is converted once here for the rows that return
// one.
const QString notRunning = QString::number(kDNSServiceErr_ServiceNotRunning);

// The file mapped into this process whose name starts with the given one, as
// the kernel lists it: canonical, whatever path the loader took it by.
QString mappedFile(const QString &fileNameStart)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return QString();
    // Read in one go: files under /proc report a size of 0, so a loop that asks for the end of the
    // file could stop before the first line.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // The fields before the path contain no slash, so the first one starts the path. Anonymous
        // mappings have none and give -1.
        const int path = line.indexOf('/');
        // Only the start has to match, as a soname is often a link: libx.so.1 may be mapped as
        // libx.so.1.0.0.
        if (path >= 0 &&
            QFileInfo(QString::fromLocal8Bit(line.mid(path))).fileName().startsWith(fileNameStart))
            return QString::fromLocal8Bit(line.mid(path));
    }
    // Nothing found gives an empty path, which cannot equal the non-empty name taken from the log.
    return QString();
}

}  // namespace

// QVariant carries the test data, so the call type has to be declared to it before a column can
// hold it. The macro specialises a Qt template and must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DnsSdCall)

class TestDnsSdLibrary : public QObject
{
    Q_OBJECT

private slots:
    void instanceLoadsTheInstalledLibrary();
    void missingLibraryFailsAgainWithoutCrash();
    void secondLoadAnswersAtOnce();
    // QtTest runs the slot with the _data suffix first, then the test once per row.
    void wrappersPassThrough_data();
    void wrappersPassThrough();
    void unresolvedWrapperFails_data();
    void unresolvedWrapperFails();
};

// The configured name is the runtime library's soname: it must load without
// a development package, the log must name the file the loader found for it,
// and its TXT record helpers must work through the wrappers (they stay inside
// the process: no daemon, no network).
void TestDnsSdLibrary::instanceLoadsTheInstalledLibrary()
{
    DnsSdLibrary *library = DnsSdLibrary::instance();
    QCOMPARE(DnsSdLibrary::instance(), library);
    // Has to exist before load(), or the line naming the file would be missed.
    LogCapture log;
    const QString name = QString::fromUtf8(TarvikConfig::DnsSdLibraryName);
    QVERIFY2(library->load(), qPrintable(name));
    const QString served = servedLibraryFile(log.lines(), name);
    QVERIFY2(!served.isEmpty(), qPrintable(log.lines().join('\n')));
    // Both sides are canonical, so symbolic links between the soname and the real file do not
    // matter.
    QCOMPARE(served, QFileInfo(mappedFile(name)).canonicalFilePath());
    // Whatever an older library lacks, the functions discovery calls are there.
    for (const char *used :
         {"DNSServiceRefSockFD", "DNSServiceProcessResult", "DNSServiceRefDeallocate",
          "DNSServiceBrowse", "DNSServiceResolve", "DNSServiceQueryRecord"})
        QVERIFY(!log.lines().contains(QString("Unable to resolve function %1").arg(used)));
    // The first line names the file; a library without some functions may add only lines of this
    // one kind.
    for (const QString &line : log.lines().mid(1))
        QVERIFY2(line.startsWith("Unable to resolve function "), qPrintable(line));

    TXTRecordRef txt;
    // With no buffer given, the library allocates one as values are added, hence the deallocation
    // at the end.
    library->TXTRecordCreate(&txt, 0, nullptr);
    QCOMPARE(library->TXTRecordSetValue(&txt, "model", 3, "DSO"), kDNSServiceErr_NoError);
    // Length and bytes are read after the value is set, since setting it may move the record to a
    // new buffer.
    const std::uint16_t length = library->TXTRecordGetLength(&txt);
    const void *bytes = library->TXTRecordGetBytesPtr(&txt);
    // One length byte, "model" (5), "=" (1) and "DSO" (3) make 10.
    QCOMPARE(length, std::uint16_t(10));
    QCOMPARE(library->TXTRecordGetCount(length, bytes), std::uint16_t(1));
    QVERIFY(library->TXTRecordContainsKey(length, bytes, "model"));
    std::uint8_t valueLength = 0;
    const void *value = library->TXTRecordGetValuePtr(length, bytes, "model", &valueLength);
    // The value points into the record and has no terminator, so its length must limit the
    // comparison.
    QCOMPARE(QByteArray(static_cast<const char *>(value), valueLength), QByteArray("DSO"));
    library->TXTRecordDeallocate(&txt);
}

void TestDnsSdLibrary::missingLibraryFailsAgainWithoutCrash()
{
    DnsSdLibrary library(QDir::temp().filePath("tarvik-no-such-dnssd-library"));
    // A failed load is tried anew: the second attempt must fail and log its one line just as the
    // first did.
    for (int attempt = 0; attempt < 2; ++attempt) {
        LogCapture log;
        QVERIFY(!library.load());
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().contains("tarvik-no-such-dnssd-library"),
                 qPrintable(log.lines().first()));
    }
}

void TestDnsSdLibrary::secondLoadAnswersAtOnce()
{
    DnsSdLibrary library(FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX);
    {
        LogCapture log;
        QVERIFY(library.load());
        QCOMPARE(servedLibraryFile(log.lines(), FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX),
                 QFileInfo(FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX).canonicalFilePath());
        // One absent function costs one log line but does not make load() fail.
        QCOMPARE(log.lines().mid(1),
                 QStringList{"Unable to resolve function TXTRecordGetItemAtIndex"});
    }
    {
        LogCapture log;
        QVERIFY(library.load());
        // An empty log shows that the second load() neither names the file nor resolves the
        // functions again.
        QCOMPARE(log.lines(), QStringList());
    }
    LogCapture log;
    std::uint8_t valueLength = 0;
    const void *value = nullptr;
    // Calling the absent function gives an error code and a log line instead of a jump through a
    // null pointer.
    QCOMPARE(library.TXTRecordGetItemAtIndex(0, nullptr, 0, 0, nullptr, &valueLength, &value),
             kDNSServiceErr_ServiceNotRunning);
    QCOMPARE(log.lines(), QStringList{"Function TXTRecordGetItemAtIndex not resolved in library"});
    // The functions that were found still reach the library. The result is set to 0 first so that
    // the count compared next is known.
    setResultOf(FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX, 0);
    QCOMPARE(library.TXTRecordGetCount(0, nullptr), std::uint16_t(0));
    QCOMPARE(lastCallOf(FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX), "TXTRecordGetCount 0 0");
}

// One row per wrapper: the call, the arguments the library must receive and
// what the wrapper answers while its function is not resolved (nothing for
// the functions without a result).
static void wrapperTable()
{
    QTest::addColumn<DnsSdCall>("call");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("failure");

    // Refers to the object with static storage, so the calls that capture it stay valid after this
    // function has returned and the rows run.
    Arguments &a = arguments;
    // The row name must be the exact function name: one test expects it at the start of the fake's
    // record, the other in the log line.
    const auto row = [](const char *name, DnsSdCall call, const QString &args,
                        const QString &failure) { QTest::newRow(name) << call << args << failure; };
    row(
        "DNSServiceGetProperty",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceGetProperty("DaemonVersion", a.bytes, &a.size));
        },
        joined("DaemonVersion", a.bytes, &a.size), notRunning);
    // A descriptor cannot be negative, so -1 stands for failure here in place of an error code.
    row(
        "DNSServiceRefSockFD",
        [](DnsSdLibrary &l) { return resultText(l.DNSServiceRefSockFD(service)); }, joined(service),
        "-1");
    row(
        "DNSServiceProcessResult",
        [](DnsSdLibrary &l) { return resultText(l.DNSServiceProcessResult(service)); },
        joined(service), notRunning);
    // Without a result to report, the call returns an empty string. The empty failure text also
    // tells wrappersPassThrough() not to expect a number.
    row(
        "DNSServiceRefDeallocate",
        [](DnsSdLibrary &l) {
            l.DNSServiceRefDeallocate(service);
            return QString();
        },
        joined(service), QString());
    // The flag is expected as 0x40, so the row checks the header's constant too; both sides read
    // "64".
    row(
        "DNSServiceEnumerateDomains",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceEnumerateDomains(&a.ref, kDNSServiceFlagsBrowseDomains, 3,
                                                           domainReply, &a.size));
        },
        joined(&a.ref, 0x40, 3, domainReply, &a.size), notRunning);
    // The port is expected as the 5025 passed in: the wrapper must not swap its bytes.
    row(
        "DNSServiceRegister",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceRegister(&a.ref, kDNSServiceFlagsNoAutoRename, 4, "scope",
                                                   "_lxi._tcp", "local.", "dso.local.", 5025, 7,
                                                   a.bytes, registerReply, &a.size));
        },
        joined(&a.ref, 8, 4, "scope", "_lxi._tcp", "local.", "dso.local.", 5025, 7, a.bytes,
               registerReply, &a.size),
        notRunning);
    // Type 16, length 5 and time to live 120 all differ, so swapped arguments would change the
    // record.
    row(
        "DNSServiceAddRecord",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceAddRecord(service, &a.recordRef, 0, 16, 5, a.bytes, 120));
        },
        joined(service, &a.recordRef, 0, 16, 5, a.bytes, 120), notRunning);
    row(
        "DNSServiceUpdateRecord",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceUpdateRecord(service, record, 0, 6, a.bytes, 121));
        },
        joined(service, record, 0, 6, a.bytes, 121), notRunning);
    row(
        "DNSServiceRemoveRecord",
        [](DnsSdLibrary &l) { return resultText(l.DNSServiceRemoveRecord(service, record, 0)); },
        joined(service, record, 0), notRunning);
    // The fake writes a null string as "(null)", so that text is expected here; text() would turn
    // a null const char * into an empty string.
    row(
        "DNSServiceBrowse",
        [&a](DnsSdLibrary &l) {
            return resultText(
                l.DNSServiceBrowse(&a.ref, 0, 0, "_lxi._tcp", nullptr, browseReply, &a.size));
        },
        joined(&a.ref, 0, 0, "_lxi._tcp", "(null)", browseReply, &a.size), notRunning);
    row(
        "DNSServiceResolve",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceResolve(&a.ref, 0, 0, "scope", "_lxi._tcp", "local.",
                                                  resolveReply, &a.size));
        },
        joined(&a.ref, 0, 0, "scope", "_lxi._tcp", "local.", resolveReply, &a.size), notRunning);
    row(
        "DNSServiceQueryRecord",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceQueryRecord(&a.ref, 0, 0, "dso.local.", kDNSServiceType_A,
                                                      kDNSServiceClass_IN, queryReply, &a.size));
        },
        joined(&a.ref, 0, 0, "dso.local.", 1, 1, queryReply, &a.size), notRunning);
    row(
        "DNSServiceGetAddrInfo",
        [&a](DnsSdLibrary &l) {
            return resultText(
                l.DNSServiceGetAddrInfo(&a.ref, 0, 2, 1, "dso.local.", addrInfoReply, &a.size));
        },
        joined(&a.ref, 0, 2, 1, "dso.local.", addrInfoReply, &a.size), notRunning);
    row(
        "DNSServiceCreateConnection",
        [&a](DnsSdLibrary &l) { return resultText(l.DNSServiceCreateConnection(&a.ref)); },
        joined(&a.ref), notRunning);
    row(
        "DNSServiceRegisterRecord",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceRegisterRecord(
                service, &a.recordRef, kDNSServiceFlagsShared, 5, "dso.local.", 1, 1, 4, a.bytes,
                240, registerRecordReply, &a.size));
        },
        joined(service, &a.recordRef, 0x10, 5, "dso.local.", 1, 1, 4, a.bytes, 240,
               registerRecordReply, &a.size),
        notRunning);
    row(
        "DNSServiceReconfirmRecord",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceReconfirmRecord(0, 6, "dso.local.", 1, 1, 4, a.bytes));
        },
        joined(0, 6, "dso.local.", 1, 1, 4, a.bytes), notRunning);
    // The neighbouring ports 5025 and 5026 differ, which would reveal an exchange of the two.
    row(
        "DNSServiceNATPortMappingCreate",
        [&a](DnsSdLibrary &l) {
            return resultText(l.DNSServiceNATPortMappingCreate(&a.ref, 0, 0, 2, 5025, 5026, 7200,
                                                               natReply, &a.size));
        },
        joined(&a.ref, 0, 0, 2, 5025, 5026, 7200, natReply, &a.size), notRunning);
    row(
        "DNSServiceConstructFullName",
        [&a](DnsSdLibrary &l) {
            return resultText(
                l.DNSServiceConstructFullName(a.text, "scope", "_lxi._tcp", "local."));
        },
        joined(static_cast<const void *>(a.text), "scope", "_lxi._tcp", "local."), notRunning);
    row(
        "TXTRecordCreate",
        [&a](DnsSdLibrary &l) {
            l.TXTRecordCreate(&a.txt, 32, a.bytes);
            return QString();
        },
        joined(&a.txt, 32, a.bytes), QString());
    row(
        "TXTRecordDeallocate",
        [&a](DnsSdLibrary &l) {
            l.TXTRecordDeallocate(&a.txt);
            return QString();
        },
        joined(&a.txt), QString());
    // The expected value pointer is cast because model is a const char array: uncast it would read
    // "DSO" instead of its address.
    row(
        "TXTRecordSetValue",
        [&a](DnsSdLibrary &l) {
            return resultText(l.TXTRecordSetValue(&a.txt, "model", 3, a.model));
        },
        joined(&a.txt, "model", 3, static_cast<const void *>(a.model)), notRunning);
    row(
        "TXTRecordRemoveValue",
        [&a](DnsSdLibrary &l) { return resultText(l.TXTRecordRemoveValue(&a.txt, "model")); },
        joined(&a.txt, "model"), notRunning);
    row(
        "TXTRecordGetLength",
        [&a](DnsSdLibrary &l) { return resultText(l.TXTRecordGetLength(&a.txt)); }, joined(&a.txt),
        "0");
    row(
        "TXTRecordGetBytesPtr",
        [&a](DnsSdLibrary &l) { return resultText(l.TXTRecordGetBytesPtr(&a.txt)); },
        joined(&a.txt), "0");
    row(
        "TXTRecordContainsKey",
        [&a](DnsSdLibrary &l) { return resultText(l.TXTRecordContainsKey(9, a.bytes, "model")); },
        joined(9, a.bytes, "model"), "0");
    row(
        "TXTRecordGetValuePtr",
        [&a](DnsSdLibrary &l) {
            return resultText(l.TXTRecordGetValuePtr(10, a.bytes, "model", &a.length));
        },
        joined(10, a.bytes, "model", &a.length), "0");
    row(
        "TXTRecordGetCount",
        [&a](DnsSdLibrary &l) { return resultText(l.TXTRecordGetCount(11, a.bytes)); },
        joined(11, a.bytes), "0");
    // sizeof is applied to the array itself, so the size passed is kDNSServiceMaxDomainName and
    // not that of a pointer.
    row(
        "TXTRecordGetItemAtIndex",
        [&a](DnsSdLibrary &l) {
            return resultText(l.TXTRecordGetItemAtIndex(12, a.bytes, 1, sizeof a.text, a.text,
                                                        &a.length, &a.value));
        },
        joined(12, a.bytes, 1, sizeof a.text, static_cast<const void *>(a.text), &a.length,
               &a.value),
        notRunning);
}

void TestDnsSdLibrary::wrappersPassThrough_data()
{
    wrapperTable();
}

void TestDnsSdLibrary::wrappersPassThrough()
{
    QFETCH(DnsSdCall, call);
    // This local string hides the global object of the same name; the row's call still uses the
    // global one.
    QFETCH(QString, arguments);
    QFETCH(QString, failure);

    DnsSdLibrary library(FAKEDNSSD_FULL);
    QVERIFY(library.load());
    // Two results show that the answer comes from the library and is no constant. 4242 also fits
    // the 16-bit results, so it comes back uncut.
    for (const std::intptr_t result : {0, 4242}) {
        setResultOf(FAKEDNSSD_FULL, result);
        LogCapture log;
        const QString answer = call(library);
        QCOMPARE(answer, failure.isEmpty() ? QString() : QString::number(result));
        // For DNSServiceRefSockFD this expects "DNSServiceRefSockFD 4096".
        QCOMPARE(QString(lastCallOf(FAKEDNSSD_FULL)),
                 QString("%1 %2").arg(QTest::currentDataTag(), arguments));
        QCOMPARE(log.lines(), QStringList());
    }
}

void TestDnsSdLibrary::unresolvedWrapperFails_data()
{
    wrapperTable();
}

void TestDnsSdLibrary::unresolvedWrapperFails()
{
    QFETCH(DnsSdCall, call);
    QFETCH(QString, failure);

    // load() is not called, so no function is resolved. A wrapper that tried to load by itself
    // would add the line about the missing file, and the log must hold exactly one.
    DnsSdLibrary library(QDir::temp().filePath("tarvik-no-such-dnssd-library"));
    LogCapture log;
    QCOMPARE(call(library), failure);
    QCOMPARE(
        log.lines(),
        QStringList{QString("Function %1 not resolved in library").arg(QTest::currentDataTag())});
}

// Needs no display: a QCoreApplication is enough for these tests.
QTEST_GUILESS_MAIN(TestDnsSdLibrary)
#include "tst_dnssdlibrary.moc"
