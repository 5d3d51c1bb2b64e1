/*
 * Tests a VISA library the way a client uses it: its functions are resolved from the built shared
 * object into the global visa table, then called over loopback TCP against simulator processes and
 * scripted servers. initTestCase() loads the library and starts one simulator that the ordinary
 * tests share, while tests that freeze, kill, lock or stall an instrument start their own on
 * another address. A typical test writes a configuration, opens a resource manager, opens a
 * session in it and sends commands through query(). The exception handler leaves what it saw in
 * the global exceptionRecord.
 */
#include "tests/common/dsosimprocess.h"
#include "tests/common/hostileserver.h"
#include "visa/visatypes.h"

#include <QElapsedTimer>
#include <QLibrary>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>

namespace {

// Every test instrument listens on its own loopback address with an
// unprivileged portmapper port, so ctest -j and runs without root both work.
const QString simAddress = QStringLiteral("127.0.0.41");
const QString dropAddress = QStringLiteral("127.0.0.42");
const QString frozenAddress = QStringLiteral("127.0.0.43");
// An instrument whose lock and link table the tests fill, one that stalls in
// the middle of answers, and the hostile servers.
const QString lockAddress = QStringLiteral("127.0.0.100");
const QString stallAddress = QStringLiteral("127.0.0.101");
const QString hostileAddress = QStringLiteral("127.0.0.102");
// The same port is used on each address, so one portmapper-port line in the configuration reaches
// whichever instrument a test opens. It is a string because it goes into command lines and
// configuration text; the tests with a HostileServer convert it with toUShort().
const QString portmapperPort = QStringLiteral("11141");
// Generous bound of waits for events of another thread.
constexpr int EventBoundMs = 60000;
const QByteArray simIdentity = "LANVISA,SIM-A,0001,1.0";

// The 25 functions, resolved from the built libvisa.so as the product does.
struct VisaApi
{
    ViOpenDefaultRMFn viOpenDefaultRM = nullptr;
    ViFindRsrcFn viFindRsrc = nullptr;
    ViFindNextFn viFindNext = nullptr;
    ViParseRsrcFn viParseRsrc = nullptr;
    ViParseRsrcExFn viParseRsrcEx = nullptr;
    ViOpenFn viOpen = nullptr;
    ViCloseFn viClose = nullptr;
    ViInstallHandlerFn viInstallHandler = nullptr;
    ViUninstallHandlerFn viUninstallHandler = nullptr;
    ViEnableEventFn viEnableEvent = nullptr;
    ViSetAttributeFn viSetAttribute = nullptr;
    ViGetAttributeFn viGetAttribute = nullptr;
    ViStatusDescFn viStatusDesc = nullptr;
    ViTerminateFn viTerminate = nullptr;
    ViLockFn viLock = nullptr;
    ViUnlockFn viUnlock = nullptr;
    ViDisableEventFn viDisableEvent = nullptr;
    ViDiscardEventsFn viDiscardEvents = nullptr;
    ViWaitOnEventFn viWaitOnEvent = nullptr;
    ViReadFn viRead = nullptr;
    ViReadAsyncFn viReadAsync = nullptr;
    ViWriteFn viWrite = nullptr;
    ViWriteAsyncFn viWriteAsync = nullptr;
    ViReadSTBFn viReadSTB = nullptr;
    ViClearFn viClear = nullptr;

    // Fills the table and returns false if a symbol is missing. A failed lookup does not end the
    // run, it leaves that pointer null, so the table may only be used after load() has returned
    // true.
    bool load(QLibrary &library)
    {
        bool ok = true;
        const auto resolve = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(library.resolve(name));
            ok = ok && fn;
        };
        resolve(viOpenDefaultRM, "viOpenDefaultRM");
        resolve(viFindRsrc, "viFindRsrc");
        resolve(viFindNext, "viFindNext");
        resolve(viParseRsrc, "viParseRsrc");
        resolve(viParseRsrcEx, "viParseRsrcEx");
        resolve(viOpen, "viOpen");
        resolve(viClose, "viClose");
        resolve(viInstallHandler, "viInstallHandler");
        resolve(viUninstallHandler, "viUninstallHandler");
        resolve(viEnableEvent, "viEnableEvent");
        resolve(viSetAttribute, "viSetAttribute");
        resolve(viGetAttribute, "viGetAttribute");
        resolve(viStatusDesc, "viStatusDesc");
        resolve(viTerminate, "viTerminate");
        resolve(viLock, "viLock");
        resolve(viUnlock, "viUnlock");
        resolve(viDisableEvent, "viDisableEvent");
        resolve(viDiscardEvents, "viDiscardEvents");
        resolve(viWaitOnEvent, "viWaitOnEvent");
        resolve(viRead, "viRead");
        resolve(viReadAsync, "viReadAsync");
        resolve(viWrite, "viWrite");
        resolve(viWriteAsync, "viWriteAsync");
        resolve(viReadSTB, "viReadSTB");
        resolve(viClear, "viClear");
        return ok;
    }
};

VisaApi visa;

// What the exception handler saw, read inside the handler as the product does.
struct ExceptionRecord
{
    // Guards the fields below. Do not hold it across a session call that can fail: the library may
    // then run recordException() on the same thread, which takes this mutex again, and a QMutex is
    // not recursive.
    QMutex mutex;
    int calls = 0;
    QByteArray operation;
    QByteArray resource;
    ViStatus status = VI_SUCCESS;
    ViStatus closeStatus = VI_ERROR_SYSTEM_ERROR;
    ViEvent event = 0;
    Qt::HANDLE thread = nullptr;
};
ExceptionRecord exceptionRecord;

// Queries first and closes last: the event's attributes can be read only while the event exists,
// and the handler closes it itself. The results sit in locals until then, and the mutex is taken
// only after the last library call, so this function never enters the library with the lock held.
ViStatus VISA_CALL recordException(ViSession vi, ViEventType, ViEvent event, ViAddr)
{
    char resource[256] = {};
    char operation[256] = {};
    ViStatus status = VI_SUCCESS;
    visa.viGetAttribute(vi, VI_ATTR_RSRC_NAME, resource);
    visa.viGetAttribute(event, VI_ATTR_OPER_NAME, operation);
    visa.viGetAttribute(event, VI_ATTR_STATUS, &status);
    const ViStatus closed = visa.viClose(event);
    QMutexLocker lock(&exceptionRecord.mutex);
    ++exceptionRecord.calls;
    exceptionRecord.operation = operation;
    exceptionRecord.resource = resource;
    exceptionRecord.status = status;
    exceptionRecord.closeStatus = closed;
    exceptionRecord.event = event;
    exceptionRecord.thread = QThread::currentThreadId();
    return VI_SUCCESS;
}

// The "kind" column of tests that run once per resource kind.
void addResourceKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("INSTR") << "INSTR";
    QTest::newRow("SOCKET") << "SOCKET";
}

// Goes by the end of the name alone, in either case. An alias is judged by its own spelling, not
// by its target: GPIB0::7::INSTR yields false, which fits as long as it points at a VXI-11
// instrument.
bool isSocket(const QString &resource)
{
    return resource.endsWith(QLatin1String("SOCKET"), Qt::CaseInsensitive);
}

// The command as a client sends it: raw sockets need the line feed that ends
// a message there; VXI-11 ends it with END.
QByteArray command(const QString &resource, const QByteArray &text)
{
    return isSocket(resource) ? text + '\n' : text;
}

