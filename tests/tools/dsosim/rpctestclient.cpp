/*
 * Sends ONC RPC calls to a server and collects the replies, blocking the test with time bounds.
 * Over TCP each call goes out behind a record mark, and incoming bytes gather in one buffer from
 * which reply records are cut. That buffer and the transaction counter are shared by the methods,
 * so replies have to be fetched in the order in which they arrive.
 */
#include "rpctestclient.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "tools/oncrpc/recordassembler.h"
#include "tools/oncrpc/xdrreader.h"

namespace {

constexpr std::size_t MaxReply = 256 * 1024 * 1024;

}  // namespace

bool RpcTestClient::connectTo(const QHostAddress &address, quint16 port)
{
    m_socket.connectToHost(address, port);
    return m_socket.waitForConnected(10000);
}

void RpcTestClient::sendCall(quint32 program, quint32 version, quint32 procedure,
                             const Arguments &arguments)
{
    const QByteArray message = callMessage(++m_xid, program, version, procedure, arguments);
    // The writer holds only the record mark, made for a message that is not in it. The message
    // must therefore follow directly in the stream, with nothing written between the two.
    oncrpc::XdrWriter mark;
    mark.beginRecord();
    mark.endRecord(std::size_t(message.size()));
    m_socket.write(reinterpret_cast<const char *>(mark.data().data()), qint64(mark.size()));
    m_socket.write(message);
    m_socket.flush();
}

bool RpcTestClient::receiveReply(QByteArray *record, int timeoutMs)
{
    oncrpc::RecordAssembler assembler(MaxReply);
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const std::size_t used =
            assembler.feed(reinterpret_cast<const std::uint8_t *>(m_input.constData()),
                           std::size_t(m_input.size()));
        // Only the bytes the assembler took are dropped. What it left stays buffered for the next
        // call of receiveReply.
        m_input.remove(0, int(used));
        if (assembler.failed())
            return false;
        if (assembler.hasRecord()) {
            const oncrpc::ByteView bytes = assembler.record();
            *record = QByteArray(reinterpret_cast<const char *>(bytes.data), int(bytes.size));
            return true;
        }
        // A closed connection ends the wait only once its last bytes have been read, so a reply
        // sent just before closing is still delivered.
        if (m_socket.state() != QAbstractSocket::ConnectedState && m_socket.bytesAvailable() == 0)
            return false;
        if (m_socket.bytesAvailable() == 0 &&
            !m_socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1))))
            return false;
        m_input += m_socket.readAll();
    }
}

bool RpcTestClient::call(quint32 program, quint32 version, quint32 procedure,
                         const Arguments &arguments, QByteArray *results, int timeoutMs)
{
    sendCall(program, version, procedure, arguments);
    QByteArray record;
    if (!receiveReply(&record, timeoutMs))
        return false;
    oncrpc::XdrReader reader(reinterpret_cast<const std::uint8_t *>(record.constData()),
                             std::size_t(record.size()));
    oncrpc::ReplyHeader header;
    // The xid must be that of the call just sent. A reply still outstanding from an earlier
    // sendCall would be read first and fail here, so fetch it with receiveReply beforehand.
    if (!header.decode(reader) || !header.succeeded() || header.xid != m_xid)
        return false;
    *results = record.right(int(reader.remaining()));
    return true;
}

bool RpcTestClient::waitForClosed(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket.state() == QAbstractSocket::ConnectedState) {
        if (deadline.hasExpired())
            return false;
        m_socket.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)));
        // Data arriving before the close is kept, so receiveReply can still return it afterwards.
        m_input += m_socket.readAll();
    }
    return true;
}

bool RpcTestClient::callUdp(const QHostAddress &address, quint16 port, const QByteArray &call,
                            QByteArray *reply)
{
    QUdpSocket socket;
    if (socket.writeDatagram(call, address, port) != call.size())
        return false;
    if (!socket.waitForReadyRead(10000))
        return false;
    *reply = socket.receiveDatagram().data();
    return true;
}

QByteArray RpcTestClient::callMessage(quint32 xid, quint32 program, quint32 version,
                                      quint32 procedure, const Arguments &arguments)
{
    oncrpc::XdrWriter writer;
    oncrpc::CallHeader{xid, oncrpc::RpcVersion, program, version, procedure}.encode(writer);
    // An empty function stands for a procedure without arguments; the message is then the header
    // alone.
    if (arguments)
        arguments(writer);
    return QByteArray(reinterpret_cast<const char *>(writer.data().data()), int(writer.size()));
}
