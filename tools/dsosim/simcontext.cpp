/*
 * Turns a handler's data or failure into a SimReply, taking the truncation fault from the
 * instrument and queuing errors there.
 */
#include "simcontext.h"

#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/siminstrument.h"

// Instrument and command are held by reference and must outlive the context.
SimContext::SimContext(SimInstrument &instrument, const ScpiCommand &command,
                       const QVector<int> &suffixes)
    : m_instrument(instrument), m_command(command), m_suffixes(suffixes)
{
}

SimReply SimContext::blockReply(const QByteArray &data, int headerDigits,
                                const QByteArray &prefix) const
{
    return blockReply(QVector<QByteArray>{data}, headerDigits, prefix);
}

SimReply SimContext::blockReply(const QVector<QByteArray> &data, int headerDigits,
                                const QByteArray &prefix) const
{
    qint64 length = 0;
    for (const QByteArray &part : data)
        length += part.size();
    QVector<QByteArray> parts{prefix + ScpiBlock::header(length, headerDigits)};
    // A negative limit, or faults not yet armed, leaves the data whole. With parts of 6 and 4
    // bytes and a limit of 8, the header announces 10 while 6 and 2 bytes follow.
    qint64 left = m_instrument.config().faults.truncateBlock;
    if (left < 0 || !m_instrument.faultsArmed())
        left = length;
    for (const QByteArray &part : data) {
        if (left <= 0)
            break;
        parts.append(left >= part.size() ? part : part.left(int(left)));
        left -= part.size();
    }
    return SimReply::parts(parts);
}

SimReply SimContext::fail(int code, const QByteArray &message) const
{
    m_instrument.pushError(code, message);
    return SimReply::nothing();
}
