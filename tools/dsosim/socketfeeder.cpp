#include "socketfeeder.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <sys/socket.h>

SocketFeeder::SocketFeeder(QTcpSocket *socket) : QObject(socket), m_socket(socket)
{
    // An answer's last piece must not wait for the acknowledgement of the
    // previous one (Nagle), or every read of a client costs a delayed ACK.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The descriptor is closed with the connection; the notifier must not
    // watch it any longer.
    connect(socket, &QTcpSocket::disconnected, this, &SocketFeeder::dropQueue);
}

void SocketFeeder::append(const QByteArray &bytes, qint64 offset, qint64 length)
{
    if (length < 0)
        length = bytes.size() - offset;
    if (length <= 0)
        return;
    m_ranges.enqueue({bytes, offset, length});
    m_queued += length;
    // Already waiting for room: the notifier goes on in order.
    if (!m_writable || !m_writable->isEnabled())
        pump();
}

void SocketFeeder::closeWhenDone()
{
    m_closeWhenDone = true;
    if (m_ranges.isEmpty())
        m_socket->disconnectFromHost();
}

void SocketFeeder::pump()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return dropQueue();
    const int fd = int(m_socket->socketDescriptor());
    while (!m_ranges.isEmpty()) {
        Range &range = m_ranges.head();
        const ssize_t sent = ::send(fd, range.bytes.constData() + range.offset,
                                    std::size_t(range.length), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!m_writable) {
                m_writable = new QSocketNotifier(fd, QSocketNotifier::Write, this);
                connect(m_writable, &QSocketNotifier::activated, this, [this]() {
                    m_writable->setEnabled(false);
                    pump();
                    if (m_ranges.isEmpty())
                        emit drained();
                });
            }
            m_writable->setEnabled(true);
            return;
        }
        if (sent < 0) {
            // The peer is gone; the socket learns it on its read side and
            // ends the connection.
            return dropQueue();
        }
        range.offset += sent;
        range.length -= sent;
        m_queued -= sent;
        if (range.length == 0)
            m_ranges.dequeue();
    }
    if (m_closeWhenDone)
        m_socket->disconnectFromHost();
}

void SocketFeeder::dropQueue()
{
    m_ranges.clear();
    m_queued = 0;
    if (m_writable)
        m_writable->setEnabled(false);
}
