#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

// Everything that describes one simulated instrument: where it listens, what
// it is and how it misbehaves. Numbers of -1 switch a fault off.
struct InstrumentConfig
{
    enum class IdentityFault { None, Garbage, Short };

    struct Faults
    {
        int answerDelayMs = 0;      // answers become available this late
        QByteArray hangCommand;     // header of a command that is never answered
        QByteArray garbageCommand;  // header of a command that answers garbage bytes
        QByteArray dropCommand;     // header of a command that closes its connection
        QByteArray silentCommand;   // header of a command after which nothing is answered
        QByteArray faultAfter;  // header of the command that arms the faults above; empty: armed
        qint64 dropAfterOperations = -1;  // a connection closes after serving this many operations
        qint64 dropDuringTransfer = -1;   // a connection closes after this many bytes of an answer
        qint64 stallDuringTransfer = -1;  // an answer stops after this many bytes, the link stays
        IdentityFault identity = IdentityFault::None;
        qint64 truncateBlock = -1;  // blocks carry at most this many data bytes (once armed)
    };

    QHostAddress address;
    QString family = QStringLiteral("generic");
    QByteArray identity;  // empty: the family's own
    quint16 portmapperPort = 111;
    quint16 socketPort = 5025;
    quint16 corePort = 0;  // 0: a free port, announced by the portmapper
    quint16 abortPort = 0;
    quint32 maxRecvSize = 1024 * 1024;
    Faults faults;
};
