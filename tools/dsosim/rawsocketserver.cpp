/*
 * Accepts TCP clients and gives each its own RawSocketConnection, all working on the same
 * SimInstrument.
 */
#include "rawsocketserver.h"

#include <QTcpSocket>

#include "tools/dsosim/rawsocketconnection.h"

RawSocketServer::RawSocketServer(SimInstrument &instrument, QObject *parent)
    : QObject(parent), m_instrument(instrument)
{
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // The pointer is not kept: the connection is a child of its socket and is deleted with
            // it after the disconnect.
            new RawSocketConnection(socket, m_instrument);
        }
    });
}

// Writes *error only on failure.
bool RawSocketServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server.listen(address, port))
        return true;
    *error = QStringLiteral("raw socket %1:%2: %3")
                 .arg(address.toString())
                 .arg(port)
                 .arg(m_server.errorString());
    return false;
}
