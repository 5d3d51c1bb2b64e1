#pragma once

#include <QHostAddress>
#include <QObject>
#include <QThread>

#include <functional>

class QTcpSocket;

// An instrument that misbehaves on purpose, for tests of what a client makes
// of it: a portmapper, a VXI-11 core channel, an abort channel that takes
// calls but never answers and a raw socket port, all on one address. Its scenario, chosen at
// construction, says what it does wrong; everything else it answers plainly
// (the answer to a command is the command itself and a line feed).
//
// It serves on a thread of its own, so a test may block in a VISA call while
// it runs. Whatever it sends without end stops after EndlessBoundMs, and
// device_read's endless answer after EndlessAnswerBytes, however slowly the
// client reads: the connection is then closed.
class HostileServer : public QObject
{
    Q_OBJECT

public:
    enum class Scenario {
        // An answer never completes: a device_read reply is an endless run of
        // empty record fragments, sent as fast as the client takes them; the
        // raw socket trickles bytes without a line feed.
        NeverCompletes,
        // device_read fails with error 17 (I/O error) and END, without data.
        IoErrorAtEnd,
        // An answer never ends: device_read hands out full buffers without
        // END; the raw socket sends bytes without a line feed as fast as the
        // client takes them.
        EndlessAnswer,
        // The answer to the first command waits for release(); later
        // commands are answered at once.
        LateAnswer,
        // As LateAnswer, but "*IDN?" is answered at once with Identity, so
        // that a VisaDevice connects; the first other command's answer waits.
        LateAnswerAfterIdentity,
    };

    static constexpr char Identity[] = "HOSTILE,LATEANSWER,1,1.0";

    static constexpr int EndlessBoundMs = 30000;
    // Four times what a client may take of one answer (VisaDevice's 256 MiB).
    static constexpr qint64 EndlessAnswerBytes = qint64(1) << 30;
    static constexpr quint16 SocketPort = 5025;

    explicit HostileServer(Scenario scenario);
    ~HostileServer() override;
    HostileServer(const HostileServer &) = delete;
    HostileServer &operator=(const HostileServer &) = delete;

    // Opens every port on address (the portmapper on portmapperPort); false
    // when one cannot be opened.
    bool listen(const QHostAddress &address, quint16 portmapperPort);
    // Lets the held answer go, now or as soon as it is due.
    void release();

signals:
    // A device_read call or a raw socket command arrived and its answer is
    // being held back (LateAnswer) or never completes (NeverCompletes).
    void answerWithheld();
    // The held answer was handed to the socket.
    void released();
    // A device_abort call arrived on the abort channel: a client gave up.
    void abortReceived();

private:
    // Everything below but announce() runs on the server's thread.
    void serveCore(QTcpSocket *socket, quint16 abortPort);
    // answerSent: what the connection's endless answer has sent so far.
    void serveRead(QTcpSocket *socket, quint32 xid, quint32 requestSize, const QByteArray &answer,
                   qint64 &answerSent);
    void serveSocket(QTcpSocket *socket);
    void answerLine(QTcpSocket *socket, const QByteArray &line);
    // Sends the first answer when released, every later one at once.
    void answerOnce(const std::function<void()> &send);
    // Emits signal on the test's thread.
    void announce(void (HostileServer::*signal)());

    const Scenario m_scenario;
    QThread m_thread;
    // Lives on m_thread; parent of everything that serves.
    QObject *m_context;
    bool m_released = false;
    bool m_firstAnswerTaken = false;
    std::function<void()> m_sendHeld;
};
