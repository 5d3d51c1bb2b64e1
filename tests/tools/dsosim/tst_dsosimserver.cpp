/*
 * Runs the simulator as a child process and checks, from the client's side, what comes back over
 * TCP and UDP. openLink asks the portmapper for the core port and creates a link there;
 * writeMessage and readAnswer then carry a message and its answer, while rawConnect and rawRead do
 * the like on the plain SCPI port. deviceWrite and receiveRead return false when no usable reply
 * came and leave the device's own error in the result, so a test can expect either outcome. Tests
 * of normal behaviour share one process on address 60; those that need other options or use up its
 * limits start their own on another address.
 */
#include <QtTest>

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryFile>

#include "tests/common/dsosimprocess.h"
#include "rpctestclient.h"
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/vxi11.h"
#include "tools/oncrpc/xdrreader.h"

using namespace oncrpc;

// dsosim as a process, through its sockets: the portmapper, the VXI-11 core
// and abort channels, the raw SCPI port, the faults it injects and its end on
// SIGTERM. Every instrument listens on its own address in 127.0.0.60-69 or
// 127.0.0.120-129 with an unprivileged portmapper port.
class TestDsosimServer : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds the tests as private slots and runs them in this order. initTestCase and
    // cleanupTestCase frame the whole run, and a slot ending in _data fills the table for the slot
    // of the same name.
    void initTestCase();
    void cleanupTestCase();
    void portmapperGetPort_data();
    void portmapperGetPort();
    void portmapperOtherProcedures();
    void rpcbindVersionsFallBack_data();
    void rpcbindVersionsFallBack();
    void vxi11Identity_data();
    void vxi11Identity();
    void vxi11BlockInReads();
    void vxi11WriteInPieces();
    void vxi11Links();
    void vxi11TimeoutAndAbort();
    void vxi11OtherCalls_data();
    void vxi11OtherCalls();
    void vxi11StatusClearAndLock();
    void vxi11ConnectionsAndLinksCapped();
    void vxi11UnfinishedRecordsBounded();
    void vxi11UnfinishedMessagesBounded();
    void rawSocket();
    void answerDelay();
    void hangCommand();
    void hangCommandInWrite();
    void dropCommand();
    void silentCommand();
    void faultsAfterCommand();
    void dropAfterOperations();
    void dropDuringTransfer();
    void stallDuringTransfer();
    void truncatedBlock();
    void identityFaults();
    void configFileServesSeveral();

private:
    // The shared instrument on address 60, alive from initTestCase to cleanupTestCase. Tests open
    // links of their own on it and must leave it able to serve the next one.
    DsoSimProcess m_plain;
};

namespace {

// One port serves all instruments, because each binds it on an address of its own.
constexpr quint16 PortmapperPort = 1111;
// Only the shared instrument is pinned to these two ports, which lets the portmapper tests compare
// exact numbers. Elsewhere the ports are looked up with getPort.
constexpr quint16 CorePort = 11601;
constexpr quint16 AbortPort = 11602;
constexpr quint16 SocketPort = 5025;
// Passed to the simulator with --idn and compared with its answers, so both sides follow a change
// made here.
const char Identity[] = "ACME,SIM-1,0042,1.0";

QHostAddress address(int last)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(last));
}

// Arguments for one instrument; options in extra come after the common ones.
QStringList instrumentArguments(int last, const QStringList &extra = {})
{
    return QStringList{"--listen",
                       address(last).toString(),
                       "--portmapper-port",
                       QString::number(PortmapperPort),
                       "--idn",
                       Identity} +
           extra;
}

// Counts 0 to 255 and starts over, so a payload of more than 10 bytes holds line feeds and zeros.
// An answer cut at a line end or at a zero byte would therefore not compare equal.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 256);
    return bytes;
}

// The expected answer to TEST:BLOCK?: a hash sign, the number of length digits, the length, the
// payload and a line feed. For size 10 that is "#210", ten bytes and the line feed, 15 bytes in
// all.
QByteArray blockAnswer(int size)
{
    return "#" + QByteArray::number(QByteArray::number(size).size()) + QByteArray::number(size) +
           pattern(size) + '\n';
}

// The reader gets a pointer into the array, so callers keep the array in a named variable until
// they have finished decoding.
XdrReader readerOf(const QByteArray &bytes)
{
    return XdrReader(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                     std::size_t(bytes.size()));
}

// A view does not own its bytes: the array must live until the call has been encoded.
ByteView viewOf(const QByteArray &bytes)
{
    return ByteView{reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                    std::size_t(bytes.size())};
}

// Asks over a TCP connection of its own, which closes on return. The result is 0 when the call or
// the decoding fails, and also when the portmapper answers 0 for a mapping it does not have.
quint16 getPort(const QHostAddress &host, quint32 program, quint32 version, quint32 protocol)
{
    RpcTestClient client;
    QByteArray results;
    pmap::GetPortResult result;
    if (!client.connectTo(host, PortmapperPort) ||
        !client.call(
            pmap::Program, pmap::Version, pmap::ProcGetPort,
            [&](XdrWriter &w) {
                // The port field carries no information in a GETPORT query and stays 0.
                pmap::Mapping{program, version, protocol, 0}.encode(w);
            },
            &results))
        return 0;
    XdrReader reader = readerOf(results);
    return result.decode(reader) ? quint16(result.port) : 0;
}

// A VXI-11 link as a client sees it.
struct Link
{
    // The link id in created is valid only on this connection, so the two are kept together.
    RpcTestClient client;
    vxi11::CreateLinkResp created;
};

// Takes the way of a real client: portmapper first, then the core channel at the port it named.
// True means that the link exists and created holds its id, abort port and largest write.
bool openLink(const QHostAddress &host, Link *link)
{
    const quint16 core = getPort(host, vxi11::CoreProgram, vxi11::CoreVersion, pmap::ProtoTcp);
    QByteArray results;
    if (core == 0 || !link->client.connectTo(host, core) ||
        !link->client.call(
            vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcCreateLink,
            [](XdrWriter &w) {
                // Client id 7, no lock wanted, lock timeout 0, and the device name.
                vxi11::CreateLinkParms{7, false, 0, "inst0"}.encode(w);
            },
            &results))
        return false;
    XdrReader reader = readerOf(results);
    return link->created.decode(reader) && link->created.error == vxi11::NoError;
}

// True says only that a reply arrived and could be decoded; a refused write is also true, with the
// reason in result->error. Tests of dropped connections rely on false, tests of device errors on
// true.
bool deviceWrite(RpcTestClient &client, qint32 lid, const QByteArray &data, quint32 flags,
                 vxi11::DeviceWriteResp *result)
{
    QByteArray results;
    if (!client.call(
            vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcDeviceWrite,
            [&](XdrWriter &w) {
                // The instrument has 2000 ms to take the data and does not wait for a lock
                // (timeout 0), so a write to a locked device is refused at once.
                vxi11::DeviceWriteParms{lid, 2000, 0, flags, viewOf(data)}.encode(w);
            },
            &results))
        return false;
    XdrReader reader = readerOf(results);
    return result->decode(reader);
}

