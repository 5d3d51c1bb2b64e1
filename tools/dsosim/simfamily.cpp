/*
 * Builds a ScpiPattern for each table row once and finds handlers by trying the rows in order.
 */
#include "simfamily.h"

SimFamily::SimFamily(const QByteArray &identity, const QStringList &directories,
                     const QVector<SimCommandEntry> &commands)
    : m_identity(identity), m_directories(directories)
{
    m_commands.reserve(commands.size());
    for (const SimCommandEntry &entry : commands)
        m_commands.append({ScpiPattern(entry.pattern), entry.handler});
}

SimHandler SimFamily::find(const QByteArray &header, QVector<int> *suffixes) const
{
    // Earlier rows win, so a narrow pattern has to stand before a wider one that also matches.
    for (const Command &command : m_commands) {
        if (command.pattern.matches(header, suffixes))
            return command.handler;
    }
    return nullptr;
}
