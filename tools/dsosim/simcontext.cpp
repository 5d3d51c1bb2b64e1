#include "simcontext.h"

#include "tools/dsosim/scpiblock.h"
#include "tools/dsosim/siminstrument.h"

SimContext::SimContext(SimInstrument &instrument, const ScpiCommand &command,
                       const QVector<int> &suffixes)
    : m_instrument(instrument), m_command(command), m_suffixes(suffixes)
{
}

SimReply SimContext::blockReply(const QByteArray &data) const
{
    const qint64 truncate = m_instrument.config().faults.truncateBlock;
    const QByteArray header = ScpiBlock::header(data.size());
    if (truncate < 0 || truncate >= data.size())
        return SimReply::parts({header, data});
    return SimReply::parts({header, data.left(int(truncate))});
}

SimReply SimContext::fail(int code, const QByteArray &message) const
{
    m_instrument.pushError(code, message);
    return SimReply::nothing();
}