// Sends a complete message in one device_write with END. A write that the instrument takes only in
// part counts as failed, so the message must fit into maxRecvSize.
bool writeMessage(RpcTestClient &client, qint32 lid, const QByteArray &message)
{
    vxi11::DeviceWriteResp result;
    return deviceWrite(client, lid, message, vxi11::FlagEnd, &result) &&
           result.error == vxi11::NoError && result.size == quint32(message.size());
}

struct ReadResult
{
    // Differs from NoError, so a result that was never filled in cannot pass for a successful
    // read.
    qint32 error = -1;
    quint32 reason = 0;
    QByteArray data;
};

// Only sends the call. Keeping this apart from receiveRead lets a test act while the read is
// pending, as the abort test does.
void sendRead(RpcTestClient &client, qint32 lid, quint32 requestSize, quint32 ioTimeout)
{
    client.sendCall(vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcDeviceRead,
                    [&](XdrWriter &w) {
                        // After the I/O timeout come a lock timeout of 0, no flags and an unused
                        // termination character: a read ends by size, END or timeout, not at a
                        // certain byte.
                        vxi11::DeviceReadParms{lid, requestSize, ioTimeout, 0, 0, 0}.encode(w);
                    });
}

// Waits up to 30 s for the reply, whatever I/O timeout the read itself carried. A closed
// connection, a refused call or an undecodable result gives false; a device error such as
// IoTimeout gives true and is found in read.
bool receiveRead(RpcTestClient &client, quint32 requestSize, ReadResult *read)
{
    QByteArray record;
    if (!client.receiveReply(&record, 30000))
        return false;
    XdrReader reader = readerOf(record);
    ReplyHeader header;
    vxi11::DeviceReadResp result;
    if (!header.decode(reader) || !header.succeeded() || !result.decode(reader, requestSize))
        return false;
    read->error = result.error;
    read->reason = result.reason;
    // This constructor copies the bytes, which lets the data outlive the local record.
    read->data =
        QByteArray(reinterpret_cast<const char *>(result.data.data), int(result.data.size));
    return true;
}

bool deviceRead(RpcTestClient &client, qint32 lid, quint32 requestSize, quint32 ioTimeout,
                ReadResult *read)
{
    sendRead(client, lid, requestSize, ioTimeout);
    return receiveRead(client, requestSize, read);
}

// Reads a whole answer in reads of requestSize; every read but the last
// must end for the request count, the last with END.
bool readAnswer(RpcTestClient &client, qint32 lid, quint32 requestSize, QByteArray *answer)
{
    // Callers reuse one array for several answers, so what an earlier one left must go first.
    answer->clear();
    for (;;) {
        ReadResult read;
        // Each read has 5 s of its own, so a long answer may take longer than that in total.
        if (!deviceRead(client, lid, requestSize, 5000, &read) || read.error != vxi11::NoError ||
            read.data.size() > int(requestSize))
            return false;
        *answer += read.data;
        // Tested as a bit, because END can come together with the request count when the last part
        // exactly fills the read.
        if (read.reason & vxi11::ReasonEnd)
            return true;
        // Without END a read has to be full and report nothing but the request count. A short read
        // in mid-answer therefore fails here, which is why the stall test calls deviceRead
        // directly.
        if (read.reason != vxi11::ReasonRequestCount || read.data.size() != int(requestSize))
            return false;
    }
}

// Whether the link still carries a query and its whole answer.
bool linkServes(Link &link)
{
    // The comparison is exact, so bytes left over from an earlier answer make this fail as much as
    // a missing answer does.
    QByteArray answer;
    return writeMessage(link.client, link.created.lid, "*OPC?") &&
           readAnswer(link.client, link.created.lid, 100, &answer) && answer == "1\n";
}

// One more link on the connection of an open link; the error of create_link.
qint32 createLink(RpcTestClient &client, qint32 *lid)
{
    // -1 stands for a call without a usable reply and leaves *lid alone; other values come from
    // the instrument. On an error reply *lid is set too, but names no link.
    QByteArray results;
    vxi11::CreateLinkResp created;
    if (!client.call(
            vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcCreateLink,
            [](XdrWriter &w) {
                vxi11::CreateLinkParms{8, false, 0, "inst0"}.encode(w);
            },
            &results))
        return -1;
    XdrReader reader = readerOf(results);
    if (!created.decode(reader))
        return -1;
    *lid = created.lid;
    return created.error;
}

// Connections to the instrument's core channel that stay idle.
class IdleConnections
{
public:
    // Succeeds once each connection is established at the TCP level. A server that accepts a
    // connection and closes it right away still counts here; closed() shows that later.
    bool open(const QHostAddress &host, int count)
    {
        const quint16 core = getPort(host, vxi11::CoreProgram, vxi11::CoreVersion, pmap::ProtoTcp);
        for (int i = 0; i < count; ++i) {
            m_sockets.push_back(std::make_unique<QTcpSocket>());
            m_sockets.back()->connectToHost(host, core);
            if (core == 0 || !m_sockets.back()->waitForConnected(10000))
                return false;
        }
        return true;
    }
    // The sockets are buffered: write() queues the bytes and the event loop sends them. A caller
    // has to process events afterwards, as the QTRY macros do.
    void writeAll(const QByteArray &bytes)
    {
        for (const auto &socket : m_sockets)
            socket->write(bytes);
    }
    // A socket learns of the peer's close only while events are processed, so this is to be polled
    // and not read once.
    int closed() const
    {
        return int(std::count_if(m_sockets.begin(), m_sockets.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        }));
    }

private:
    std::vector<std::unique_ptr<QTcpSocket>> m_sockets;
};

// The four bytes before a fragment of an RPC record on TCP: the top bit marks the last fragment,
// the other 31 hold its length, high byte first. For 64 MiB (0x04000000) and last, the mark is
// 0x84000000, sent as 84 00 00 00.
QByteArray recordMark(quint32 length, bool last)
{
    const quint32 mark = length | (last ? 0x80000000u : 0u);
    // Starting with a QByteArray makes each plus sign append a byte; between plain chars it would
    // add numbers. The cast to char keeps the low eight bits of each shifted value.
    return QByteArray(1, char(mark >> 24)) + char(mark >> 16) + char(mark >> 8) + char(mark);
}

bool rawConnect(QTcpSocket &socket, int last)
{
    socket.connectToHost(address(last), SocketPort);
    return socket.waitForConnected(10000);
}

