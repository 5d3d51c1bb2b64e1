#include "rpcconnection.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <algorithm>

#include "tools/dsosim/answerqueue.h"
#include "tools/dsosim/memorybudget.h"
#include "tools/dsosim/socketfeeder.h"

namespace {

// What the socket reads ahead of the call being served.
constexpr qint64 InputBufferSize = 1024 * 1024;
// A record buffer up to this size is kept for the next call; a larger one
// goes back, so idle connections hold little. It is every connection's own
// and outside the shared budget, so that ordinary calls get through while
// large records fill the budget; the number of connections bounds it.
constexpr std::size_t KeptBufferSize = 64 * 1024;

}  // namespace

RpcConnection::RpcConnection(QTcpSocket *socket, std::size_t maxRecordSize, MemoryBudget &budget,
                             CallHandler handler)
    : QObject(socket),
      m_socket(socket),
      m_feeder(new SocketFeeder(socket)),
      m_handler(std::move(handler)),
      m_assembler(maxRecordSize),
      m_budget(budget)
{
    socket->setReadBufferSize(InputBufferSize);
    connect(socket, &QTcpSocket::readyRead, this, &RpcConnection::readInput);
    connect(m_feeder, &SocketFeeder::drained, this, &RpcConnection::processCalls);
}

RpcConnection::~RpcConnection()
{
    m_budget.give(m_accounted);
}

void RpcConnection::reply(oncrpc::XdrWriter &writer)
{
    writer.endRecord();
    send(writer.data());
    replied();
}

void RpcConnection::replyWithAnswer(oncrpc::XdrWriter &writer, AnswerQueue &answer,
                                    qint64 answerBytes, qint64 sendOnly)
{
    const std::size_t padding = oncrpc::XdrWriter::paddingFor(std::size_t(answerBytes));
    writer.endRecord(std::size_t(answerBytes) + padding);
    send(writer.data());
    if (sendOnly < answerBytes) {
        answer.feed(*m_feeder, sendOnly);
        m_closing = true;
        m_feeder->closeWhenDone();
        return;
    }
    answer.feed(*m_feeder, answerBytes);
    if (padding > 0)
        m_feeder->append(QByteArray(int(padding), '\0'));
    replied();
}

void RpcConnection::readInput()
{
    if (m_closing) {
        m_socket->readAll();
        return;
    }
    processCalls();
}

void RpcConnection::processCalls()
{
    // Bytes are taken from the socket only while a call can run, so a client
    // that sends ahead meets TCP's flow control, not an ever growing buffer.
    while (!m_awaitingReply && !m_closing && m_feeder->queued() == 0) {
        if (!m_assembler.hasRecord()) {
            // The record buffer grows only for bytes that are there.
            if (m_socket->bytesAvailable() == 0)
                return;
            const oncrpc::RecordAssembler::Window window = m_assembler.window();
            if (!accountBuffer()) {
                closeNow("unfinished RPC records above the memory bound");
                return;
            }
            const qint64 received =
                window.size == 0
                    ? 0
                    : m_socket->read(reinterpret_cast<char *>(window.data), qint64(window.size));
            if (received > 0)
                m_assembler.commit(std::size_t(received));
            if (m_assembler.failed()) {
                closeNow("RPC record above the size bound");
                return;
            }
            if (received <= 0)
                return;
            continue;
        }
        oncrpc::XdrReader args(m_assembler.record());
        oncrpc::CallHeader call;
        if (!call.decode(args)) {
            closeNow("undecodable RPC call");
            return;
        }
        m_awaitingReply = true;
        m_handler(*this, call, args);
        // The handler has decoded its arguments; the record may go.
        m_assembler.reset();
        if (m_assembler.bufferSize() > KeptBufferSize) {
            m_assembler.releaseBuffer();
            accountBuffer();
        }
    }
}

bool RpcConnection::accountBuffer()
{
    const qint64 held =
        qint64(m_assembler.bufferSize() - std::min(m_assembler.bufferSize(), KeptBufferSize));
    if (held > m_accounted && !m_budget.take(held - m_accounted))
        return false;
    if (held < m_accounted)
        m_budget.give(m_accounted - held);
    m_accounted = held;
    return true;
}

void RpcConnection::setDropAfter(qint64 calls)
{
    m_dropAfter = calls;
    dropIfDue();
}

void RpcConnection::replied()
{
    m_awaitingReply = false;
    ++m_calls;
    dropIfDue();
    // A reply given later than its call leaves buffered calls behind.
    QMetaObject::invokeMethod(this, &RpcConnection::processCalls, Qt::QueuedConnection);
}

void RpcConnection::dropIfDue()
{
    if (m_dropAfter >= 0 && m_calls >= m_dropAfter && !m_closing) {
        m_closing = true;
        m_feeder->closeWhenDone();
    }
}

void RpcConnection::drop()
{
    closeNow("a command that drops the link");
}

void RpcConnection::closeNow(const char *why)
{
    qWarning("dsosim: %s from %s, closing", why, qPrintable(m_socket->peerAddress().toString()));
    m_closing = true;
    m_socket->abort();
    m_assembler.releaseBuffer();
    accountBuffer();
}

void RpcConnection::send(const std::vector<std::uint8_t> &bytes)
{
    m_feeder->append(QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size())));
}