// Builds the answer expected to TEST:BLOCK?: '#', the number of digits in the length, the length,
// the data and a line feed. For size 1000 that is "#41000", 1000 data bytes and the line feed,
// 1007 bytes together.
QByteArray blockAnswer(int size)
{
    const QByteArray length = QByteArray::number(size);
    QByteArray answer = '#' + QByteArray::number(length.size()) + length;
    answer.reserve(answer.size() + size + 1);
    for (int i = 0; i < size; ++i) {
        // The pattern runs from 0 to 255, so from size 11 on the data itself holds a line feed
        // (value 10). A raw-socket read that ended at the first line feed would stop after the
        // header and 11 data bytes.
        answer.append(char(i % 256));
    }
    return answer + '\n';
}

}  // namespace

// Qt Test runs the private slots in the order declared, with initTestCase() first and
// cleanupTestCase() last, and calls a test once per row of its matching _data slot. The tests
// share the loaded library, the temporary directory, the simulator and the LANVISA_CONFIG
// variable, which keeps its value from one test to the next until a test sets or clears it.
class TestLanVisa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void exportsTheVisaApi();
    void identify_data();
    void identify();
    void largeBlock_data();
    void largeBlock();
    void unreadRestIsDropped_data();
    void unreadRestIsDropped();
    void timeoutCallsExceptionHandler_data();
    void timeoutCallsExceptionHandler();
    void lateReplyIsDropped();
    void droppedLinkFails_data();
    void droppedLinkFails();
    void findResources_data();
    void findResources();
    void findNothingListed_data();
    void findNothingListed();
    void brokenConfigurationFailsOpenDefaultRM();
    void parseResourceNames_data();
    void parseResourceNames();
    void statusDescriptionsAndStaleHandles();
    void concurrentSessions();
    void oneSessionFromTwoThreads();
    void exclusiveOpenOfLockedDeviceFails();
    void lockedDeviceRefuses_data();
    void lockedDeviceRefuses();
    void fullLinkTableFailsOpen();
    void ioErrorEndingTheAnswerFailsRead();
    void readKeepsItsDeadline_data();
    void readKeepsItsDeadline();
    void closeEndsPendingRead_data();
    void closeEndsPendingRead();
    void stalledAnswerIsDropped_data();
    void stalledAnswerIsDropped();
    void lateAnswerIsDropped_data();
    void lateAnswerIsDropped();

private:
    // Writes a configuration file, points the library at it and opens a
    // resource manager; 0 on failure.
    ViSession openResourceManager(const QByteArray &configuration);
    ViSession openSession(ViSession rm, const QString &resource);
    // A resource manager that finds instruments at the tests' portmapper port
    // (in *rm; the caller closes it) and a session of kind ("INSTR" or
    // "SOCKET") on address in it; 0 when either fails.
    ViSession openAt(const QString &address, const QString &kind, ViSession *rm);
    // Writes the command and reads its answer in chunks; every chunk status
    // but the last is recorded.
    ViStatus query(ViSession vi, const QString &resource, const QByteArray &text,
                   QByteArray &answer, ViUInt32 chunk = 51200, QList<ViStatus> *statuses = nullptr);

    // A resource of kind ("INSTR" or "SOCKET") on address.
    static QString resourceAt(const QString &address, const QString &kind);
    // dsosim's arguments for the test instrument on address.
    static QStringList simArguments(const QString &address, const QStringList &faults = {});

    QLibrary m_library;
    QTemporaryDir m_dir;
    DsoSimProcess m_sim;
    int m_configs = 0;
};

// A failed check here makes Qt Test skip the test functions, so they may rely on a filled visa
// table, a usable m_dir and a listening m_sim. Loading the library explicitly first gives the
// loader's own message on failure, where resolve() would only return null.
void TestLanVisa::initTestCase()
{
    m_library.setFileName(QStringLiteral(LANVISA_PATH));
    QVERIFY2(m_library.load(), qPrintable(m_library.errorString()));
    QVERIFY(visa.load(m_library));
    QVERIFY(m_dir.isValid());
    QVERIFY(m_sim.start({"--listen", simAddress, "--family", "generic", "--idn",
                         QString::fromLatin1(simIdentity), "--portmapper-port", portmapperPort}));
}

// Runs before each test function and each data row. The resource, closeStatus, event and thread
// fields keep their values from an earlier run, so a test must check calls before it reads them.
void TestLanVisa::init()
{
    QMutexLocker lock(&exceptionRecord.mutex);
    exceptionRecord.calls = 0;
    exceptionRecord.operation.clear();
    exceptionRecord.status = VI_SUCCESS;
}

void TestLanVisa::cleanupTestCase()
{
    m_sim.stop();
}

// Each call writes a new numbered file, names it in LANVISA_CONFIG and opens a resource manager,
// which reads the file as it opens. The variable stays set afterwards; tests that want no
// configuration unset it first.
ViSession TestLanVisa::openResourceManager(const QByteArray &configuration)
{
    const QString path = m_dir.filePath(QStringLiteral("lanvisa-%1.conf").arg(++m_configs));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration) != configuration.size()) {
        return 0;
    }
    // QFile buffers its writes, so the text has to reach the file before viOpenDefaultRM() looks
    // for it.
    file.close();
    qputenv("LANVISA_CONFIG", QFile::encodeName(path));
    ViSession rm = 0;
    return visa.viOpenDefaultRM(&rm) == VI_SUCCESS ? rm : 0;
}

ViSession TestLanVisa::openSession(ViSession rm, const QString &resource)
{
    ViSession vi = 0;
    const ViStatus status = visa.viOpen(rm, resource.toLatin1().constData(), VI_NULL, VI_NULL, &vi);
    if (status != VI_SUCCESS) {
        qWarning() << "viOpen" << resource << Qt::hex << status;
        return 0;
    }
    return vi;
}

ViSession TestLanVisa::openAt(const QString &address, const QString &kind, ViSession *rm)
{
    *rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    return *rm ? openSession(*rm, resourceAt(address, kind)) : 0;
}

// Sends one command, framed by command(), then reads until a status other than VI_SUCCESS_MAX_CNT
// ends the answer. That status is returned, be it VI_SUCCESS or an error, and a failed write
// returns before any read. After a read error, answer holds what arrived up to then:
// stalledAnswerIsDropped() finds its 1000 bytes next to VI_ERROR_TMO.
ViStatus TestLanVisa::query(ViSession vi, const QString &resource, const QByteArray &text,
                            QByteArray &answer, ViUInt32 chunk, QList<ViStatus> *statuses)
{
    answer.clear();
    const QByteArray out = command(resource, text);
    ViStatus status = visa.viWrite(vi, reinterpret_cast<ViConstBuf>(out.constData()),
                                   ViUInt32(out.size()), nullptr);
    if (status < VI_SUCCESS) {
        return status;
    }
    QByteArray buffer(int(chunk), '\0');
    do {
        ViUInt32 got = 0;
        status = visa.viRead(vi, reinterpret_cast<ViBuf>(buffer.data()), chunk, &got);
        // A count above the buffer's size would make the append below read past the buffer, so it
        // ends the query as an error.
        if (got > chunk) {
            return VI_ERROR_SYSTEM_ERROR;
        }
        answer.append(buffer.constData(), int(got));
        // One entry per viRead, the final status included. largeBlock() depends on this when it
        // compares the number of entries with the number of reads.
        if (statuses) {
            statuses->append(status);
        }
    } while (status == VI_SUCCESS_MAX_CNT);
    return status;
}