// Reads until count bytes arrived, the peer closed or timeoutMs passed.
QByteArray rawRead(QTcpSocket &socket, int count, int timeoutMs = 20000)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    while (bytes.size() < count && !deadline.hasExpired()) {
        // Waits only when nothing is buffered. The wait is at least 1 ms, should the deadline pass
        // between the check of the loop and this call. A false return covers both timeout and
        // close, and the bytes read so far are kept.
        if (socket.bytesAvailable() == 0 &&
            !socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            break;
        // Takes no more than count, so surplus bytes stay in the socket for the next call. Tests
        // that ask for more than can come use this to read until the peer closes or falls silent.
        bytes += socket.read(count - bytes.size());
    }
    return bytes;
}

}  // namespace

void TestDsosimServer::initTestCase()
{
    // If the process does not start, QtTest runs none of the test functions.
    QVERIFY(m_plain.start(instrumentArguments(60, {"--core-port", QString::number(CorePort),
                                                   "--abort-port", QString::number(AbortPort)})));
}

void TestDsosimServer::cleanupTestCase()
{
    // SIGTERM ends the simulator cleanly.
    QCOMPARE(m_plain.terminate(), 0);
}

void TestDsosimServer::portmapperGetPort_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<quint32>("program");
    QTest::addColumn<quint32>("version");
    QTest::addColumn<quint32>("protocol");
    QTest::addColumn<quint32>("port");

    // Each mapping is asked for over both transports. The protocol column is something else: the
    // transport of the service asked about, not of the question.
    for (const bool udp : {false, true}) {
        const char *transport = udp ? "udp: " : "tcp: ";
        // The format is "%s" followed by "core channel", which gives names such as "tcp: core
        // channel".
        QTest::addRow("%score channel", transport)
            << udp << quint32(vxi11::CoreProgram) << quint32(1) << pmap::ProtoTcp
            << quint32(CorePort);
        QTest::addRow("%sabort channel", transport)
            << udp << quint32(vxi11::AbortProgram) << quint32(1) << pmap::ProtoTcp
            << quint32(AbortPort);
        // Protocol and version are part of what is looked up: the right program with another
        // protocol, or in the next row another version, gives port 0.
        QTest::addRow("%score channel over udp", transport)
            << udp << quint32(vxi11::CoreProgram) << quint32(1) << pmap::ProtoUdp << quint32(0);
        QTest::addRow("%score channel version 2", transport)
            << udp << quint32(vxi11::CoreProgram) << quint32(2) << pmap::ProtoTcp << quint32(0);
        QTest::addRow("%sportmapper", transport)
            << udp << pmap::Program << pmap::Version << pmap::ProtoUdp << quint32(PortmapperPort);
        // A program the instrument does not offer is answered with port 0 in a successful reply,
        // not with an RPC error.
        QTest::addRow("%snfs", transport)
            << udp << quint32(100003) << quint32(3) << pmap::ProtoTcp << quint32(0);
    }
}

void TestDsosimServer::portmapperGetPort()
{
    QFETCH(bool, udp);
    QFETCH(quint32, program);
    QFETCH(quint32, version);
    QFETCH(quint32, protocol);
    QFETCH(quint32, port);

    if (!udp) {
        // getPort also returns 0 on failure, so the rows with a real port are the ones that prove
        // the TCP path works.
        QCOMPARE(quint32(getPort(address(60), program, version, protocol)), port);
        return;
    }
    // The datagram of LAN discovery, sent to the instrument itself.
    const QByteArray call = RpcTestClient::callMessage(
        0x9D6494EE, pmap::Program, pmap::Version, pmap::ProcGetPort, [&](XdrWriter &w) {
            pmap::Mapping{program, version, protocol, 0}.encode(w);
        });
    QByteArray reply;
    QVERIFY(RpcTestClient::callUdp(address(60), PortmapperPort, call, &reply));
    XdrReader reader = readerOf(reply);
    ReplyHeader header;
    pmap::GetPortResult result;
    QVERIFY(header.decode(reader) && header.succeeded());
    // Over UDP the transaction id is all that ties a reply to its call, so it must come back
    // unchanged.
    QCOMPARE(header.xid, 0x9D6494EEu);
    // Nothing may follow the port: the result is exactly one number.
    QVERIFY(result.decode(reader) && reader.atEnd());
    QCOMPARE(result.port, port);
}

void TestDsosimServer::portmapperOtherProcedures()
{
    RpcTestClient client;
    QVERIFY(client.connectTo(address(60), PortmapperPort));
    QByteArray results;
    QVERIFY(client.call(pmap::Program, pmap::Version, pmap::ProcNull, {}, &results));
    QVERIFY(results.isEmpty());

    // Nobody registers with an instrument's portmapper.
    QVERIFY(client.call(
        pmap::Program, pmap::Version, pmap::ProcSet,
        [](XdrWriter &w) {
            pmap::Mapping{400000, 1, pmap::ProtoTcp, 999}.encode(w);
        },
        &results));
    XdrReader set = readerOf(results);
    bool registered = true;
    // SET answers with a bool. Presetting it to true makes sure that the false checked below was
    // read from the reply.
    QVERIFY(set.getBool(registered) && set.atEnd());
    QVERIFY(!registered);

    // DUMP lists the portmapper and both VXI-11 channels.
    QVERIFY(client.call(pmap::Program, pmap::Version, pmap::ProcDump, {}, &results));
    XdrReader dump = readerOf(results);
    QList<QVector<quint32>> listed;
    bool more = false;
    // The list is sent as a chain: true before each entry and false after the last. A reply cut
    // short ends the loop as well, or fails in decode.
    while (dump.getBool(more) && more) {
        pmap::Mapping mapping;
        QVERIFY(mapping.decode(dump));
        listed.append({mapping.program, mapping.version, mapping.protocol, mapping.port});
    }
    QVERIFY(dump.atEnd());
    // The order counts too, as the lists are compared element by element.
    const QList<QVector<quint32>> expected{
        {pmap::Program, pmap::Version, pmap::ProtoTcp, PortmapperPort},
        {pmap::Program, pmap::Version, pmap::ProtoUdp, PortmapperPort},
        {vxi11::CoreProgram, vxi11::CoreVersion, pmap::ProtoTcp, CorePort},
        {vxi11::AbortProgram, vxi11::AbortVersion, pmap::ProtoTcp, AbortPort}};
    QCOMPARE(listed, expected);
}

void TestDsosimServer::rpcbindVersionsFallBack_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<quint32>("version");
    QTest::newRow("tcp, rpcbind 4") << false << quint32(4);
    QTest::newRow("tcp, rpcbind 3") << false << quint32(3);
    QTest::newRow("udp, rpcbind 4") << true << quint32(4);
    QTest::newRow("udp, rpcbind 3") << true << quint32(3);
}

