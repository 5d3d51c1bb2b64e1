/*
 * Carries commands and answers over one TCP stream in which only the bytes themselves show where
 * an answer ends. open hands out a connected link; write sends a command, and read takes bytes
 * from m_buffer or the socket and runs them through m_framer until it reports the end. The unread
 * range from m_head to m_tail and the framer's state survive between reads, so an answer can be
 * fetched in pieces. A failed read sets m_outOfStep, and discardInput brings buffer, framer and
 * socket back into step.
 */
#include "tools/lanvisa/socketlink.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 256 * 1024;
// Block data at least this long is received straight into the caller's buffer.
constexpr std::size_t DirectReceive = 4096;

}  // namespace

// m_interruption is inherited, so it is constructed before m_connection, which keeps a pointer to
// it, and destroyed after it.
SocketLink::SocketLink() : m_connection(&m_interruption), m_buffer(BufferSize) {}

// link is assigned only on success; on failure self destroys the unconnected object and link keeps
// its old value. Failures other than a timeout are reported as a resource that was not found.
ViStatus SocketLink::open(const TcpConnection::Address &address, std::uint16_t port,
                          std::uint32_t connectTimeoutMs, std::unique_ptr<InstrumentLink> &link)
{
    std::unique_ptr<SocketLink> self(new SocketLink());
    const TcpConnection::Result result =
        self->m_connection.connect(address, port, Deadline::afterVisaTimeout(connectTimeoutMs));
    if (result != TcpConnection::Result::Ok) {
        return result == TcpConnection::Result::Timeout ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    }
    link = std::move(self);
    return VI_SUCCESS;
}

// Only a timeout leaves the connection open, because the stream can still be used after one. The
// other failures close it.
ViStatus SocketLink::fromConnection(TcpConnection::Result result)
{
    switch (result) {
        case TcpConnection::Result::Ok:
            return VI_SUCCESS;
        case TcpConnection::Result::Timeout:
            return VI_ERROR_TMO;
        case TcpConnection::Result::Closed:
            m_connection.close();
            return VI_ERROR_CONN_LOST;
        case TcpConnection::Result::Interrupted:
            m_connection.close();
            return VI_ERROR_INV_OBJECT;
        case TcpConnection::Result::Error:
            break;
    }
    m_connection.close();
    return VI_ERROR_IO;
}

// Discarding and sending share one deadline: with 2000 ms, a discard that takes 500 ms leaves 1500
// ms to send. If the discard fails, the command is not sent.
ViStatus SocketLink::write(const std::uint8_t *data, std::size_t size, std::size_t &written,
                           std::uint32_t timeoutMs)
{
    written = 0;
    const Deadline deadline = Deadline::afterVisaTimeout(timeoutMs);
    // Over a raw socket nothing tells one answer from the next, so the rest
    // of an answer given up on must be gone before the next command goes out.
    ViStatus status = m_outOfStep ? discardInput(deadline) : VI_SUCCESS;
    if (status == VI_SUCCESS) {
        status = fromConnection(m_connection.sendAll(data, size, deadline));
    }
    if (status == VI_SUCCESS) {
        written = size;
    }
    return status;
}

ViStatus SocketLink::read(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                          std::uint32_t timeoutMs)
{
    received = 0;
    const ViStatus status =
        receiveAnswer(buffer, size, received, Deadline::afterVisaTimeout(timeoutMs));
    // VISA errors are negative and completion codes are not. VI_SUCCESS_MAX_CNT therefore leaves
    // the stream in step, and the next read fetches the rest of the answer.
    if (status < VI_SUCCESS) {
        m_outOfStep = true;
    }
    return status;
}

// Adds to received as it goes, so bytes copied before a failure are still counted for the caller.
ViStatus SocketLink::receiveAnswer(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                                   Deadline deadline)
{
    bool firstReceive = true;
    while (received < size) {
        if (m_head < m_tail) {
            bool ended = false;
            // The framer is shown no more than fits the caller's buffer, because it must not
            // advance past bytes that cannot be delivered yet. With 300 bytes buffered and room
            // for 100 it sees 100, and the other 200 stay for the next read.
            const std::size_t n = std::min(m_tail - m_head, size - received);
            const std::size_t used = m_framer.consume(m_buffer.data() + m_head, n, ended);
            std::memcpy(buffer + received, m_buffer.data() + m_head, used);
            m_head += used;
            received += used;
            // Checked before the loop condition, so an answer that exactly fills the buffer gives
            // VI_SUCCESS, not VI_SUCCESS_MAX_CNT.
            if (ended) {
                return VI_SUCCESS;
            }
            continue;
        }
        m_head = m_tail = 0;
        // Bytes that keep coming without ending the answer must not hold the
        // read beyond its deadline; the first receive takes what is there
        // even with a timeout of 0.
        if (!firstReceive && deadline.hasPassed()) {
            return VI_ERROR_TMO;
        }
        firstReceive = false;
        const std::size_t room = size - received;
        const std::uint64_t blockLeft = m_framer.blockBytesLeft();
        std::size_t got = 0;
        // Large blocks skip the copy through m_buffer. With 10000 block bytes left and room for
        // 20000, up to 10000 are asked for; once fewer than 4096 remain, receiving goes through
        // m_buffer again. m_buffer is empty at this point, so the order of the bytes is kept.
        if (blockLeft >= DirectReceive && room >= DirectReceive) {
            // Only block data lands in the caller's buffer, never the next answer.
            const std::size_t n = std::size_t(std::min<std::uint64_t>(blockLeft, room));
            const ViStatus status =
                fromConnection(m_connection.receiveSome(buffer + received, n, got, deadline));
            if (status != VI_SUCCESS) {
                return status;
            }
            bool ended = false;
            // The framer must count these bytes too, or it would look for the end of the answer in
            // the wrong place.
            m_framer.consume(buffer + received, got, ended);
            received += got;
            continue;
        }
        const ViStatus status = fromConnection(
            m_connection.receiveSome(m_buffer.data(), m_buffer.size(), got, deadline));
        if (status != VI_SUCCESS) {
            return status;
        }
        m_tail = got;
    }
    // The buffer is full and the answer has not ended. A size of 0 also ends here, without
    // touching the socket.
    return VI_SUCCESS_MAX_CNT;
}

ViStatus SocketLink::clear(std::uint32_t timeoutMs)
{
    return discardInput(Deadline::afterVisaTimeout(timeoutMs));
}

// Buffered bytes, framer state and socket input are dropped together: a framer left halfway
// through an old answer would misjudge the next one. m_outOfStep is cleared only once the socket
// has been emptied, so after a failure the next write tries again.
ViStatus SocketLink::discardInput(Deadline deadline)
{
    m_head = m_tail = 0;
    m_framer.reset();
    const ViStatus status = fromConnection(m_connection.discardReceived(deadline));
    if (status == VI_SUCCESS) {
        m_outOfStep = false;
    }
    return status;
}

// The raw stream carries nothing but command and answer bytes, so there is no separate way to ask
// for a status byte, nor for the locks below.
ViStatus SocketLink::readStb(ViUInt16 &, std::uint32_t)
{
    return VI_ERROR_NSUP_OPER;
}

ViStatus SocketLink::lock(std::uint32_t)
{
    return VI_ERROR_NSUP_OPER;
}

ViStatus SocketLink::unlock()
{
    return VI_ERROR_NSUP_OPER;
}