void TestLanVisa::exportsTheVisaApi()
{
    // Resolved in initTestCase; nothing beyond the 25 is needed, and the
    // codec inside stays hidden.
    QVERIFY(!m_library.resolve("_ZN6oncrpc9XdrWriter9putUint32Ej"));
}

void TestLanVisa::identify_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QByteArray>("configuration");
    // The port setting and both aliases go to each row, so plain names are opened with aliases
    // present as well. The last row checks matching by meaning rather than spelling: "gpib::7" has
    // no board, no class and other case, yet must find GPIB0::7::INSTR.
    const QByteArray aliases =
        "portmapper-port " + portmapperPort.toLatin1() +
        "\nalias GPIB0::7::INSTR TCPIP::" + simAddress.toLatin1() +
        "::INSTR\nalias USB0::0x1234::0x5678::SN1::INSTR TCPIP0::" + simAddress.toLatin1() +
        "::5025::SOCKET\n";
    QTest::newRow("INSTR") << "TCPIP::" + simAddress + "::INSTR" << aliases;
    QTest::newRow("INSTR, board and device")
        << "tcpip0::" + simAddress + "::inst0::instr" << aliases;
    QTest::newRow("SOCKET") << "TCPIP0::" + simAddress + "::5025::SOCKET" << aliases;
    QTest::newRow("GPIB alias") << QStringLiteral("GPIB0::7::INSTR") << aliases;
    QTest::newRow("GPIB alias, other spelling") << QStringLiteral("gpib::7") << aliases;
}

// After the identity the attributes are compared. VI_ATTR_TCPIP_ADDR must give the address really
// connected to, so for an alias it is the target's, whereas VI_ATTR_RSRC_NAME must repeat the name
// as it was opened, "gpib::7" included. The 2000 ms are the timeout of a session on which none has
// been set.
void TestLanVisa::identify()
{
    QFETCH(QString, resource);
    QFETCH(QByteArray, configuration);
    const ViSession rm = openResourceManager(configuration);
    QVERIFY(rm);
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    // The alias's target decides the framing; GPIB is aliased onto VXI-11.
    QByteArray answer;
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');

    char text[256] = {};
    QCOMPARE(visa.viGetAttribute(vi, VI_ATTR_TCPIP_ADDR, text), VI_SUCCESS);
    QCOMPARE(QString::fromLatin1(text), simAddress);
    QCOMPARE(visa.viGetAttribute(vi, VI_ATTR_RSRC_NAME, text), VI_SUCCESS);
    QCOMPARE(QString::fromLatin1(text), resource);
    ViUInt32 timeout = 0;
    QCOMPARE(visa.viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    QCOMPARE(timeout, 2000u);

    QCOMPARE(visa.viClose(vi), VI_SUCCESS);
    QCOMPARE(visa.viClose(rm), VI_SUCCESS);
}

void TestLanVisa::largeBlock_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunk");
    const QString instr = "TCPIP::" + simAddress + "::INSTR";
    const QString socket = "TCPIP::" + simAddress + "::5025::SOCKET";
    QTest::newRow("INSTR 5 MB") << instr << 5000000 << 51200;
    QTest::newRow("SOCKET 5 MB") << socket << 5000000 << 51200;
    // Small chunks split the block header and the data at every position.
    QTest::newRow("INSTR small chunks") << instr << 1000 << 7;
    QTest::newRow("SOCKET small chunks") << socket << 1000 << 7;
    // The answer has 1007 bytes, so the first read takes everything but the line feed and a second
    // read returns that single byte.
    QTest::newRow("SOCKET chunk = whole answer") << socket << 1000 << 1006;
    // Over VXI-11 the instrument is asked for more than one read takes; the
    // rest, END included, waits in the library for the following reads.
    QTest::newRow("INSTR END with the last of a full read") << instr << 1000 << 503;
    QTest::newRow("INSTR END in a read's middle") << instr << 100000 << 51200;
    QTest::newRow("INSTR chunk above what is asked ahead") << instr << 5000000 << 3000000;
}

void TestLanVisa::largeBlock()
{
    QFETCH(QString, resource);
    QFETCH(int, size);
    QFETCH(int, chunk);
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 20000), VI_SUCCESS);

    QByteArray answer;
    QList<ViStatus> statuses;
    QCOMPARE(query(vi, resource, "TEST:BLOCK? " + QByteArray::number(size), answer, ViUInt32(chunk),
                   &statuses),
             VI_SUCCESS);
    // The number of reads checked below is the answer's size divided by the chunk, rounded up. For
    // 1007 bytes in chunks of 7 it is (1007 + 6) / 7 = 144: 143 full reads and one of 6 bytes.
    const QByteArray expected = blockAnswer(size);
    QCOMPARE(answer.size(), expected.size());
    QVERIFY(answer == expected);
    // Every read but the last filled its buffer and said so.
    QCOMPARE(statuses.size(), (expected.size() + chunk - 1) / chunk);
    QCOMPARE(statuses.count(VI_SUCCESS_MAX_CNT), statuses.size() - 1);
    QCOMPARE(statuses.last(), VI_SUCCESS);

    // The stream is still in step afterwards.
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');
    // Closing a resource manager closes the sessions opened in it, so vi needs no viClose() of its
    // own. Later tests rely on the same.
    visa.viClose(rm);
}

void TestLanVisa::unreadRestIsDropped_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("viClear") << true;
    QTest::newRow("next command") << false;
}

// Reads 1000 of the answer's 100009 bytes, hence VI_SUCCESS_MAX_CNT, and leaves the rest. Then
// *IDN? is asked, after viClear() or straight away, and must get its own answer.
void TestLanVisa::unreadRestIsDropped()
{
    QFETCH(bool, clear);
    ViSession rm = 0;
    const QString resource = resourceAt(simAddress, "INSTR");
    const ViSession vi = openAt(simAddress, "INSTR", &rm);
    QVERIFY(vi);
    const QByteArray out = "TEST:BLOCK? 100000";
    QCOMPARE(visa.viWrite(vi, reinterpret_cast<ViConstBuf>(out.constData()), ViUInt32(out.size()),
                          nullptr),
             VI_SUCCESS);
    QByteArray head(1000, '\0');
    ViUInt32 got = 0;
    QCOMPARE(visa.viRead(vi, reinterpret_cast<ViBuf>(head.data()), ViUInt32(head.size()), &got),
             VI_SUCCESS_MAX_CNT);
    QCOMPARE(int(got), head.size());
    QVERIFY(head == blockAnswer(100000).left(head.size()));

    // The rest of the block, received already or not, never reaches a later read.
    if (clear) {
        QCOMPARE(visa.viClear(vi), VI_SUCCESS);
    }
    QByteArray answer;
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');
    visa.viClose(rm);
}

void TestLanVisa::timeoutCallsExceptionHandler_data()
{
    QTest::addColumn<QString>("resource");
    QTest::newRow("INSTR") << "TCPIP::" + simAddress + "::INSTR";
    QTest::newRow("SOCKET") << "TCPIP::" + simAddress + "::5025::SOCKET";
}