void TestDsosimServer::rpcbindVersionsFallBack()
{
    QFETCH(bool, udp);
    QFETCH(quint32, version);

    // rpcbind GETADDR (procedure 3 in versions 3 and 4); the arguments do not
    // matter to a server that refuses the version.
    QByteArray reply;
    if (udp) {
        QVERIFY(RpcTestClient::callUdp(address(60), PortmapperPort,
                                       RpcTestClient::callMessage(5, pmap::Program, version, 3, {}),
                                       &reply));
    } else {
        RpcTestClient client;
        QVERIFY(client.connectTo(address(60), PortmapperPort));
        client.sendCall(pmap::Program, version, 3, {});
        QVERIFY(client.receiveReply(&reply));
    }
    XdrReader reader = readerOf(reply);
    ReplyHeader header;
    QVERIFY(header.decode(reader));
    // A wrong version is reported inside an accepted reply; a denied reply would mean something
    // else, such as failed authentication.
    QVERIFY(header.accepted);
    QCOMPARE(header.acceptStat, AcceptStat::ProgMismatch);
    // The reply names the lowest and highest version served. With 2 for both, a client that began
    // with 4 or 3 knows that it has to go on with 2.
    QCOMPARE(header.low, 2u);
    QCOMPARE(header.high, 2u);
}

void TestDsosimServer::vxi11Identity_data()
{
    QTest::addColumn<QByteArray>("message");
    // All three spellings must give the same single answer; the line end adds no empty message
    // with an answer of its own.
    QTest::newRow("as the wizard sends it") << QByteArray("*IDN?");
    QTest::newRow("with a line feed, as lxi-tools sends it") << QByteArray("*IDN?\n");
    QTest::newRow("with CR LF, as pyvisa sends it") << QByteArray("*IDN?\r\n");
}

void TestDsosimServer::vxi11Identity()
{
    QFETCH(QByteArray, message);

    Link link;
    QVERIFY(openLink(address(60), &link));
    // The default limit of 1 MiB, as the shared instrument is started without --max-recv-size.
    QCOMPARE(link.created.maxRecvSize, 1024u * 1024u);
    QCOMPARE(link.created.abortPort, quint32(AbortPort));
    QVERIFY(writeMessage(link.client, link.created.lid, message));
    ReadResult read;
    QVERIFY(deviceRead(link.client, link.created.lid, 1024, 2000, &read));
    QCOMPARE(read.error, qint32(vxi11::NoError));
    // The answer is 19 characters and a line feed, far below the 1024 requested, so END must be
    // the only reason.
    QCOMPARE(read.reason, vxi11::ReasonEnd);
    QCOMPARE(read.data, QByteArray(Identity) + '\n');
}

void TestDsosimServer::vxi11BlockInReads()
{
    // Five times the instrument's maxRecvSize: that limit is for what a client writes and does not
    // restrict answers.
    const int size = 5 * 1024 * 1024;
    Link link;
    QVERIFY(openLink(address(60), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "TEST:BLOCK? " + QByteArray::number(size)));
    QByteArray answer;
    // The answer has 9 bytes of header, 5242880 of payload and the line feed, 5242890 in all. That
    // makes 102 full reads of 51200 and a last one of 20490 bytes with END.
    QVERIFY(readAnswer(link.client, link.created.lid, 51200, &answer));
    QVERIFY(answer == blockAnswer(size));
}

void TestDsosimServer::vxi11WriteInPieces()
{
    // A message longer than one device_write ends only with the END flag.
    Link link;
    QVERIFY(openLink(address(60), &link));
    vxi11::DeviceWriteResp result;
    // The cuts fall inside the header and inside the number. Only the joined text "TEST:BLOCK?
    // 10;*OPC?" makes sense, so an instrument that parsed each piece by itself would fail.
    QVERIFY(deviceWrite(link.client, link.created.lid, "TEST:BLO", 0, &result));
    QVERIFY(deviceWrite(link.client, link.created.lid, "CK? 1", 0, &result));
    QVERIFY(deviceWrite(link.client, link.created.lid, "0;*OPC?", vxi11::FlagEnd, &result));
    QCOMPARE(result.error, qint32(vxi11::NoError));
    QByteArray answer;
    // Reads of 4 bytes split the 17-byte answer into four full reads and one of a single byte, so
    // header and payload are cut across reads as well.
    QVERIFY(readAnswer(link.client, link.created.lid, 4, &answer));
    // Answers within one message are joined by a semicolon and share one line feed at the end, so
    // the block loses its own.
    QCOMPARE(answer, blockAnswer(10).chopped(1) + ";1\n");
}

void TestDsosimServer::vxi11Links()
{
    Link first;
    Link other;
    QVERIFY(openLink(address(60), &first));
    QVERIFY(openLink(address(60), &other));
    // Ids differ between connections too, which the check with a foreign id further down depends
    // on.
    QVERIFY(first.created.lid != other.created.lid);

    // A second link on the first connection keeps an answer of its own.
    QByteArray results;
    vxi11::CreateLinkResp second;
    QVERIFY(first.client.call(
        vxi11::CoreProgram, 1, vxi11::ProcCreateLink,
        [](XdrWriter &w) {
            vxi11::CreateLinkParms{8, false, 0, "inst1"}.encode(w);
        },
        &results));
    XdrReader reader = readerOf(results);
    QVERIFY(second.decode(reader));
    QCOMPARE(second.error, qint32(vxi11::NoError));

    // Three answers wait at the same time and are read in another order than they were asked for.
    // A buffer shared by links or connections would mix them up.
    QVERIFY(writeMessage(first.client, first.created.lid, "*IDN?"));
    QVERIFY(writeMessage(first.client, second.lid, "*OPC?"));
    QVERIFY(writeMessage(other.client, other.created.lid, "TEST:BLOCK? 3"));
    QByteArray answer;
    QVERIFY(readAnswer(other.client, other.created.lid, 100, &answer));
    QCOMPARE(answer, blockAnswer(3));
    QVERIFY(readAnswer(first.client, second.lid, 100, &answer));
    QCOMPARE(answer, QByteArray("1\n"));
    QVERIFY(readAnswer(first.client, first.created.lid, 100, &answer));
    QCOMPARE(answer, QByteArray(Identity) + '\n');

    // A link belongs to its connection; a destroyed one is gone.
    vxi11::DeviceWriteResp result;
    // The id is still valid, but on the other connection. The refusal is a device error in a
    // normal reply, so deviceWrite itself succeeds.
    QVERIFY(deviceWrite(other.client, first.created.lid, "*IDN?", vxi11::FlagEnd, &result));
    QCOMPARE(result.error, qint32(vxi11::InvalidLinkIdentifier));
    QVERIFY(first.client.call(
        vxi11::CoreProgram, 1, vxi11::ProcDestroyLink,
        [&](XdrWriter &w) { vxi11::DeviceLink{second.lid}.encode(w); }, &results));
    QVERIFY(deviceWrite(first.client, second.lid, "*IDN?", vxi11::FlagEnd, &result));
    QCOMPARE(result.error, qint32(vxi11::InvalidLinkIdentifier));
}

