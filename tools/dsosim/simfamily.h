#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

#include "tools/dsosim/scpipattern.h"
#include "tools/dsosim/simreply.h"

class SimContext;

using SimHandler = SimReply (*)(SimContext &context);

// One row of a family's command table.
struct SimCommandEntry
{
    const char *pattern;  // see ScpiPattern
    SimHandler handler;
};

// A kind of simulated instrument: its default identity, the directories its
// file system has from power-on, and its command table. A new DSO family is
// one more table of handlers built on SimContext (files, setups, screenshots,
// measurements), usually SimCommonCommands::entries() plus its own rows, and
// one row with its name in SimFamilyRegistry.
class SimFamily
{
public:
    SimFamily(const QByteArray &identity, const QStringList &directories,
              const QVector<SimCommandEntry> &commands);

    const QByteArray &identity() const { return m_identity; }
    const QStringList &directories() const { return m_directories; }

    // The handler of the first row whose pattern matches header, or nullptr.
    SimHandler find(const QByteArray &header, QVector<int> *suffixes) const;

private:
    struct Command
    {
        ScpiPattern pattern;
        SimHandler handler;
    };

    QByteArray m_identity;
    QStringList m_directories;
    QVector<Command> m_commands;
};
