/*
 * Checks the raw write and read paths of VisaDevice on real sessions, against the simulator or,
 * for an answer without end, a server inside the test. Most cases start the simulator, open a
 * Session, write a command and read the answer back through the same device. The signal spy and
 * the log are created just before the calls they observe, so their position decides which messages
 * a case sees. The timeout case uses the asynchronous interface instead and needs the event loop.
 */
#include "tests/common/hostileserver.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "visa/binaryblock.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QSignalSpy>
#include <QTest>

// Raw I/O of VisaDevice: how blocks are shown in the log, the shared marker
// counter, answers longer than one read chunk and a read that times out.
class TestVisaDeviceIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void classification_data();
    void classification();
    void answerShownAsTextOrMarker_data();
    void answerShownAsTextOrMarker();
    void writeAndReadShareMarkerCounter();
    void answerInTwoChunks();
    void blockAnswerRoom_data();
    void blockAnswerRoom();
    void timeoutDropsEarlierChunks();
    void endlessAnswerFails();

private:
    // Shared by the cases: each startInstrument() replaces the simulator left running by the case
    // or data row before it.
    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.81");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.81::INSTR");
// A separate address lets the server of endlessAnswerFails() bind the portmapper port while the
// simulator of an earlier case may still hold it on the other address.
const QString EndlessAddress = QStringLiteral("127.0.0.85");
const QString EndlessInstrument = QStringLiteral("TCPIP0::127.0.0.85::INSTR");
constexpr int AnswerBoundMs = 30000;

// What dsosim answers to "TEST:BLOCK? size": a definite-length block of bytes
// i % 256 and a line feed.
QByteArray testBlock(int size)
{
    // The header is '#', one digit for the number of length digits, then the length. Size 60 gives
    // "#260", so the whole answer is 4 + 60 + 1 = 65 bytes.
    const QByteArray length = QByteArray::number(size);
    QByteArray block = '#' + QByteArray::number(length.size()) + length;
    for (int i = 0; i < size; ++i)
        block.append(char(i % 256));
    return block + '\n';
}

// An identified session of the simulated instrument, closed again when it goes.
class Session
{
public:
    // openSession() fills both handles through references and returns the identity fields, or an
    // empty list on failure.
    explicit Session(VisaDevice &device)
        : m_identity(VisaDevice::openSession(&device, m_resourceManager, m_instrument, Instrument))
    {
    }
    ~Session()
    {
        // An empty identity means that openSession() failed. After a rejected answer it has
        // already closed both sessions, so closing them here would do it twice.
        if (m_identity.isEmpty())
            return;
        // The instrument goes first, because closing a resource manager session also closes the
        // sessions opened through it.
        VisaLibrary::instance()->viClose(m_instrument);
        VisaLibrary::instance()->viClose(m_resourceManager);
    }
    // A copy would close the same two handles a second time.
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    bool isOpen() const { return !m_identity.isEmpty(); }
    ViSession instrument() const { return m_instrument; }

private:
    ViSession m_resourceManager = VI_NULL;
    ViSession m_instrument = VI_NULL;
    // Has to stay below the two handles. Members are initialized in the order of declaration, so
    // further up the VI_NULL initializers would run after openSession() and wipe the handles it
    // stored.
    QStringList m_identity;
};

}  // namespace

void TestVisaDeviceIo::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