void TestDsosimServer::vxi11TimeoutAndAbort()
{
    Link link;
    QVERIFY(openLink(address(60), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "TEST:HANG?"));
    QElapsedTimer clock;
    clock.start();
    ReadResult read;
    QVERIFY(deviceRead(link.client, link.created.lid, 1024, 300, &read));
    QCOMPARE(read.error, qint32(vxi11::IoTimeout));
    // Allows 10 ms less than the 300 asked for, as timers need not agree to the millisecond.
    QVERIFY(clock.elapsed() >= 290);

    // A read that would wait long ends with "abort" through the abort channel.
    sendRead(link.client, link.created.lid, 1024, 600000);
    RpcTestClient abort;
    // The abort needs a connection of its own, at the port that create_link announced, since the
    // core connection is busy with the pending read.
    QVERIFY(abort.connectTo(address(60), quint16(link.created.abortPort)));
    QByteArray results;
    QVERIFY(abort.call(
        vxi11::AbortProgram, vxi11::AbortVersion, vxi11::ProcDeviceAbort,
        [&](XdrWriter &w) { vxi11::DeviceLink{link.created.lid}.encode(w); }, &results));
    vxi11::DeviceError aborted;
    XdrReader reader = readerOf(results);
    QVERIFY(aborted.decode(reader));
    QCOMPARE(aborted.error, qint32(vxi11::NoError));
    // The abort call has its own reply; the interrupted read is still answered on the core
    // connection, and that reply must be fetched before the next call there.
    QVERIFY(receiveRead(link.client, 1024, &read));
    QCOMPARE(read.error, qint32(vxi11::Abort));

    // The link still works afterwards.
    QVERIFY(linkServes(link));
}

void TestDsosimServer::vxi11OtherCalls_data()
{
    QTest::addColumn<quint32>("procedure");
    QTest::addColumn<qint32>("error");
    QTest::newRow("device_trigger") << vxi11::ProcDeviceTrigger << qint32(vxi11::NoError);
    QTest::newRow("device_remote") << vxi11::ProcDeviceRemote << qint32(vxi11::NoError);
    QTest::newRow("device_local") << vxi11::ProcDeviceLocal << qint32(vxi11::NoError);
    // The simulator never calls back and runs no vendor commands.
    QTest::newRow("device_enable_srq")
        << vxi11::ProcDeviceEnableSrq << qint32(vxi11::OperationNotSupported);
    QTest::newRow("create_intr_chan")
        << vxi11::ProcCreateIntrChan << qint32(vxi11::OperationNotSupported);
    QTest::newRow("destroy_intr_chan")
        << vxi11::ProcDestroyIntrChan << qint32(vxi11::OperationNotSupported);
    QTest::newRow("device_docmd") << vxi11::ProcDeviceDocmd << qint32(vxi11::OperationNotSupported);
}

void TestDsosimServer::vxi11OtherCalls()
{
    QFETCH(quint32, procedure);
    QFETCH(qint32, error);

    Link link;
    QVERIFY(openLink(address(60), &link));
    QByteArray results;
    QVERIFY(link.client.call(
        vxi11::CoreProgram, vxi11::CoreVersion, procedure,
        [&](XdrWriter &w) {
            // Every procedure gets these generic arguments, also those whose own arguments are
            // defined differently, such as create_intr_chan. An unsupported one must answer with
            // an error code in a successful reply and not refuse the call.
            vxi11::DeviceGenericParms{link.created.lid, 0, 0, 1000}.encode(w);
        },
        &results));
    XdrReader reader = readerOf(results);
    vxi11::DeviceError result;
    QVERIFY(result.decode(reader));
    QCOMPARE(result.error, error);
    // The link goes on working.
    QVERIFY(linkServes(link));
}

void TestDsosimServer::vxi11StatusClearAndLock()
{
    Link first;
    Link second;
    QVERIFY(openLink(address(60), &first));
    QVERIFY(openLink(address(60), &second));
    const qint32 lid = first.created.lid;
    // Works for any result type with a decode method. It also demands that the reply ends there,
    // which catches results with fields too many.
    const auto call = [](Link &link, quint32 procedure, const RpcTestClient::Arguments &arguments,
                         auto *result) {
        QByteArray results;
        if (!link.client.call(vxi11::CoreProgram, vxi11::CoreVersion, procedure, arguments,
                              &results))
            return false;
        XdrReader reader = readerOf(results);
        return result->decode(reader) && reader.atEnd();
    };
    const auto generic = [](qint32 id) {
        // The id is captured by value, because the returned function is used after generic has
        // returned.
        return [id](XdrWriter &w) { vxi11::DeviceGenericParms{id, 0, 0, 1000}.encode(w); };
    };

    // The status byte shows an answer waiting (MAV); device_clear drops it.
    vxi11::DeviceReadStbResp status;
    QVERIFY(call(first, vxi11::ProcDeviceReadStb, generic(lid), &status));
    QCOMPARE(status.stb, 0u);
    QVERIFY(writeMessage(first.client, lid, "*IDN?"));
    QVERIFY(call(first, vxi11::ProcDeviceReadStb, generic(lid), &status));
    // MAV is bit 4, hence 0x10. Reading the status takes nothing from the waiting answer.
    QCOMPARE(status.stb, 0x10u);
    vxi11::DeviceError error;
    QVERIFY(call(first, vxi11::ProcDeviceClear, generic(lid), &error));
    QCOMPARE(error.error, qint32(vxi11::NoError));
    ReadResult read;
    // With the answer cleared there is nothing to read, so the 100 ms run out.
    QVERIFY(deviceRead(first.client, lid, 100, 100, &read));
    QCOMPARE(read.error, qint32(vxi11::IoTimeout));

    // A lock keeps other links out until it is released.
    QVERIFY(call(
        first, vxi11::ProcDeviceLock,
        [&](XdrWriter &w) {
            vxi11::DeviceLockParms{lid, 0, 0}.encode(w);
        },
        &error));
    QCOMPARE(error.error, qint32(vxi11::NoError));
    vxi11::DeviceWriteResp written;
    QVERIFY(deviceWrite(second.client, second.created.lid, "*OPC?", vxi11::FlagEnd, &written));
    // Reported at once, as deviceWrite asks for no wait on the lock.
    QCOMPARE(written.error, qint32(vxi11::DeviceLockedByAnotherLink));
    QVERIFY(call(
        second, vxi11::ProcDeviceUnlock,
        [&](XdrWriter &w) { vxi11::DeviceLink{second.created.lid}.encode(w); }, &error));
    // An unlock by a link that does not hold the lock must not release it; that the first link's
    // own unlock below still succeeds shows this.
    QCOMPARE(error.error, qint32(vxi11::NoLockHeldByThisLink));
    QVERIFY(call(
        first, vxi11::ProcDeviceUnlock, [&](XdrWriter &w) { vxi11::DeviceLink{lid}.encode(w); },
        &error));
    QCOMPARE(error.error, qint32(vxi11::NoError));
    QVERIFY(writeMessage(second.client, second.created.lid, "*OPC?"));
}