// TEST:HANG? brings no answer within the 700 ms, so viRead fails with VI_ERROR_TMO. The handler
// must have run once, on the calling thread, before query() returned, with the operation, status
// and resource name of the failed call readable through its arguments.
void TestLanVisa::timeoutCallsExceptionHandler()
{
    QFETCH(QString, resource);
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    // The handler goes in before the event is enabled: VISA refuses VI_HNDLR while no handler is
    // installed.
    QCOMPARE(visa.viInstallHandler(vi, VI_EVENT_EXCEPTION, recordException, nullptr), VI_SUCCESS);
    QCOMPARE(visa.viEnableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL), VI_SUCCESS);
    const ViUInt32 timeoutMs = 700;
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs), VI_SUCCESS);

    QByteArray answer;
    QElapsedTimer timer;
    // Started before the write, so the measured time covers the whole query and cannot be shorter
    // than the read's own wait. The check below leaves 5 ms for rounding: 695 ms passes, 694 does
    // not.
    timer.start();
    QCOMPARE(query(vi, resource, "TEST:HANG?", answer), VI_ERROR_TMO);
    // Not before the configured time (the upper bound is the test's timeout).
    QVERIFY2(timer.elapsed() >= timeoutMs - 5, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(answer.isEmpty());

    QMutexLocker lock(&exceptionRecord.mutex);
    QCOMPARE(exceptionRecord.calls, 1);
    QCOMPARE(exceptionRecord.operation, QByteArray("viRead"));
    QCOMPARE(exceptionRecord.status, VI_ERROR_TMO);
    QCOMPARE(QString::fromLatin1(exceptionRecord.resource), resource);
    QCOMPARE(exceptionRecord.closeStatus, VI_SUCCESS);
    QCOMPARE(exceptionRecord.thread, QThread::currentThreadId());
    // The event lived only while the handler ran.
    char text[256] = {};
    QCOMPARE(visa.viGetAttribute(exceptionRecord.event, VI_ATTR_OPER_NAME, text),
             VI_ERROR_INV_OBJECT);
    // Released before more calls are made on the session: if one of them failed, recordException()
    // would run on this thread and wait for ever on the mutex the thread already holds.
    lock.unlock();

    // The session still works once the instrument is told to drop the query.
    if (!isSocket(resource)) {
        QCOMPARE(visa.viClear(vi), VI_SUCCESS);
        QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
        QCOMPARE(query(vi, resource, "*IDN?", answer), VI_SUCCESS);
        QCOMPARE(answer, simIdentity + '\n');
    }
    visa.viClose(rm);
}

// Uses a simulator of its own, because pause() stops the whole process. The command is written
// while the simulator still runs; only the read falls into the pause and ends at the client's 300
// ms limit. Resuming lets the held-up reply go out.
void TestLanVisa::lateReplyIsDropped()
{
    DsoSimProcess sim;
    QVERIFY(sim.start(
        {"--listen", frozenAddress, "--family", "generic", "--portmapper-port", portmapperPort}));
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QString resource = "TCPIP::" + frozenAddress + "::INSTR";
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    QCOMPARE(visa.viWrite(vi, reinterpret_cast<ViConstBuf>("*IDN?"), 5, nullptr), VI_SUCCESS);
    // The instrument stops answering: the client gives up on its own.
    QVERIFY(sim.pause());
    char buffer[256] = {};
    ViUInt32 got = 0;
    const ViStatus status = visa.viRead(vi, reinterpret_cast<ViBuf>(buffer), sizeof buffer, &got);
    QVERIFY(sim.resume());
    QCOMPARE(status, VI_ERROR_TMO);
    // Its reply to the abandoned read arrives late and must not be taken for
    // the answer of the next query.
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    QByteArray answer;
    // *OPC? is answered with "1", which cannot be confused with an identity, so a late reply taken
    // for this answer would fail the comparison.
    QCOMPARE(query(vi, resource, "*OPC?", answer), VI_SUCCESS);
    QCOMPARE(answer, QByteArray("1\n"));
    visa.viClose(rm);
}

void TestLanVisa::droppedLinkFails_data()
{
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QStringList>("fault");
    const QString instr = "TCPIP::" + dropAddress + "::INSTR";
    const QString socket = "TCPIP::" + dropAddress + "::5025::SOCKET";
    const QStringList midTransfer = {"--drop-during-transfer", "100000"};
    // An empty fault list marks the rows in which the test kills the simulator itself.
    const QStringList killed;
    QTest::newRow("INSTR, dropped mid-transfer") << instr << midTransfer;
    QTest::newRow("SOCKET, dropped mid-transfer") << socket << midTransfer;
    QTest::newRow("INSTR, simulator killed") << instr << killed;
    QTest::newRow("SOCKET, simulator killed") << socket << killed;
}

// The link is lost either through the simulator's own fault option or by kill() once the session
// is open. The failing status may be VI_ERROR_CONN_LOST or VI_ERROR_IO, but the handler must have
// seen the same one that query() returned. The dead session must still close with VI_SUCCESS.
void TestLanVisa::droppedLinkFails()
{
    QFETCH(QString, resource);
    QFETCH(QStringList, fault);
    DsoSimProcess sim;
    QVERIFY(sim.start(QStringList{"--listen", dropAddress, "--family", "generic",
                                  "--portmapper-port", portmapperPort} +
                      fault));
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    QCOMPARE(visa.viInstallHandler(vi, VI_EVENT_EXCEPTION, recordException, nullptr), VI_SUCCESS);
    QCOMPARE(visa.viEnableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL), VI_SUCCESS);
    if (fault.isEmpty()) {
        sim.kill();
    }
    QByteArray answer;
    const ViStatus status = query(vi, resource, "TEST:BLOCK? 1000000", answer);
    QVERIFY2(status == VI_ERROR_CONN_LOST || status == VI_ERROR_IO,
             qPrintable(QString::number(quint32(status), 16)));
    QVERIFY(exceptionRecord.calls >= 1);
    QCOMPARE(exceptionRecord.status, status);
    // Later calls fail at once instead of hanging.
    QVERIFY(query(vi, resource, "*IDN?", answer) < VI_SUCCESS);
    QCOMPARE(visa.viClose(vi), VI_SUCCESS);
    visa.viClose(rm);
}

void TestLanVisa::findResources_data()
{
    QTest::addColumn<QByteArray>("expression");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = {"TCPIP0::127.0.0.41::INSTR", "TCPIP0::127.0.0.41::5025::SOCKET",
                             "GPIB0::7::INSTR"};
    QTest::newRow("everything") << QByteArray("?*") << all;
    QTest::newRow("INSTR only") << QByteArray("?*INSTR") << QStringList{all[0], all[2]};
    QTest::newRow("GPIB, any case") << QByteArray("gpib?*") << QStringList{all[2]};
    // T matches [GT], C and P match [PC]+, and ?* covers the text up to SOCKET. GPIB0::7::INSTR
    // passes the first two parts but has no SOCKET at its end.
    QTest::newRow("sets and +") << QByteArray("[GT][PC]+?*SOCKET") << QStringList{all[1]};
}

