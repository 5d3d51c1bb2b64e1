#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QQueue>
#include <QVector>

#include "tools/dsosim/instrumentconfig.h"
#include "tools/dsosim/scpipattern.h"
#include "tools/dsosim/simfilesystem.h"
#include "tools/dsosim/simresponse.h"
#include "tools/dsosim/simsettings.h"

class SimFamily;

// The state of one simulated instrument, shared by all its connections: the
// family it belongs to, its identity, settings, file system and SCPI error
// queue. It runs program messages through the family's command table.
class SimInstrument
{
public:
    SimInstrument(const SimFamily &family, const InstrumentConfig &config);

    // Runs every command of one complete program message (commands separated
    // by ';', white space and a final line feed tolerated). Unknown headers
    // go to the error queue as SCPI's "Undefined header".
    SimResponse execute(const QByteArray &message);

    const SimFamily &family() const { return m_family; }
    const InstrumentConfig &config() const { return m_config; }

    // True once a command of the silent fault arrived: from then on no
    // connection answers anything, as with a DSO that froze.
    bool isSilent() const { return m_silent; }
    // True once the command that arms the faults arrived (at once without one).
    bool faultsArmed() const { return m_armed; }

    // The "*IDN?" answer, spoilt as the identity fault says.
    QByteArray identity() const;
    SimSettings &settings() { return m_settings; }
    SimFileSystem &fileSystem() { return m_fileSystem; }

    // length bytes where byte i is i modulo 256, as parts that all share one
    // buffer of a fixed size: blocks of any size and number cost no memory of
    // their own.
    static QVector<QByteArray> testPattern(qint64 length);

    // Queues a SCPI error and logs it with the command that caused it.
    void pushError(int code, const QByteArray &message);
    // "<code>,\"<message>\"", oldest first; "0,\"No error\"" when none is left.
    QByteArray nextError();
    // The queued errors in that form, left in the queue.
    QList<QByteArray> errors() const { return m_errors; }

    // The last commands received, oldest first, in the form ScpiCommand::summary()
    // gives; the simulator's own commands are not recorded.
    QList<QByteArray> receivedCommands() const { return m_received; }
    void clearReceivedCommands() { m_received.clear(); }

    // The instrument works for ms milliseconds (a hardcopy, a file save): the
    // answers of this and later messages become available only after that.
    void occupy(int ms);

    // *RST: settings back to power-on; files stay, as on a DSO.
    void reset();
    // *CLS
    void clearStatus();

private:
    void runCommand(const QByteArray &text, SimResponse &response);
    // True when the armed fault configured with pattern hits header.
    bool faultHits(const ScpiPattern &pattern, const QByteArray &header) const;

    const SimFamily &m_family;
    InstrumentConfig m_config;
    ScpiPattern m_hangCommand;
    ScpiPattern m_garbageCommand;
    ScpiPattern m_dropCommand;
    ScpiPattern m_silentCommand;
    ScpiPattern m_faultAfter;
    bool m_armed;
    bool m_silent = false;
    SimSettings m_settings;
    SimFileSystem m_fileSystem;
    QQueue<QByteArray> m_errors;
    QList<QByteArray> m_received;
    QByteArray m_currentCommand;
    QDeadlineTimer m_busyUntil;
};