void TestVisaDeviceIo::classification_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("text");

    // The rows pin the rule at its edges: 49 printable bytes with their line feed are still text,
    // 50 are binary. A tab, DEL or non-ASCII byte makes even a short answer binary, while CR and
    // LF do not.
    QTest::newRow("empty") << QByteArray() << false << QString();
    QTest::newRow("command") << QByteArray("*IDN?") << false << QStringLiteral("*IDN?");
    QTest::newRow("line ends") << QByteArray("1.25E-3\r\n") << false
                               << QStringLiteral("1.25E-3\r\n");
    QTest::newRow("49 printable bytes") << QByteArray(48, 'x') + '\n'
                                        << false << QString(48, QLatin1Char('x')) + '\n';
    QTest::newRow("50 printable bytes") << QByteArray(49, 'x') + '\n'
                                        << true << QString(49, QLatin1Char('x')) + '\n';
    QTest::newRow("tab") << QByteArray("\t1\n") << true << QStringLiteral("\t1\n");
    QTest::newRow("DEL") << QByteArray("\x7f") << true << QStringLiteral("\x7f");
    QTest::newRow("UTF-8 letter") << QByteArray("\xc3\xa9") << true << QStringLiteral("\u00e9");
    // The explicit size keeps the NUL and the two letters behind it in the input. Without it the
    // array would end at "ab" and the row would test nothing special.
    QTest::newRow("NUL ends the text") << QByteArray("ab\0cd", 5) << true << QStringLiteral("ab");
}

void TestVisaDeviceIo::classification()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QFETCH(QString, text);

    QCOMPARE(BinaryBlock::isBinary(bytes), binary);
    QCOMPARE(BinaryBlock::toText(bytes), text);
}

void TestVisaDeviceIo::answerShownAsTextOrMarker_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("marker");

    // With the line feed the answers are 49, 50 and 3 bytes long.
    QTest::newRow("49 printable bytes")
        << QStringLiteral("A,B,C,%1").arg(QString(42, 'D')) << false;
    QTest::newRow("50 printable bytes") << QStringLiteral("A,B,C,%1").arg(QString(43, 'D')) << true;
    // One field is too few for an identity, so the session of this row does not open.
    QTest::newRow("tab") << QStringLiteral("\t1") << true;
}

void TestVisaDeviceIo::answerShownAsTextOrMarker()
{
    QFETCH(QString, identity);
    QFETCH(bool, marker);

    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), identity}));
    ReportLog log;
    VisaDevice device(QStringLiteral("dummy"));
    // Has to be connected before the Session, whose constructor already sends "*IDN?" and reads
    // the answer under test.
    QSignalSpy blocks(&device, &VisaDevice::logBinaryData);
    // isOpen() is not checked, because the tab row is refused as an identity. Its answer is logged
    // all the same.
    Session session(device);

    const QByteArray answer = identity.toUtf8() + '\n';
    if (marker) {
        QCOMPARE(blocks.count(), 1);
        QCOMPARE(blocks.at(0).at(0).toByteArray(), answer);
        // The "*IDN?" command is short printable text and takes no marker, so the answer gets
        // number 0.
        QCOMPARE(blocks.at(0).at(1).toString(), QStringLiteral("DATA_RECEIVED_0"));
        QCOMPARE(log.count(QStringLiteral("DEBUG: Received:  \"DATA_RECEIVED_0\"")), 1);
    } else {
        QCOMPARE(blocks.count(), 0);
        // QDebug prints a quoted string with its line feed escaped, hence the backslash and n in
        // the expected message.
        QCOMPARE(log.count(QStringLiteral("DEBUG: Received:  \"%1\\n\"").arg(identity)), 1);
    }
}

void TestVisaDeviceIo::writeAndReadShareMarkerCounter()
{
    QVERIFY(m_bed.startInstrument(Address));
    VisaDevice device(QStringLiteral("dummy"));
    QSignalSpy blocks(&device, &VisaDevice::logBinaryData);
    Session session(device);
    QVERIFY(session.isOpen());
    QCOMPARE(blocks.count(), 0);

    // 60 bytes of commands in one message; only the last one answers.
    const QByteArray command = QByteArray("*RST;").repeated(9) + "TEST:BLOCK? 060";
    // Nine times "*RST;" is 45 bytes and the query 15, counting the padding zero in 060. The
    // command has to reach 50 bytes, or it would be logged as text and use up no marker.
    QCOMPARE(command.size(), 60);
    ReportLog log;
    QVERIFY(device.write(session.instrument(), command));
    QByteArray answer;
    QVERIFY(device.read(session.instrument(), answer));
    QCOMPARE(answer, testBlock(60));

    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"DATA_WRITTEN_0\" ) called")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite() OK")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: Received:  \"DATA_RECEIVED_1\"")), 1);
    QCOMPARE(blocks.count(), 2);
    QCOMPARE(blocks.at(0), QVariantList({command, QStringLiteral("DATA_WRITTEN_0")}));
    // The read takes number 1, not 0, because the write before it used the same counter.
    QCOMPARE(blocks.at(1), QVariantList({answer, QStringLiteral("DATA_RECEIVED_1")}));
}