// The configuration also exercises the file format: a comment line, a comment after an entry, an
// empty line and a keyword in capitals. viFindRsrc() returns the first match itself along with the
// count, so the loop fetches count - 1 more and starts at 1.
void TestLanVisa::findResources()
{
    QFETCH(QByteArray, expression);
    QFETCH(QStringList, expected);
    const ViSession rm = openResourceManager(
        "# two instruments and an alias\n"
        "resource TCPIP0::127.0.0.41::INSTR\n"
        "resource TCPIP0::127.0.0.41::5025::SOCKET   # raw port\n"
        "\n"
        "ALIAS GPIB0::7::INSTR TCPIP0::127.0.0.41::INSTR\n");
    QVERIFY(rm);
    ViFindList list = 0;
    ViUInt32 count = 0;
    char name[256] = {};
    QCOMPARE(visa.viFindRsrc(rm, expression.constData(), &list, &count, name), VI_SUCCESS);
    QCOMPARE(int(count), expected.size());
    QStringList found = {QString::fromLatin1(name)};
    for (ViUInt32 i = 1; i < count; ++i) {
        QCOMPARE(visa.viFindNext(list, name), VI_SUCCESS);
        found << QString::fromLatin1(name);
    }
    QCOMPARE(found, expected);
    QCOMPARE(visa.viFindNext(list, name), VI_ERROR_RSRC_NFOUND);
    QCOMPARE(visa.viClose(list), VI_SUCCESS);
    QCOMPARE(visa.viFindNext(list, name), VI_ERROR_INV_OBJECT);
    visa.viClose(rm);
}

void TestLanVisa::findNothingListed_data()
{
    QTest::addColumn<QByteArray>("configuration");
    QTest::addColumn<QByteArray>("expression");
    QTest::newRow("empty file") << QByteArray() << QByteArray("?*");
    QTest::newRow("comments and settings only")
        << QByteArray("# nothing\nportmapper-port 1111\n") << QByteArray("?*");
    QTest::newRow("no match") << QByteArray("resource TCPIP::127.0.0.251::INSTR\n")
                              << QByteArray("ASRL?*");
}

void TestLanVisa::findNothingListed()
{
    QFETCH(QByteArray, configuration);
    QFETCH(QByteArray, expression);
    const ViSession rm = openResourceManager(configuration);
    QVERIFY(rm);
    // The list and the count start non-zero, so the checks below hold only if viFindRsrc() itself
    // writes the null list and the count 0 when nothing matches.
    ViFindList list = 123;
    ViUInt32 count = 5;
    char name[256] = {};
    QCOMPARE(visa.viFindRsrc(rm, expression.constData(), &list, &count, name),
             VI_ERROR_RSRC_NFOUND);
    QCOMPARE(count, 0u);
    QCOMPARE(list, ViFindList(VI_NULL));
    visa.viClose(rm);
}

void TestLanVisa::brokenConfigurationFailsOpenDefaultRM()
{
    // The last two fail on a port above 65535 and on an unknown keyword. A line at fault makes the
    // whole open fail instead of being skipped.
    const QList<QByteArray> broken = {
        "resource GPIB0::7::INSTR\n",            // a listed resource must be reachable
        "alias GPIB0::7::INSTR ASRL1::INSTR\n",  // an alias must point at the network
        "portmapper-port 70000\n",
        "frobnicate yes\n",
    };
    for (const QByteArray &configuration : broken) {
        QCOMPARE(openResourceManager(configuration), ViSession(0));
    }
    // No test writes missing.conf, as openResourceManager() only creates numbered lanvisa files. A
    // variable that names no file is an error, unlike a variable that is not set.
    qputenv("LANVISA_CONFIG", QFile::encodeName(m_dir.filePath(QStringLiteral("missing.conf"))));
    ViSession rm = 0;
    QVERIFY(visa.viOpenDefaultRM(&rm) < VI_SUCCESS);
    // Without the variable the configuration is empty.
    qunsetenv("LANVISA_CONFIG");
    QCOMPARE(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    visa.viClose(rm);
}

// Rows for names that must be accepted give the interface type, board, class and expanded name,
// with board 0, inst0 and INSTR filled in where a TCPIP name left them out. Rows with an error
// status carry zeros and empty values that parseResourceNames() does not compare.
void TestLanVisa::parseResourceNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<ViStatus>("status");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("board");
    QTest::addColumn<QByteArray>("resourceClass");
    QTest::addColumn<QByteArray>("expanded");
    QTest::newRow("TCPIP INSTR") << QByteArray("TCPIP::127.0.0.250::INSTR") << VI_SUCCESS
                                 << int(VI_INTF_TCPIP) << 0 << QByteArray("INSTR")
                                 << QByteArray("TCPIP0::127.0.0.250::inst0::INSTR");
    QTest::newRow("TCPIP board 1, device")
        << QByteArray("tcpip1::scope.lab::gpib0,7::instr") << VI_SUCCESS << int(VI_INTF_TCPIP) << 1
        << QByteArray("INSTR") << QByteArray("TCPIP1::scope.lab::gpib0,7::INSTR");
    QTest::newRow("TCPIP without class")
        << QByteArray("TCPIP::127.0.0.250") << VI_SUCCESS << int(VI_INTF_TCPIP) << 0
        << QByteArray("INSTR") << QByteArray("TCPIP0::127.0.0.250::inst0::INSTR");
    QTest::newRow("TCPIP IPv6") << QByteArray("TCPIP::[fe80::1]::INSTR") << VI_SUCCESS
                                << int(VI_INTF_TCPIP) << 0 << QByteArray("INSTR")
                                << QByteArray("TCPIP0::[fe80::1]::inst0::INSTR");
    QTest::newRow("SOCKET") << QByteArray("TCPIP0::127.0.0.250::5025::SOCKET") << VI_SUCCESS
                            << int(VI_INTF_TCPIP) << 0 << QByteArray("SOCKET")
                            << QByteArray("TCPIP0::127.0.0.250::5025::SOCKET");
    QTest::newRow("GPIB") << QByteArray("GPIB::7::INSTR") << VI_SUCCESS << int(VI_INTF_GPIB) << 0
                          << QByteArray("INSTR") << QByteArray("GPIB0::7::INSTR");
    QTest::newRow("ASRL") << QByteArray("ASRL3::INSTR") << VI_SUCCESS << int(VI_INTF_ASRL) << 3
                          << QByteArray("INSTR") << QByteArray("ASRL3::INSTR");
    QTest::newRow("USB") << QByteArray("USB0::0x0699::0x0401::C000001::INSTR") << VI_SUCCESS
                         << int(VI_INTF_USB) << 0 << QByteArray("INSTR")
                         << QByteArray("USB0::0x0699::0x0401::C000001::INSTR");
    // The longest host whose expanded name still fits in 255 characters.
    const QByteArray longestHost(255 - int(qstrlen("TCPIP0::::inst0::INSTR")), 'h');
    // "TCPIP0::::inst0::INSTR" has 22 characters, so the host has 233. With the terminating zero
    // the expanded name fills a 256-character buffer exactly; the next row adds one character to
    // the host and must be refused.
    QTest::newRow("expanded name of 255 characters")
        << QByteArray("TCPIP::" + longestHost) << VI_SUCCESS << int(VI_INTF_TCPIP) << 0
        << QByteArray("INSTR") << QByteArray("TCPIP0::" + longestHost + "::inst0::INSTR");
    QTest::newRow("expanded name longer than 255 characters")
        << QByteArray("TCPIP::" + longestHost + 'h') << VI_ERROR_INV_RSRC_NAME << 0 << 0
        << QByteArray() << QByteArray();
    // Among the reasons for refusal are stray colons, an empty host, a port of 0 or above 65535,
    // SOCKET without a port, a GPIB address above 30, an unclosed IPv6 bracket, and interfaces the
    // library does not take.
    const QList<QByteArray> invalid = {"",
                                       "TCPIP::10.0.0.5::inst0:",
                                       "TCPIP::10.0.0.5:",
                                       "TCPIP::10.0.0.5:::inst0",
                                       ":TCPIP::10.0.0.5",
                                       "TCPIP::[fe80::1]:::INSTR",
                                       "TCPIP",
                                       "TCPIP::::INSTR",
                                       "TCPIP::127.0.0.250::0::SOCKET",
                                       "TCPIP::127.0.0.250::99999::SOCKET",
                                       "TCPIP::127.0.0.250::SOCKET",
                                       "GPIB0::31::INSTR",
                                       "GPIB-VXI0::7::INSTR",
                                       "ASRL1::2::INSTR",
                                       "VXI0::1::INSTR",
                                       "TCPIP::[fe80::1::INSTR"};
    for (const QByteArray &name : invalid) {
        QTest::newRow(("invalid " + name).constData())
            << name << VI_ERROR_INV_RSRC_NAME << 0 << 0 << QByteArray() << QByteArray();
    }
}

