/*
 * Keeps a read position, a part index and an offset within that part, over the parts of an answer.
 * Feeding moves the position on, searching only looks ahead from it, and a new assignment starts
 * again at the first byte.
 */
#include "answerqueue.h"

#include <cstring>

#include "tools/dsosim/socketfeeder.h"

void AnswerQueue::assign(const QVector<QByteArray> &parts)
{
    m_parts = parts;
    m_part = 0;
    m_offset = 0;
    m_remaining = 0;
    for (const QByteArray &part : parts)
        m_remaining += part.size();
}

void AnswerQueue::clear()
{
    assign({});
}

qint64 AnswerQueue::feed(SocketFeeder &feeder, qint64 count)
{
    qint64 fed = 0;
    while (fed < count && m_part < m_parts.size()) {
        const QByteArray &part = m_parts.at(m_part);
        const qint64 take = qMin(count - fed, part.size() - m_offset);
        feeder.append(part, m_offset, take);
        fed += take;
        m_offset += take;
        // An empty part ends here too, with nothing taken, so it cannot stall the loop.
        if (m_offset == part.size()) {
            ++m_part;
            m_offset = 0;
        }
    }
    m_remaining -= fed;
    return fed;
}

qint64 AnswerQueue::indexOf(char c, qint64 limit) const
{
    qint64 passed = 0;
    qint64 offset = m_offset;
    for (int part = m_part; part < m_parts.size() && passed < limit; ++part) {
        const QByteArray &bytes = m_parts.at(part);
        const qint64 length = qMin<qint64>(bytes.size() - offset, limit - passed);
        const void *found = memchr(bytes.constData() + offset, c, size_t(length));
        // The result counts from the read position: with "ab" and "c\n" unread, the newline is at
        // 3.
        if (found)
            return passed + (static_cast<const char *>(found) - (bytes.constData() + offset));
        passed += length;
        offset = 0;
    }
    return -1;
}