void TestVisaDeviceIo::answerInTwoChunks()
{
    QVERIFY(m_bed.startInstrument(Address));
    VisaDevice device(QStringLiteral("dummy"));
    Session session(device);
    QVERIFY(session.isOpen());

    // 7 header bytes, 51202 data bytes and the line feed: one full chunk and 10 bytes.
    QVERIFY(device.write(session.instrument(), QStringLiteral("TEST:BLOCK? 51202")));
    // Created after the write, since the complete list of messages is compared below and must hold
    // those of the read alone.
    ReportLog log;
    QByteArray answer;
    QVERIFY(device.read(session.instrument(), answer));
    QCOMPARE(answer.size(), 51210);
    QCOMPARE(answer, testBlock(51202));
    // Status 1073676294 is VI_SUCCESS_MAX_CNT: the buffer was filled before the end of the
    // message, so the device has to read again. Status 0 ends the loop, and the joined chunks are
    // logged as one answer.
    QCOMPARE(log.messages(), QStringList({
                                 QStringLiteral("DEBUG: viRead() reading result..."),
                                 QStringLiteral("DEBUG: result status:  1073676294"),
                                 QStringLiteral("DEBUG: viRead() reading result..."),
                                 QStringLiteral("DEBUG: result status:  0"),
                                 QStringLiteral("DEBUG: Received:  \"DATA_RECEIVED_0\""),
                             }));
}

void TestVisaDeviceIo::blockAnswerRoom_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("capacityBound");

    // A block is read into room for all of it plus at most one read chunk
    // (51200 bytes); what a header claims and does not send is not kept.
    // Identities of four fields, so that the session opens.
    const QByteArray tail = QByteArray(60000, 'x') + ",B,C,D";
    // The header "#71100000" takes 9 bytes, which with the data and the line feed makes 1100010.
    // The bound adds one chunk of 51200 to that.
    QTest::newRow("block of 1100000 bytes") << QString() << QStringLiteral("TEST:BLOCK? 1100000")
                                            << testBlock(1100000) << 1100010 + 51200;
    // The header has 11 bytes, the tail 60006 and the line feed 1, together 60018. The bound
    // equals the size of the answer, so no room may remain of the 100000000 bytes claimed.
    QTest::newRow("header claims more than comes")
        << QString::fromLatin1("#9100000000" + tail) << QStringLiteral("*IDN?")
        << QByteArray("#9100000000" + tail + '\n') << 60018;
    // The claim of 999999999 bytes lies above the limit of 268435456 that endlessAnswerFails()
    // checks. The bytes that do arrive are still expected in full, with a looser bound of 1 MiB.
    QTest::newRow("header claims more than an answer may hold")
        << QString::fromLatin1("#9999999999" + tail) << QStringLiteral("*IDN?")
        << QByteArray("#9999999999" + tail + '\n') << 1024 * 1024;
}

void TestVisaDeviceIo::blockAnswerRoom()
{
    QFETCH(QString, identity);
    QFETCH(QString, command);
    QFETCH(QByteArray, expected);
    QFETCH(int, capacityBound);

    QVERIFY(m_bed.startInstrument(Address, identity.isEmpty()
                                               ? QStringList()
                                               : QStringList{QStringLiteral("--idn"), identity}));
    VisaDevice device(QStringLiteral("dummy"));
    Session session(device);
    QVERIFY(session.isOpen());

    // Opening the session has already read the identity once. Asking again puts the answer into a
    // buffer of this case, whose capacity can be inspected.
    QVERIFY(device.write(session.instrument(), command));
    QByteArray answer;
    QVERIFY(device.read(session.instrument(), answer));
    QCOMPARE(answer, expected);
    QVERIFY2(answer.capacity() <= capacityBound, qPrintable(QString::number(answer.capacity())));
}

