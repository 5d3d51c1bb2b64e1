#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

class SimInstrument;

// The instrument's raw SCPI port (5025 by default): every connection is a
// RawSocketConnection.
class RawSocketServer : public QObject
{
    Q_OBJECT

public:
    RawSocketServer(SimInstrument &instrument, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);

private:
    SimInstrument &m_instrument;
    QTcpServer m_server;
};
