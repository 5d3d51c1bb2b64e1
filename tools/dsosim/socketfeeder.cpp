#include "socketfeeder.h"

#include <QTcpSocket>

namespace {

// Enough in flight to keep loopback busy, little enough to stay cheap.
constexpr qint64 ChunkSize = 1024 * 1024;
constexpr qint64 HighWater = 2 * ChunkSize;

}  // namespace

SocketFeeder::SocketFeeder(QTcpSocket *socket) : QObject(socket), m_socket(socket)
{
    // An answer's last piece must not wait for the acknowledgement of the
    // previous one (Nagle), or every read of a client costs a delayed ACK.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::bytesWritten, this, [this]() {
        const bool hadData = m_queued > 0;
        pump();
        if (hadData && m_queued == 0)
            emit drained();
    });
}

void SocketFeeder::append(const QByteArray &bytes, qint64 offset, qint64 length)
{
    if (length < 0)
        length = bytes.size() - offset;
    if (length <= 0)
        return;
    m_ranges.enqueue({bytes, offset, length});
    m_queued += length;
    pump();
}

void SocketFeeder::closeWhenDone()
{
    m_closeWhenDone = true;
    pump();
}

void SocketFeeder::pump()
{
    // Guards against a bytesWritten delivered from inside write().
    if (m_pumping)
        return;
    m_pumping = true;
    while (!m_ranges.isEmpty() && m_socket->bytesToWrite() < HighWater &&
           m_socket->state() == QAbstractSocket::ConnectedState) {
        Range &range = m_ranges.head();
        const qint64 size = qMin(range.length, ChunkSize);
        const qint64 written = m_socket->write(range.bytes.constData() + range.offset, size);
        if (written <= 0)
            break;
        range.offset += written;
        range.length -= written;
        m_queued -= written;
        if (range.length == 0)
            m_ranges.dequeue();
    }
    m_pumping = false;
    if (m_ranges.isEmpty() && m_closeWhenDone)
        m_socket->disconnectFromHost();  // sends what is buffered, then closes
}
