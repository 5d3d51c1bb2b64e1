#pragma once

// An instrument session over a raw TCP socket (an instrument's SCPI port).
// Writes go out unchanged; reads end where AnswerFramer says the answer ends.
// Bytes received past the end of an answer wait for the next read. A read
// that failed leaves the stream out of step (the rest of its answer, or all
// of a late one, may still come): the next write first drops whatever has
// arrived, so the command that follows gets its own answer.

#include "tools/lanvisa/answerframer.h"
#include "tools/lanvisa/instrumentlink.h"
#include "tools/lanvisa/tcpconnection.h"

#include <memory>
#include <vector>

class SocketLink : public InstrumentLink
{
public:
    static ViStatus open(const TcpConnection::Address &address, std::uint16_t port,
                         std::uint32_t connectTimeoutMs, std::unique_ptr<InstrumentLink> &link);

    ViStatus write(const std::uint8_t *data, std::size_t size, std::size_t &written,
                   std::uint32_t timeoutMs) override;
    ViStatus read(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                  std::uint32_t timeoutMs) override;
    // Drops what was received but not read yet, also what waits in the
    // socket; nothing goes to the instrument.
    ViStatus clear(std::uint32_t timeoutMs) override;
    ViStatus readStb(ViUInt16 &stb, std::uint32_t timeoutMs) override;
    ViStatus lock(std::uint32_t lockTimeoutMs) override;
    ViStatus unlock() override;
    void close() override { m_connection.close(); }

private:
    SocketLink();
    ViStatus fromConnection(TcpConnection::Result result);
    ViStatus receiveAnswer(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                           Deadline deadline);
    ViStatus discardInput(Deadline deadline);

    TcpConnection m_connection;
    AnswerFramer m_framer;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    // A read failed: what arrives now may belong to an answer given up on.
    bool m_outOfStep = false;
};
