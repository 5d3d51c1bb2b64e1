#pragma once

#include <QByteArray>
#include <QObject>

#include "tools/dsosim/answerqueue.h"
#include "tools/dsosim/scpiscanner.h"
#include "tools/dsosim/simresponse.h"

class QTcpSocket;
class SimInstrument;
class SocketFeeder;

// One client of the raw SCPI port. A message ends at a line feed outside
// strings and blocks; messages run one at a time, and the next is taken only
// when the previous answer has left, so a client that does not read stalls
// itself and not the simulator's memory.
class RawSocketConnection : public QObject
{
    Q_OBJECT

public:
    // Lives as long as socket, its parent.
    RawSocketConnection(QTcpSocket *socket, SimInstrument &instrument);

private:
    void readInput();
    void processMessages();
    void deliver(const SimResponse &response);
    bool dropDue() const;

    QTcpSocket *m_socket;
    SimInstrument &m_instrument;
    SocketFeeder *m_feeder;
    ScpiScanner m_scanner{';'};
    QByteArray m_input;
    AnswerQueue m_answer;
    qint64 m_operations = 0;
    bool m_waiting = false;
    bool m_closing = false;
};