void TestDsosimServer::vxi11ConnectionsAndLinksCapped()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(120)));
    Link link;
    QVERIFY(openLink(address(120), &link));
    // Sixteen links per connection; the seventeenth finds no room.
    for (int i = 1; i < 16; ++i) {
        qint32 lid = 0;
        QCOMPARE(createLink(link.client, &lid), qint32(vxi11::NoError));
    }
    qint32 lid = 0;
    QCOMPARE(createLink(link.client, &lid), qint32(vxi11::OutOfResources));

    // 128 connections on the core channel, the one above included; the
    // simulator closes those above.
    IdleConnections idle;
    QVERIFY(idle.open(address(120), 136));
    // 136 idle connections and the one of the link make 137; with room for 128, nine must be
    // closed. The macro processes events while it waits, which the count needs.
    QTRY_COMPARE_WITH_TIMEOUT(idle.closed(), 9, 30000);
    // The connection that was there first must not be among those closed.
    QVERIFY(writeMessage(link.client, link.created.lid, "*IDN?"));
    QByteArray answer;
    QVERIFY(readAnswer(link.client, link.created.lid, 1024, &answer));
    QCOMPARE(answer, QByteArray(Identity) + '\n');
}

void TestDsosimServer::vxi11UnfinishedRecordsBounded()
{
    // Forty connections announce records of the largest size. The announcement
    // costs nothing; the bytes that follow count against one bound for the
    // whole instrument (256 MiB), so the simulator closes connections instead
    // of growing: 40 x 8 MiB do not fit, 20 x 8 MiB do.
    constexpr int MaxRecvSize = 64 * 1024 * 1024;
    constexpr int Sent = 8 * 1024 * 1024;
    DsoSimProcess server;
    QVERIFY(
        server.start(instrumentArguments(121, {"--max-recv-size", QString::number(MaxRecvSize)})));
    IdleConnections idle;
    QVERIFY(idle.open(address(121), 40));
    // The announced length is just the largest one allowed, so the mark alone is no ground for
    // refusal.
    idle.writeAll(recordMark(MaxRecvSize, true));
    // 8 of the 64 MiB announced, so no record is ever complete and the simulator has to hold what
    // it received.
    idle.writeAll(QByteArray(Sent, '\0'));
    // 40 x 8 MiB are 320 MiB. At most 32 connections fit into 256 MiB, so at least 8 have to go.
    QTRY_VERIFY_WITH_TIMEOUT(idle.closed() >= 8, 60000);

    Link link;
    // A new client must still be served while the remaining connections hold their unfinished
    // records.
    QVERIFY(openLink(address(121), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "*IDN?"));
    QByteArray answer;
    QVERIFY(readAnswer(link.client, link.created.lid, 1024, &answer));
    QCOMPARE(answer, QByteArray(Identity) + '\n');
    // Closing has to stop once enough memory is free; losing more than half of the connections
    // would mean that it goes on without need.
    QVERIFY2(idle.closed() <= 20, qPrintable(QString::number(idle.closed())));
}

void TestDsosimServer::vxi11UnfinishedMessagesBounded()
{
    // Messages collected without END on three links: each stays below the
    // bound of one message (128 MiB), but all of them together may hold no
    // more than 256 MiB.
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(122)));
    Link link;
    QVERIFY(openLink(address(122), &link));
    qint32 second = 0;
    qint32 third = 0;
    QCOMPARE(createLink(link.client, &second), qint32(vxi11::NoError));
    QCOMPARE(createLink(link.client, &third), qint32(vxi11::NoError));
    // As large as one write may be: 1 MiB here, as the server runs with the default limit.
    const QByteArray chunk(int(link.created.maxRecvSize), ' ');
    // 100 writes of 1 MiB each, which keeps a single message below its own bound of 128 MiB.
    const int chunksPerMessage = 100 * 1024 * 1024 / chunk.size();
    vxi11::DeviceWriteResp result;
    for (const qint32 lid : {link.created.lid, second}) {
        for (int i = 0; i < chunksPerMessage; ++i) {
            QVERIFY(deviceWrite(link.client, lid, chunk, 0, &result));
            QCOMPARE(result.error, qint32(vxi11::NoError));
        }
    }
    int written = 0;
    // Two links hold 200 MiB, so about 56 more writes fit. The loop stops at the first refusal and
    // after 100 writes at the latest, still below the bound of one message.
    while (written < chunksPerMessage) {
        QVERIFY(deviceWrite(link.client, third, chunk, 0, &result));
        if (result.error != vxi11::NoError)
            break;
        ++written;
    }
    QCOMPARE(result.error, qint32(vxi11::OutOfResources));
    // Leaves a little room above the 56 expected, but shows that the common bound stopped the
    // writes and not the one for a single message.
    QVERIFY2(written < 60, qPrintable(QString::number(written)));

    // A cleared link gives its share back.
    QByteArray results;
    QVERIFY(link.client.call(
        vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcDeviceClear,
        [&](XdrWriter &w) {
            vxi11::DeviceGenericParms{link.created.lid, 0, 2000, 2000}.encode(w);
        },
        &results));
    // The link that was refused is usable again, though it was another one that was cleared. The
    // filler was only spaces, and the answer must be the plain identity.
    QVERIFY(writeMessage(link.client, third, "*IDN?"));
    QByteArray answer;
    QVERIFY(readAnswer(link.client, third, 1024, &answer));
    QCOMPARE(answer, QByteArray(Identity) + '\n');
}

void TestDsosimServer::rawSocket()
{
    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 60));
    // Two messages in one packet, a never-answered query between them, a
    // command without answer and a 5 MB block.
    const int size = 5 * 1024 * 1024;
    socket.write("*IDN?\nTEST:HANG?\n*RST\n*OPC?;*IDN?\nTEST:BLOCK? " + QByteArray::number(size) +
                 "\n");
    // TEST:HANG? and *RST leave no trace, not even an empty line, and do not hold up what follows.
    // The joined query gives one line, "1;" and the identity.
    const QByteArray expected = QByteArray(Identity) + "\n1;" + Identity + '\n' + blockAnswer(size);
    // Read by length and not by line, as the payload contains line feeds.
    const QByteArray answer = rawRead(socket, expected.size());
    QCOMPARE(answer.size(), expected.size());
    QVERIFY(answer == expected);
    // 200 ms of silence afterwards: no late answer and no stray line feed.
    QCOMPARE(rawRead(socket, 1, 200), QByteArray());
}

