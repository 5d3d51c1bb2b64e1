#include "rawsocketconnection.h"

#include <QTcpSocket>
#include <QTimer>

#include "tools/dsosim/siminstrument.h"
#include "tools/dsosim/socketfeeder.h"

namespace {

// A message (setup uploads included) is never larger; a client that sends
// more without a line feed is cut off instead of filling the memory.
constexpr int MaxMessageSize = 128 * 1024 * 1024;
// What the socket reads ahead of the message being served.
constexpr qint64 InputBufferSize = 1024 * 1024;

}  // namespace

RawSocketConnection::RawSocketConnection(QTcpSocket *socket, SimInstrument &instrument)
    : QObject(socket),
      m_socket(socket),
      m_instrument(instrument),
      m_feeder(new SocketFeeder(socket))
{
    socket->setReadBufferSize(InputBufferSize);
    connect(socket, &QTcpSocket::readyRead, this, &RawSocketConnection::readInput);
    connect(m_feeder, &SocketFeeder::drained, this, &RawSocketConnection::processMessages);
    if (dropDue()) {
        m_closing = true;
        m_feeder->closeWhenDone();
    }
}

void RawSocketConnection::readInput()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    processMessages();
}

void RawSocketConnection::processMessages()
{
    // Bytes are taken from the socket only while a message can run, so a
    // client that sends ahead meets TCP's flow control, not a growing buffer.
    while (!m_waiting && !m_closing && m_feeder->queued() == 0) {
        ScpiScanner::Token token = m_scanner.next(m_input);
        while (token == ScpiScanner::Separator)
            token = m_scanner.next(m_input);
        if (token == ScpiScanner::Incomplete) {
            if (m_input.size() > MaxMessageSize) {
                qWarning("dsosim: raw socket message above %d bytes, closing", MaxMessageSize);
                m_closing = true;
                m_socket->abort();
                return;
            }
            const QByteArray more = m_socket->read(InputBufferSize);
            if (more.isEmpty())
                return;
            m_input += more;
            continue;
        }
        const int end = m_scanner.position();
        const QByteArray message = m_input.left(end);
        m_input.remove(0, end);
        m_scanner.discard(end);

        const SimResponse response = m_instrument.execute(message);
        ++m_operations;
        // A silent instrument answers nothing more, not even later messages.
        if (m_instrument.isSilent()) {
            m_waiting = true;
            return;
        }
        if (response.dropLink) {
            m_closing = true;
            m_socket->abort();
            return;
        }
        if (response.hasAnswer() && response.delayMs > 0) {
            m_waiting = true;
            QTimer::singleShot(response.delayMs, this, [this, response]() {
                m_waiting = false;
                deliver(response);
                processMessages();
            });
            return;
        }
        deliver(response);
    }
}

void RawSocketConnection::deliver(const SimResponse &response)
{
    if (response.hasAnswer()) {
        m_answer.assign(response.parts);
        const InstrumentConfig::Faults &faults = m_instrument.config().faults;
        const qint64 size = m_answer.remaining();
        const bool cut = faults.dropDuringTransfer >= 0 && faults.dropDuringTransfer < size;
        qint64 sent = cut ? faults.dropDuringTransfer : size;
        // A stalled answer sends no more and keeps the connection open.
        const bool stalled = faults.stallDuringTransfer >= 0 && faults.stallDuringTransfer < sent;
        if (stalled)
            sent = faults.stallDuringTransfer;
        m_answer.feed(*m_feeder, sent);
        m_answer.clear();
        if (cut && !stalled) {
            m_closing = true;
            m_feeder->closeWhenDone();
            return;
        }
    }
    if (dropDue()) {
        m_closing = true;
        m_feeder->closeWhenDone();
    }
}

bool RawSocketConnection::dropDue() const
{
    const qint64 limit = m_instrument.config().faults.dropAfterOperations;
    return limit >= 0 && m_operations >= limit;
}