// Parses the name with viParseRsrcEx() and then takes one of two paths: an accepted name must pass
// the shorter viParseRsrc() too, and a refused one must make viOpen() fail with the same status.
// Clearing LANVISA_CONFIG first keeps the configuration of an earlier test out of it.
void TestLanVisa::parseResourceNames()
{
    QFETCH(QByteArray, name);
    QFETCH(ViStatus, status);
    QFETCH(int, type);
    QFETCH(int, board);
    QFETCH(QByteArray, resourceClass);
    QFETCH(QByteArray, expanded);
    ViSession rm = 0;
    qunsetenv("LANVISA_CONFIG");
    QCOMPARE(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    ViUInt16 gotType = 0;
    ViUInt16 gotBoard = 0;
    char gotClass[256] = {};
    char gotExpanded[256] = {};
    // Not empty at the start, so the comparison with an empty alias holds only if the library
    // wrote the terminating zero.
    char alias[256] = {'x'};
    QCOMPARE(
        visa.viParseRsrcEx(rm, name.constData(), &gotType, &gotBoard, gotClass, gotExpanded, alias),
        status);
    if (status == VI_SUCCESS) {
        QCOMPARE(int(gotType), type);
        QCOMPARE(int(gotBoard), board);
        QCOMPARE(QByteArray(gotClass), resourceClass);
        QCOMPARE(QByteArray(gotExpanded), expanded);
        QCOMPARE(QByteArray(alias), QByteArray());
        QCOMPARE(visa.viParseRsrc(rm, name.constData(), &gotType, &gotBoard), VI_SUCCESS);
    } else {
        ViSession vi = 0;
        QCOMPARE(visa.viOpen(rm, name.constData(), VI_NULL, VI_NULL, &vi), status);
    }
    visa.viClose(rm);
}

void TestLanVisa::statusDescriptionsAndStaleHandles()
{
    char text[256] = {};
    QCOMPARE(visa.viStatusDesc(VI_NULL, VI_ERROR_TMO, text), VI_SUCCESS);
    QVERIFY(QByteArray(text).startsWith("VI_ERROR_TMO"));
    QCOMPARE(visa.viStatusDesc(VI_NULL, 0x12345, text), VI_WARN_UNKNOWN_STATUS);

    ViSession rm = 0;
    qunsetenv("LANVISA_CONFIG");
    QCOMPARE(visa.viOpenDefaultRM(&rm), VI_SUCCESS);
    // Nothing listens on this address: refused at once, not hung.
    ViSession vi = 0;
    QCOMPARE(visa.viOpen(rm, "TCPIP::127.0.0.59::5025::SOCKET", VI_NULL, VI_NULL, &vi),
             VI_ERROR_RSRC_NFOUND);
    QCOMPARE(visa.viOpen(rm, "GPIB0::7::INSTR", VI_NULL, VI_NULL, &vi), VI_ERROR_RSRC_NFOUND);
    QCOMPARE(visa.viClose(rm), VI_SUCCESS);
    // A closed handle must be refused when it is used again, in a second viClose() as well as in
    // viOpen(). The two reads at the end try a made-up handle instead.
    QCOMPARE(visa.viClose(rm), VI_ERROR_INV_OBJECT);
    QCOMPARE(visa.viOpen(rm, "TCPIP::127.0.0.41::INSTR", VI_NULL, VI_NULL, &vi),
             VI_ERROR_INV_OBJECT);
    ViUInt32 count = 0;
    ViByte byte = 0;
    QCOMPARE(visa.viRead(0x7FFFFFF0, &byte, 1, &count), VI_ERROR_INV_OBJECT);
    QCOMPARE(visa.viReadAsync(0x7FFFFFF0, &byte, 1, nullptr), VI_ERROR_INV_OBJECT);
}

// Four threads, two on VXI-11 and two on the raw socket, share one resource manager but open a
// session each. A thread runs ten rounds of a short answer and a 300000-byte block, so replies
// mixed up between sessions would show as wrong content.
void TestLanVisa::concurrentSessions()
{
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QStringList resources = {
        "TCPIP::" + simAddress + "::INSTR", "TCPIP::" + simAddress + "::INSTR",
        "TCPIP::" + simAddress + "::5025::SOCKET", "TCPIP::" + simAddress + "::5025::SOCKET"};
    const QByteArray expectedBlock = blockAnswer(300000);
    // QCOMPARE and QVERIFY only return from the function they stand in, which here would be the
    // thread's lambda, so the threads count failures and the test thread checks the sum at the
    // end.
    std::atomic<int> failures{0};
    QList<QThread *> threads;
    for (const QString &resource : resources) {
        // resource is captured by value because the loop variable is gone when the threads start;
        // the other captures are shared by reference.
        threads << QThread::create([&, resource] {
            ViSession vi = 0;
            if (visa.viOpen(rm, resource.toLatin1().constData(), VI_NULL, VI_NULL, &vi) !=
                VI_SUCCESS) {
                ++failures;
                return;
            }
            visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 20000);
            for (int i = 0; i < 10; ++i) {
                QByteArray answer;
                if (query(vi, resource, "*IDN?", answer) != VI_SUCCESS ||
                    answer != simIdentity + '\n' ||
                    query(vi, resource, "TEST:BLOCK? 300000", answer) != VI_SUCCESS ||
                    answer != expectedBlock) {
                    ++failures;
                }
            }
            visa.viClose(vi);
        });
    }
    for (QThread *thread : threads) {
        thread->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(120000));
        delete thread;
    }
    QCOMPARE(failures.load(), 0);
    visa.viClose(rm);
}

