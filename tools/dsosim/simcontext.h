#pragma once

#include <QByteArray>
#include <QVector>

#include "tools/dsosim/scpicommand.h"
#include "tools/dsosim/simreply.h"

class SimInstrument;

// What a command handler works with: the instrument, the command and the
// numeric suffixes of its header.
class SimContext
{
public:
    SimContext(SimInstrument &instrument, const ScpiCommand &command, const QVector<int> &suffixes);

    SimInstrument &instrument() const { return m_instrument; }
    const ScpiCommand &command() const { return m_command; }
    // The n-th numeric suffix of the header ("MEASurement#"); 1 when absent.
    int suffix(int index) const { return m_suffixes.value(index, 1); }

    // data as a definite-length block (prefix, e.g. a header some DSOs
    // answer with, in front; headerDigits as for ScpiBlock::header); when the
    // instrument is told to truncate blocks, fewer data bytes follow than the
    // header announces.
    SimReply blockReply(const QByteArray &data, int headerDigits = 0,
                        const QByteArray &prefix = QByteArray()) const;
    // The same for data given as shared parts.
    SimReply blockReply(const QVector<QByteArray> &data, int headerDigits = 0,
                        const QByteArray &prefix = QByteArray()) const;
    // Records a SCPI error (e.g. -109, "Missing parameter") and answers nothing.
    SimReply fail(int code, const QByteArray &message) const;

private:
    SimInstrument &m_instrument;
    const ScpiCommand &m_command;
    QVector<int> m_suffixes;
};