void TestDsosimServer::answerDelay()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(61, {"--delay", "500"})));

    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 61));
    QElapsedTimer clock;
    clock.start();
    socket.write("*OPC?\n");
    QCOMPARE(rawRead(socket, 2), QByteArray("1\n"));
    QVERIFY(clock.elapsed() >= 490);

    // A read shorter than the delay times out; the answer comes later.
    Link link;
    QVERIFY(openLink(address(61), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "*OPC?"));
    ReadResult read;
    // The timeout ends the read but does not discard the answer, which the second read then
    // fetches whole.
    QVERIFY(deviceRead(link.client, link.created.lid, 100, 50, &read));
    QCOMPARE(read.error, qint32(vxi11::IoTimeout));
    QVERIFY(deviceRead(link.client, link.created.lid, 100, 5000, &read));
    QCOMPARE(read.error, qint32(vxi11::NoError));
    QCOMPARE(read.data, QByteArray("1\n"));
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::hangCommand()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(62, {"--hang-command", "*IDN?"})));
    Link link;
    QVERIFY(openLink(address(62), &link));
    // The write of a query succeeds; the hang shows only in the read. A command without an answer
    // hangs in the write instead, as the next test has it.
    QVERIFY(writeMessage(link.client, link.created.lid, "*IDN?"));
    ReadResult read;
    QVERIFY(deviceRead(link.client, link.created.lid, 100, 200, &read));
    QCOMPARE(read.error, qint32(vxi11::IoTimeout));
    QVERIFY(writeMessage(link.client, link.created.lid, "*OPC?"));
    QVERIFY(deviceRead(link.client, link.created.lid, 100, 2000, &read));
    // Exactly this answer: nothing of the hung query may turn up in front of it.
    QCOMPARE(read.data, QByteArray("1\n"));
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::hangCommandInWrite()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(74, {"--hang-command", "*RST"})));
    Link link;
    QVERIFY(openLink(address(74), &link));
    // The instrument never takes the message: the write times out, and the
    // link serves the next message.
    vxi11::DeviceWriteResp written;
    QVERIFY(deviceWrite(link.client, link.created.lid, "*RST", vxi11::FlagEnd, &written));
    // Comes after the 2000 ms that deviceWrite gives the instrument.
    QCOMPARE(written.error, qint32(vxi11::IoTimeout));
    QVERIFY(linkServes(link));
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::dropCommand()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(72, {"--drop-command", "*RST"})));

    Link link;
    QVERIFY(openLink(address(72), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "*OPC?"));
    QByteArray answer;
    QVERIFY(readAnswer(link.client, link.created.lid, 100, &answer));
    vxi11::DeviceWriteResp written;
    // The command stands second in the message, so it must be found anywhere in it. The connection
    // closes without a reply, hence false and not a device error.
    QVERIFY(!deviceWrite(link.client, link.created.lid, "*CLS;*RST", vxi11::FlagEnd, &written));
    QVERIFY(link.client.waitForClosed());

    // The message before is answered; the one with the command closes the
    // connection; a new connection is served again.
    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 72));
    socket.write("*OPC?\n*RST;*OPC?\n*OPC?\n");
    // 100 bytes never come, so the read ends with the close. The *OPC? in the message with the
    // command stays unanswered, and so does the one after it.
    QCOMPARE(rawRead(socket, 100), QByteArray("1\n"));
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QTcpSocket again;
    QVERIFY(rawConnect(again, 72));
    again.write("*OPC?\n");
    QCOMPARE(rawRead(again, 2), QByteArray("1\n"));
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::silentCommand()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(73, {"--silent-command", "*RST"})));
    Link link;
    QVERIFY(openLink(address(73), &link));
    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 73));
    socket.write("*OPC?\n");
    // Shows that the instrument answers on this socket until the command arrives, so the silence
    // later is the fault's doing.
    QCOMPARE(rawRead(socket, 2), QByteArray("1\n"));

    // From the command on, no call of any link is answered, and no socket
    // message; the connections stay open.
    link.client.sendCall(
        vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcDeviceWrite, [&](XdrWriter &w) {
            // The array made from the literal lives until the end of the full expression, which
            // includes encode. The I/O timeout of 200 ms is shorter than the 1000 ms waited below,
            // so even a timeout error would have been seen.
            vxi11::DeviceWriteParms{link.created.lid, 200, 0, vxi11::FlagEnd, viewOf("*RST")}
                .encode(w);
        });
    QByteArray reply;
    QVERIFY(!link.client.receiveReply(&reply, 1000));
    RpcTestClient later;
    // The portmapper still answers and the core port still accepts connections; only the calls
    // made there go unanswered.
    const quint16 core =
        getPort(address(73), vxi11::CoreProgram, vxi11::CoreVersion, pmap::ProtoTcp);
    QVERIFY(core != 0 && later.connectTo(address(73), core));
    QVERIFY(!later.call(
        vxi11::CoreProgram, vxi11::CoreVersion, vxi11::ProcCreateLink,
        [](XdrWriter &w) {
            vxi11::CreateLinkParms{7, false, 0, "inst0"}.encode(w);
        },
        &reply, 1000));
    socket.write("*OPC?\n");
    QCOMPARE(rawRead(socket, 2, 1000), QByteArray());
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // The silence concerns clients only: SIGTERM must still end the process with code 0.
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::faultsAfterCommand()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(
        75, {"--fault-after", "*CLS", "--garbage-command", "*OPC?", "--truncate-block", "10"})));
    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 75));
    socket.write("*OPC?\nTEST:BLOCK? 100\n");
    // Before *CLS neither fault may show: "1" with a line feed and the full 106 bytes of the
    // block, 108 in all.
    QCOMPARE(rawRead(socket, 2 + blockAnswer(100).size()), "1\n" + blockAnswer(100));
    // Armed by the command, the faults hit the commands sent before as well.
    socket.write("*CLS;*OPC?\n");
    // The 49 bytes have to end with the line feed; anything left over would stand in front of the
    // block read next.
    const QByteArray garbage = rawRead(socket, 49);
    QVERIFY(garbage.endsWith('\n') && !garbage.startsWith('1'));
    socket.write("TEST:BLOCK? 100\n");
    // The header goes on promising 100 bytes while 10 follow: 5 + 10 + 1 = 16 bytes.
    QCOMPARE(rawRead(socket, 16, 1000), "#3100" + pattern(10) + '\n');
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::dropAfterOperations()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(63, {"--drop-after", "3"})));

    // create_link, device_write and device_read are served, then the link drops.
    Link link;
    QVERIFY(openLink(address(63), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "*OPC?"));
    ReadResult read;
    QVERIFY(deviceRead(link.client, link.created.lid, 100, 2000, &read));
    QCOMPARE(read.data, QByteArray("1\n"));
    QVERIFY(link.client.waitForClosed());

    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 63));
    // The count starts anew for this connection, as the link above used up three operations of its
    // own. *RST counts although it has no answer, so the answers are those of messages one and
    // three.
    socket.write("*OPC?\n*RST\n*OPC?\n*OPC?\n");
    // The third message is answered, the fourth no more.
    QCOMPARE(rawRead(socket, 100), QByteArray("1\n1\n"));
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::dropDuringTransfer()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(64, {"--drop-during-transfer", "100000"})));

    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 64));
    socket.write("TEST:BLOCK? 1000000\n");
    // More than the 1000010 bytes of the whole answer, so the read ends only with the close.
    const QByteArray received = rawRead(socket, 2000000);
    // The limit counts the header too: 9 bytes of it and 99991 of payload arrive.
    QCOMPARE(received, blockAnswer(1000000).left(100000));
    QCOMPARE(socket.state(), QAbstractSocket::UnconnectedState);

    // Short answers still come whole; the long one breaks off in a read.
    Link link;
    QVERIFY(openLink(address(64), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "*IDN?"));
    QByteArray answer;
    QVERIFY(readAnswer(link.client, link.created.lid, 51200, &answer));
    QVERIFY(writeMessage(link.client, link.created.lid, "TEST:BLOCK? 1000000"));
    ReadResult read;
    QVERIFY(deviceRead(link.client, link.created.lid, 51200, 2000, &read));
    QCOMPARE(read.data.size(), 51200);
    // The first read ends at 51200; the second would end at 102400, beyond the 100000 allowed, so
    // the connection breaks instead of giving a reply.
    QVERIFY(!deviceRead(link.client, link.created.lid, 51200, 2000, &read));
    QVERIFY(link.client.waitForClosed());
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::stallDuringTransfer()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(69, {"--stall-during-transfer", "60000"})));
    const QByteArray whole = blockAnswer(120000);

    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 69));
    socket.write("TEST:BLOCK? 120000\n");
    // The connection stays open, so it is the 1000 ms that end this read.
    QCOMPARE(rawRead(socket, 200000, 1000), whole.left(60000));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    // The rest of the block is given up: the next message is answered directly, without the
    // missing bytes in front.
    socket.write("*OPC?\n");
    QCOMPARE(rawRead(socket, 2), QByteArray("1\n"));

    // Reads deliver up to the stall, the next one times out, the link lives on.
    Link link;
    QVERIFY(openLink(address(69), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "TEST:BLOCK? 120000"));
    ReadResult first;
    ReadResult second;
    ReadResult third;
    QVERIFY(deviceRead(link.client, link.created.lid, 51200, 2000, &first));
    QCOMPARE(first.reason, vxi11::ReasonRequestCount);
    QVERIFY(deviceRead(link.client, link.created.lid, 51200, 2000, &second));
    QCOMPARE(second.error, qint32(vxi11::NoError));
    // 60000 - 51200 leaves 8800 bytes. The read is neither full nor at the end of the answer, so
    // no reason is set.
    QCOMPARE(second.reason, 0u);
    QCOMPARE(first.data + second.data, whole.left(60000));
    QVERIFY(deviceRead(link.client, link.created.lid, 51200, 300, &third));
    QCOMPARE(third.error, qint32(vxi11::IoTimeout));
    QVERIFY(linkServes(link));
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::truncatedBlock()
{
    DsoSimProcess server;
    QVERIFY(server.start(instrumentArguments(65, {"--truncate-block", "1000"})));
    // The header still announces 100000 bytes, but the line feed comes after 1000, 1009 bytes in
    // all.
    const QByteArray expected = "#6100000" + pattern(1000) + '\n';

    QTcpSocket socket;
    QVERIFY(rawConnect(socket, 65));
    socket.write("TEST:BLOCK? 100000\n");
    QCOMPARE(rawRead(socket, 100000, 1000), expected);

    Link link;
    QVERIFY(openLink(address(65), &link));
    QVERIFY(writeMessage(link.client, link.created.lid, "TEST:BLOCK? 100000"));
    QByteArray answer;
    // On a link the shortened answer still ends with END, so a client can notice the loss only by
    // comparing the header with what it got.
    QVERIFY(readAnswer(link.client, link.created.lid, 51200, &answer));
    QCOMPARE(answer, expected);
    QCOMPARE(server.terminate(), 0);
}