void TestLanVisa::oneSessionFromTwoThreads()
{
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QString resource = "TCPIP::" + simAddress + "::INSTR";
    const ViSession vi = openSession(rm, resource);
    QVERIFY(vi);
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 20000), VI_SUCCESS);
    // One thread queries while the other polls the status byte on the same
    // link: each call must keep the RPC stream intact.
    std::atomic<int> failures{0};
    std::atomic<bool> querying{true};
    QThread *poller = QThread::create([&] {
        while (querying) {
            ViUInt16 stb = 0;
            if (visa.viReadSTB(vi, &stb) != VI_SUCCESS) {
                ++failures;
            }
        }
    });
    poller->start();
    const QByteArray expectedBlock = blockAnswer(200000);
    for (int i = 0; i < 20; ++i) {
        QByteArray answer;
        // The answer is 200009 bytes long, so with 4096-byte chunks each of the 20 queries takes
        // 49 reads, which gives the status polls many places to fall between.
        QCOMPARE(query(vi, resource, "TEST:BLOCK? 200000", answer, 4096), VI_SUCCESS);
        QVERIFY(answer == expectedBlock);
    }
    // Cleared before the wait, as the poller's loop ends only on this flag.
    querying = false;
    QVERIFY(poller->wait(30000));
    delete poller;
    QCOMPARE(failures.load(), 0);
    visa.viClose(rm);
}

QStringList TestLanVisa::simArguments(const QString &address, const QStringList &faults)
{
    return QStringList{"--listen",          address,       "--family",
                       "generic",           "--idn",       QString::fromLatin1(simIdentity),
                       "--portmapper-port", portmapperPort} +
           faults;
}

QString TestLanVisa::resourceAt(const QString &address, const QString &kind)
{
    return kind == QLatin1String("SOCKET") ? "TCPIP::" + address + "::5025::SOCKET"
                                           : "TCPIP::" + address + "::INSTR";
}

// The open takes the session and the lock in one step. With a lock timeout of 0 the second open is
// to fail instead of waiting for the holder, and it must leave no session behind: second is still
// VI_NULL.
void TestLanVisa::exclusiveOpenOfLockedDeviceFails()
{
    DsoSimProcess sim;
    QVERIFY(sim.start(simArguments(lockAddress)));
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QByteArray resource = resourceAt(lockAddress, "INSTR").toLatin1();
    ViSession holder = VI_NULL;
    QCOMPARE(visa.viOpen(rm, resource.constData(), VI_EXCLUSIVE_LOCK, 0, &holder), VI_SUCCESS);
    ViSession second = VI_NULL;
    QCOMPARE(visa.viOpen(rm, resource.constData(), VI_EXCLUSIVE_LOCK, 0, &second),
             VI_ERROR_RSRC_LOCKED);
    QCOMPARE(second, ViSession(VI_NULL));
    // The lock goes with its holder.
    QCOMPARE(visa.viClose(holder), VI_SUCCESS);
    QCOMPARE(visa.viOpen(rm, resource.constData(), VI_EXCLUSIVE_LOCK, 0, &second), VI_SUCCESS);
    visa.viClose(rm);
}

void TestLanVisa::lockedDeviceRefuses_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<ViStatus>("status");
    QTest::newRow("viLock") << "viLock" << VI_ERROR_RSRC_LOCKED;
    // Unlocking fails for another reason: what counts is not that the device is locked but that
    // this session holds no lock.
    QTest::newRow("viUnlock") << "viUnlock" << VI_ERROR_SESN_NLOCKED;
    QTest::newRow("viWrite") << "viWrite" << VI_ERROR_RSRC_LOCKED;
    // Refused at once, not polled until the timeout.
    QTest::newRow("viRead") << "viRead" << VI_ERROR_RSRC_LOCKED;
}

