#pragma once

#include <QByteArray>
#include <QObject>
#include <QQueue>

class QSocketNotifier;
class QTcpSocket;

// Writes queued byte ranges to a socket straight from the caller's buffers
// (send() on the socket's descriptor, as far as the kernel takes them) and
// goes on when the socket is writable again, so a 20 MB answer is never
// copied into the socket's own buffer. Every write of the connection goes
// through the feeder, so the socket's buffer stays empty.
class SocketFeeder : public QObject
{
    Q_OBJECT

public:
    explicit SocketFeeder(QTcpSocket *socket);

    // length -1: up to the end of bytes.
    void append(const QByteArray &bytes, qint64 offset = 0, qint64 length = -1);
    // Bytes queued and not yet handed to the socket. When append() leaves some
    // behind, drained() follows once they are gone.
    qint64 queued() const { return m_queued; }
    // Closes the connection once everything queued has left the socket.
    void closeWhenDone();

signals:
    // Everything queued has been handed to the socket; never emitted from
    // inside append().
    void drained();

private:
    struct Range
    {
        QByteArray bytes;
        qint64 offset;
        qint64 length;
    };

    void pump();
    void dropQueue();

    QTcpSocket *m_socket;
    QSocketNotifier *m_writable = nullptr;
    QQueue<Range> m_ranges;
    qint64 m_queued = 0;
    bool m_closeWhenDone = false;
};