void TestDsosimServer::identityFaults()
{
    // Both rounds use the same address and port, so the first process must have ended before the
    // second one starts.
    for (const char *kind : {"garbage", "short"}) {
        DsoSimProcess server;
        QVERIFY(server.start(instrumentArguments(66, {"--identity-fault", kind})));
        QTcpSocket socket;
        QVERIFY(rawConnect(socket, 66));
        socket.write("*IDN?\n");
        // The length of a faulty answer is not known beforehand, so this collects whatever comes
        // within a second.
        const QByteArray answer = rawRead(socket, 1000, 1000);
        QVERIFY(answer.endsWith('\n'));
        QVERIFY(!answer.chopped(1).contains('\n'));
        // The short identity stops after its first field. The garbled one holds a zero byte and no
        // comma, so it cannot be split into the usual four fields.
        if (qstrcmp(kind, "short") == 0)
            QCOMPARE(answer, QByteArray("ACME\n"));
        else
            QVERIFY(answer.contains('\0') && !answer.contains(','));
        QCOMPARE(server.terminate(), 0);
    }
}

void TestDsosimServer::configFileServesSeveral()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    // The file takes the place of the command line options. Both instruments share the portmapper
    // port and are told apart by address alone; the second also shows that faults can be given for
    // one instrument.
    file.write(QStringLiteral(R"({ "portmapperPort": %1, "instruments": [
        { "listen": "127.0.0.67", "idn": "ONE,A,1,1" },
        { "listen": "127.0.0.68", "idn": "TWO,B,2,2", "faults": { "delayMs": 1 } } ] })")
                   .arg(PortmapperPort)
                   .toUtf8());
    // Closing writes out the buffered text before the simulator reads it. The file itself stays
    // until the object goes out of scope at the end of the test.
    file.close();
    DsoSimProcess server;
    QVERIFY(server.start({"--config", file.fileName()}));
    for (const auto &[last, identity] :
         {std::make_pair(67, "ONE,A,1,1\n"), std::make_pair(68, "TWO,B,2,2\n")}) {
        Link link;
        QVERIFY(openLink(address(last), &link));
        QVERIFY(writeMessage(link.client, link.created.lid, "*IDN?"));
        QByteArray answer;
        QVERIFY(readAnswer(link.client, link.created.lid, 100, &answer));
        QCOMPARE(answer, QByteArray(identity));
    }
    QCOMPARE(server.terminate(), 0);
}

// Creates an application object without a GUI, so the test runs without a display and still has
// the event handling that the sockets need.
QTEST_GUILESS_MAIN(TestDsosimServer)
#include "tst_dsosimserver.moc"