void TestVisaDeviceIo::timeoutDropsEarlierChunks()
{
    // The instrument sends 60000 bytes of the block and then nothing more.
    QVERIFY(m_bed.startInstrument(
        Address, {QStringLiteral("--stall-during-transfer"), QStringLiteral("60000")}));
    // initSession() connects to the resource the device was constructed with, so the real name is
    // needed here and not "dummy".
    VisaDevice device(Instrument);
    QSignalSpy connectedChanged(&device, &VisaDevice::connectedChanged);
    device.initSession();
    QVERIFY(connectedChanged.wait(AnswerBoundMs));
    QVERIFY(device.connected());

    ReportLog log;
    // Shortened only after connecting, so that the stalled read gives up after a second, well
    // inside AnswerBoundMs.
    device.changeTimeout(1000);
    int calls = 0;
    // Both results start with values opposite to the expected ones, so the checks below prove that
    // the callback delivered them.
    bool success = true;
    QByteArray data("unset");
    device.queryCommand(QStringLiteral("TEST:BLOCK? 120000"), [&](bool ok, QByteArray answer) {
        ++calls;
        success = ok;
        data = answer;
    });
    // The callback runs from the event loop, which this macro keeps turning. It captures locals by
    // reference, so the case must not go on before it has run.
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
    QCOMPARE(success, false);
    QCOMPARE(data, QByteArray());

    QCOMPARE(log.count(QStringLiteral("DEBUG: Changing VISA timeout to  1000 ms")), 1);
    // Of the 60000 bytes, 51200 fill the first chunk. The other 8800 cannot fill the second one,
    // whose read times out, and the good first chunk must not be handed over as a partial answer.
    QCOMPARE(log.count(QStringLiteral("DEBUG: result status:  1073676294")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: result status:  %1").arg(VI_ERROR_TMO)), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: viRead() failed")), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: NI-VISA Exception:  \"%1\"  -  \"viRead\"  - "
                                      "error code  bfff0015")
                           .arg(Instrument)),
             1);
}

void TestVisaDeviceIo::endlessAnswerFails()
{
    // Full buffers without END for as long as the client reads, even to "*IDN?":
    // the session is opened without identifying the instrument.
    HostileServer server(HostileServer::Scenario::EndlessAnswer);
    // The library looks for the portmapper on the port written by configure(), so the server has
    // to listen on that one.
    QVERIFY(server.listen(QHostAddress(EndlessAddress), InstrumentTestBed::PortmapperPort));
    VisaLibrary *visa = VisaLibrary::instance();
    ViSession resourceManager = VI_NULL;
    ViSession instrument = VI_NULL;
    QCOMPARE(visa->viOpenDefaultRM(&resourceManager), VI_SUCCESS);
    QCOMPARE(visa->viOpen(resourceManager, EndlessInstrument.toLatin1().constData(), VI_NULL,
                          VI_NULL, &instrument),
             VI_SUCCESS);

    VisaDevice device(EndlessInstrument);
    ReportLog log;
    QByteArray answer("unset");
    // The preset answer must come back empty: what was read up to the limit is dropped, as after a
    // timeout.
    QVERIFY(!device.query(instrument, QStringLiteral("TEST:ENDLESS?"), answer));
    QCOMPARE(answer, QByteArray());
    QCOMPARE(
        log.count(QStringLiteral("WARNING: viRead() stopped: the answer exceeds 268435456 bytes")),
        1);
    // Reading ends because of the size limit, not because a viRead() call reported an error.
    QCOMPARE(log.count(QStringLiteral("WARNING: viRead() failed")), 0);
    visa->viClose(instrument);
    visa->viClose(resourceManager);
}

QTEST_MAIN(TestVisaDeviceIo)
#include "tst_visadeviceio.moc"