// Two sessions on the same instrument, one of which takes the lock. Each row tries one operation
// from the other; then the lock is released and the other's query must work, which shows that the
// refusal left its session usable.
void TestLanVisa::lockedDeviceRefuses()
{
    QFETCH(QString, operation);
    QFETCH(ViStatus, status);
    DsoSimProcess sim;
    QVERIFY(sim.start(simArguments(lockAddress)));
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QString resource = resourceAt(lockAddress, "INSTR");
    const ViSession holder = openSession(rm, resource);
    const ViSession other = openSession(rm, resource);
    QVERIFY(holder && other);
    QCOMPARE(visa.viSetAttribute(other, VI_ATTR_TMO_VALUE, 10000), VI_SUCCESS);
    QCOMPARE(visa.viLock(holder, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr), VI_SUCCESS);

    char buffer[256] = {};
    ViUInt32 count = 0;
    // The row's operation name picks the call. It must match a key exactly, since value() returns
    // an empty function for an unknown key and calling that throws.
    const QMap<QString, std::function<ViStatus()>> operations = {
        {"viLock", [&] { return visa.viLock(other, VI_EXCLUSIVE_LOCK, 0, nullptr, nullptr); }},
        {"viUnlock", [&] { return visa.viUnlock(other); }},
        {"viWrite",
         [&] { return visa.viWrite(other, reinterpret_cast<ViConstBuf>("*IDN?"), 5, &count); }},
        {"viRead",
         [&] {
             return visa.viRead(other, reinterpret_cast<ViBuf>(buffer), sizeof buffer, &count);
         }},
    };
    QCOMPARE(operations.value(operation)(), status);
    // Only viWrite and viRead get count; for them 0 means that nothing was transferred.
    QCOMPARE(count, 0u);

    // The holder's own calls pass, and once it unlocks the other's pass too.
    QByteArray answer;
    QCOMPARE(query(holder, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(visa.viUnlock(holder), VI_SUCCESS);
    QCOMPARE(visa.viUnlock(holder), VI_ERROR_SESN_NLOCKED);
    QCOMPARE(query(other, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');
    visa.viClose(rm);
}

// Opens sessions until one open fails. The limit of 200 ends the loop if the simulator never
// refuses, in which case the VI_ERROR_ALLOC check fails instead of the test running on for ever.
void TestLanVisa::fullLinkTableFailsOpen()
{
    DsoSimProcess sim;
    QVERIFY(sim.start(simArguments(lockAddress)));
    const ViSession rm = openResourceManager("portmapper-port " + portmapperPort.toLatin1());
    QVERIFY(rm);
    const QByteArray resource = resourceAt(lockAddress, "INSTR").toLatin1();
    // The simulator holds a few dozen links; far more are asked for.
    constexpr int Attempts = 200;
    QList<ViSession> sessions;
    ViStatus status = VI_SUCCESS;
    while (sessions.size() < Attempts && status == VI_SUCCESS) {
        ViSession vi = VI_NULL;
        status = visa.viOpen(rm, resource.constData(), VI_NULL, VI_NULL, &vi);
        if (status == VI_SUCCESS)
            sessions.append(vi);
        else
            QCOMPARE(vi, ViSession(VI_NULL));
    }
    QCOMPARE(status, VI_ERROR_ALLOC);
    QVERIFY(!sessions.isEmpty());
    // Every session that did open has a link of its own.
    QByteArray answer;
    QCOMPARE(query(sessions.last(), QString::fromLatin1(resource), "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');
    visa.viClose(rm);
}

// The server ends its answer with an I/O error. query() adds whatever a failed read reports, so
// the empty answer also shows that the read counted no bytes.
void TestLanVisa::ioErrorEndingTheAnswerFailsRead()
{
    HostileServer server(HostileServer::Scenario::IoErrorAtEnd);
    QVERIFY(server.listen(QHostAddress(hostileAddress), portmapperPort.toUShort()));
    ViSession rm = 0;
    const QString resource = resourceAt(hostileAddress, "INSTR");
    const ViSession vi = openAt(hostileAddress, "INSTR", &rm);
    QVERIFY(vi);
    QByteArray answer;
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_ERROR_IO);
    QVERIFY(answer.isEmpty());
    visa.viClose(rm);
}

void TestLanVisa::readKeepsItsDeadline_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("abortsTheCall");
    // Empty record fragments for ever; a trickle of bytes without a line feed.
    QTest::newRow("INSTR") << "INSTR" << true;
    QTest::newRow("SOCKET") << "SOCKET" << false;
}

// The timeout bounds the whole read, not the gap between bytes: data keeps arriving here, so a
// deadline restarted by each arrival would not pass while the server sends. VI_ERROR_TMO, rather
// than a lost connection, tells the two apart.
void TestLanVisa::readKeepsItsDeadline()
{
    QFETCH(QString, kind);
    QFETCH(bool, abortsTheCall);
    HostileServer server(HostileServer::Scenario::NeverCompletes);
    QSignalSpy aborted(&server, &HostileServer::abortReceived);
    QVERIFY(server.listen(QHostAddress(hostileAddress), portmapperPort.toUShort()));
    ViSession rm = 0;
    const QString resource = resourceAt(hostileAddress, kind);
    const ViSession vi = openAt(hostileAddress, kind, &rm);
    QVERIFY(vi);
    const ViUInt32 timeoutMs = 1000;
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, timeoutMs), VI_SUCCESS);

    QElapsedTimer timer;
    timer.start();
    QByteArray answer;
    // The server keeps sending until its bound and then drops the connection;
    // a read that waits for the bytes to stop ends with the lost connection.
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_ERROR_TMO);
    qInfo("%s read with a %u ms timeout returned after %lld ms", qPrintable(kind), timeoutMs,
          timer.elapsed());
    // Over VXI-11 the instrument is told that the client gave up.
    if (abortsTheCall) {
        // The abort may reach the server after query() has returned, so the check repeats until it
        // arrives or EventBoundMs is over.
        QTRY_VERIFY_WITH_TIMEOUT(!aborted.isEmpty(), EventBoundMs);
    }
    visa.viClose(rm);
}

void TestLanVisa::closeEndsPendingRead_data()
{
    addResourceKinds();
}

// A second thread waits in viRead while this one closes the session under it. The answerWithheld
// signal tells that the server is holding its answer back, so the close meets a query in progress
// rather than one not yet begun.
void TestLanVisa::closeEndsPendingRead()
{
    QFETCH(QString, kind);
    // The answer is never released.
    HostileServer server(HostileServer::Scenario::LateAnswer);
    QSignalSpy withheld(&server, &HostileServer::answerWithheld);
    QVERIFY(server.listen(QHostAddress(hostileAddress), portmapperPort.toUShort()));
    ViSession rm = 0;
    const QString resource = resourceAt(hostileAddress, kind);
    const ViSession vi = openAt(hostileAddress, kind, &rm);
    QVERIFY(vi);
    QCOMPARE(visa.viInstallHandler(vi, VI_EVENT_EXCEPTION, recordException, nullptr), VI_SUCCESS);
    QCOMPARE(visa.viEnableEvent(vi, VI_EVENT_EXCEPTION, VI_HNDLR, VI_NULL), VI_SUCCESS);
    // Long enough for the close to come first; a read that ran to this timeout would end with
    // VI_ERROR_TMO and call the handler.
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 20000), VI_SUCCESS);

    std::atomic<ViStatus> status{VI_SUCCESS};
    QThread *reader = QThread::create([&] {
        QByteArray answer;
        status = query(vi, resource, "*IDN?", answer);
    });
    reader->start();
    QVERIFY(withheld.wait(EventBoundMs));
    QCOMPARE(visa.viClose(vi), VI_SUCCESS);
    QVERIFY(reader->wait(EventBoundMs));
    delete reader;
    // Cut short by the close, not ended by its timeout: the read fails as
    // every call on the closed session does, without blaming the instrument.
    QCOMPARE(status.load(), VI_ERROR_INV_OBJECT);
    // The handlers went with the session.
    QMutexLocker lock(&exceptionRecord.mutex);
    QCOMPARE(exceptionRecord.calls, 0);
    lock.unlock();
    visa.viClose(rm);
}

void TestLanVisa::stalledAnswerIsDropped_data()
{
    addResourceKinds();
}

// The read times out with part of the block in hand, so the session has to forget both those 1000
// bytes and the announced length of 100000. The answer to *IDN? is only 23 bytes long, under the
// stall limit, and comes through whole.
void TestLanVisa::stalledAnswerIsDropped()
{
    QFETCH(QString, kind);
    // Answers stop after 1000 bytes; the rest never comes.
    DsoSimProcess sim;
    QVERIFY(sim.start(simArguments(stallAddress, {"--stall-during-transfer", "1000"})));
    ViSession rm = 0;
    const QString resource = resourceAt(stallAddress, kind);
    const ViSession vi = openAt(stallAddress, kind, &rm);
    QVERIFY(vi);
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 500), VI_SUCCESS);
    QByteArray answer;
    QCOMPARE(query(vi, resource, "TEST:BLOCK? 100000", answer), VI_ERROR_TMO);
    QCOMPARE(answer.size(), 1000);

    // The next query gets its own answer, not taken for the old block's data.
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    QCOMPARE(query(vi, resource, "*IDN?", answer), VI_SUCCESS);
    QCOMPARE(answer, simIdentity + '\n');
    visa.viClose(rm);
}

void TestLanVisa::lateAnswerIsDropped_data()
{
    addResourceKinds();
}

// The first query times out after 300 ms, then its answer is released, and only once the server
// reports the release do the next queries start. The late answer is thus under way or already
// received when they are sent.
void TestLanVisa::lateAnswerIsDropped()
{
    QFETCH(QString, kind);
    // The first answer comes when the test releases it; the server answers a
    // command with the command itself.
    HostileServer server(HostileServer::Scenario::LateAnswer);
    QSignalSpy released(&server, &HostileServer::released);
    QVERIFY(server.listen(QHostAddress(hostileAddress), portmapperPort.toUShort()));
    ViSession rm = 0;
    const QString resource = resourceAt(hostileAddress, kind);
    const ViSession vi = openAt(hostileAddress, kind, &rm);
    QVERIFY(vi);
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 300), VI_SUCCESS);
    QByteArray answer;
    QCOMPARE(query(vi, resource, "FIRST?", answer), VI_ERROR_TMO);
    server.release();
    QVERIFY(released.wait(EventBoundMs));

    // Every later query gets its own answer, not the one before it.
    QCOMPARE(visa.viSetAttribute(vi, VI_ATTR_TMO_VALUE, 5000), VI_SUCCESS);
    // Two queries, because an answer stream one step behind would give FIRST? to the second and
    // SECOND? to the third. Since the server echoes the command, each text is its own expected
    // answer.
    for (const QByteArray &text : {QByteArray("SECOND?"), QByteArray("THIRD?")}) {
        QCOMPARE(query(vi, resource, text, answer), VI_SUCCESS);
        QCOMPARE(answer, text + '\n');
    }
    visa.viClose(rm);
}

// Creates a QCoreApplication, so the signal waits have an event loop but no display is needed. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestLanVisa)
#include "tst_lanvisa.moc"
