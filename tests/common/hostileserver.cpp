/*
 * Runs a misbehaving instrument for client tests: a portmapper, a VXI-11 core channel, an abort
 * channel and a raw socket port, all served on one private thread. A client asks the portmapper
 * for the core port, and creating a link there tells it the abort port. Reads on the core channel
 * and lines on the raw socket are then answered as m_scenario says: late, without end, with an
 * error or by a plain echo. The servers, sockets, timers and held answer are used on that thread;
 * calls enter through m_context and signals leave through announce.
 */
#include "hostileserver.h"

#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/recordassembler.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/vxi11.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace oncrpc;

namespace {

constexpr std::size_t MaxCallSize = 2 * 1024 * 1024;
constexpr quint32 MaxRecvSize = 1024 * 1024;
// Pace and portions of what never completes or never ends.
constexpr int TickMs = 1;
constexpr int EndlessChunk = 64 * 1024;

using CallHandler = std::function<void(QTcpSocket *, const CallHeader &, XdrReader &)>;

// Borrows the bytes without copying them, so the array must live and stay unchanged while the view
// is in use.
ByteView viewOf(const QByteArray &bytes)
{
    return {reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size())};
}

// Builds the whole record in memory, header before result, and hands it to the socket in one
// write. The xid is the caller's, which is how a client matches the reply to its call.
template <typename Result>
void reply(QTcpSocket *socket, quint32 xid, const Result &result)
{
    XdrWriter writer;
    writer.beginRecord();
    ReplyHeader::acceptedWith(xid).encode(writer);
    result.encode(writer);
    writer.endRecord();
    socket->write(reinterpret_cast<const char *>(writer.data().data()), qint64(writer.size()));
}

// The result of a procedure without results (the portmapper's NULL).
struct NoResult
{
    void encode(XdrWriter &) const {}
};

// Hands every ONC RPC call that arrives on socket to handler.
void serveCalls(QTcpSocket *socket, const CallHandler &handler)
{
    auto assembler = std::make_shared<RecordAssembler>(MaxCallSize);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, assembler, handler] {
        const QByteArray bytes = socket->readAll();
        const ByteView input = viewOf(bytes);
        std::size_t used = 0;
        // feed may take fewer bytes than offered, since a record can end in the middle; the loop
        // then goes on with the next call in the same input.
        while (used < input.size) {
            used += assembler->feed(input.data + used, input.size - used);
            if (assembler->failed()) {
                socket->abort();
                return;
            }
            if (assembler->hasRecord()) {
                XdrReader reader(assembler->record());
                CallHeader call;
                if (call.decode(reader))
                    handler(socket, call, reader);
                // Reset only after the handler returns, because the reader it was given works on
                // the assembler's record. A record without a valid call header is dropped here
                // unanswered.
                assembler->reset();
            }
        }
    });
}

// Hands every connection that server accepts to setup.
void onConnection(QTcpServer *server, const std::function<void(QTcpSocket *)> &setup)
{
    QObject::connect(server, &QTcpServer::newConnection, server, [server, setup] {
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            // Deleted later rather than at once: a handler may abort the socket, which emits
            // disconnected while the readyRead code above is still using it.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            setup(socket);
        }
    });
}

// Whether a command line (as the answer that echoes it) asks for the identity.
bool isIdentityQuery(const QByteArray &line)
{
    // Trimming matters because the core channel adds a newline of its own, so a query sent with
    // one arrives here with two.
    return line.trimmed() == "*IDN?";
}

QByteArray identityAnswer()
{
    return QByteArray(HostileServer::Identity) + '\n';
}

// Calls send on every tick until the bound passes, then closes the connection.
void sendForEver(QTcpSocket *socket, const std::function<void()> &send)
{
    // A child of the socket, so it disappears with the connection when the client leaves first.
    auto *timer = new QTimer(socket);
    const QDeadlineTimer bound(HostileServer::EndlessBoundMs);
    QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, bound, send] {
        if (bound.hasExpired()) {
            timer->stop();
            socket->abort();
            return;
        }
        send();
    });
    timer->start(TickMs);
}

}  // namespace

// The context object has no parent, as an object with one cannot be moved to another thread.
// Functions invoked on it run on m_thread.
HostileServer::HostileServer(Scenario scenario) : m_scenario(scenario), m_context(new QObject)
{
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

// Sockets and timers must be destroyed on their own thread, so that is done with a blocking call
// while its event loop still runs. The context itself is deleted after the thread has ended.
// Destroying the server from m_thread would deadlock.
HostileServer::~HostileServer()
{
    // The servers take their connections and timers with them.
    QMetaObject::invokeMethod(
        m_context, [this] { qDeleteAll(m_context->children()); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    delete m_context;
}

// Returns after the lambda has run on the private thread, which is why it may capture locals by
// reference. The result is false when one of the four ports cannot be taken, and no connection
// handlers are attached then.
bool HostileServer::listen(const QHostAddress &address, quint16 portmapperPort)
{
    bool listening = false;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            auto *portmapper = new QTcpServer(m_context);
            auto *core = new QTcpServer(m_context);
            auto *abort = new QTcpServer(m_context);
            auto *socket = new QTcpServer(m_context);
            listening = portmapper->listen(address, portmapperPort) && core->listen(address) &&
                        abort->listen(address) && socket->listen(address, SocketPort);
            if (!listening)
                return;
            const quint16 corePort = core->serverPort();
            const quint16 abortPort = abort->serverPort();
            onConnection(portmapper, [corePort](QTcpSocket *connection) {
                serveCalls(connection,
                           [corePort](QTcpSocket *s, const CallHeader &call, XdrReader &) {
                               // The core port is given whatever program was asked for; the
                               // arguments are not read.
                               if (call.procedure == pmap::ProcGetPort)
                                   reply(s, call.xid, pmap::GetPortResult{corePort});
                               else
                                   reply(s, call.xid, NoResult{});
                           });
            });
            // The abort channel takes every call and never answers.
            onConnection(abort, [this](QTcpSocket *connection) {
                serveCalls(connection, [this](QTcpSocket *, const CallHeader &call, XdrReader &) {
                    if (call.procedure == vxi11::ProcDeviceAbort)
                        announce(&HostileServer::abortReceived);
                });
            });
            onConnection(core, [this, abortPort](QTcpSocket *connection) {
                serveCore(connection, abortPort);
            });
            onConnection(socket, [this](QTcpSocket *connection) { serveSocket(connection); });
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

// Returns at once when called from another thread, as the work is queued. If this runs before the
// first answer is due, m_released makes answerOnce send it without delay. Clearing m_sendHeld
// keeps a second release from sending it again.
void HostileServer::release()
{
    QMetaObject::invokeMethod(m_context, [this] {
        m_released = true;
        if (m_sendHeld) {
            m_sendHeld();
            m_sendHeld = nullptr;
            announce(&HostileServer::released);
        }
    });
}

// Message, answer and byte count belong to the connection and are shared by its calls. Writes
// collect in message until one has the end flag: *ID and then N? with the flag become the answer
// *IDN? plus a newline.
void HostileServer::serveCore(QTcpSocket *socket, quint16 abortPort)
{
    auto message = std::make_shared<QByteArray>();
    auto answer = std::make_shared<QByteArray>();
    auto answerSent = std::make_shared<qint64>(0);
    serveCalls(socket, [=](QTcpSocket *s, const CallHeader &call, XdrReader &args) {
        switch (call.procedure) {
            case vxi11::ProcCreateLink: {
                vxi11::CreateLinkResp result;
                result.lid = 1;
                result.abortPort = abortPort;
                result.maxRecvSize = MaxRecvSize;
                return reply(s, call.xid, result);
            }
            case vxi11::ProcDeviceWrite: {
                vxi11::DeviceWriteParms parms;
                if (!parms.decode(args, MaxRecvSize))
                    return s->abort();
                message->append(reinterpret_cast<const char *>(parms.data.data),
                                int(parms.data.size));
                if (parms.flags & vxi11::FlagEnd) {
                    *answer = *message + '\n';
                    message->clear();
                }
                vxi11::DeviceWriteResp result;
                result.size = quint32(parms.data.size);
                return reply(s, call.xid, result);
            }
            case vxi11::ProcDeviceRead: {
                vxi11::DeviceReadParms parms;
                if (!parms.decode(args))
                    return s->abort();
                serveRead(s, call.xid, parms.requestSize, *answer, *answerSent);
                // An answer is read once. A held answer is not affected, as the function given to
                // answerOnce has its own copy.
                answer->clear();
                return;
            }
            default:
                // destroy_link, device_clear and the rest succeed.
                return reply(s, call.xid, vxi11::DeviceError{});
        }
    });
}

void HostileServer::serveRead(QTcpSocket *socket, quint32 xid, quint32 requestSize,
                              const QByteArray &answer, qint64 &answerSent)
{
    vxi11::DeviceReadResp result;
    switch (m_scenario) {
        case Scenario::NeverCompletes:
            announce(&HostileServer::answerWithheld);
            // Fragment headers of length 0 that are never the last, as fast
            // as the client takes them: its socket is never empty.
            return sendForEver(socket, [socket] {
                if (socket->bytesToWrite() < EndlessChunk)
                    socket->write(QByteArray(EndlessChunk, '\0'));
            });
        case Scenario::IoErrorAtEnd:
            result.error = vxi11::IoError;
            result.reason = vxi11::ReasonEnd;
            return reply(socket, xid, result);
        case Scenario::EndlessAnswer: {
            // No end reason is set in this scenario, so a client keeps asking until this total
            // closes the connection.
            if (answerSent >= EndlessAnswerBytes)
                return socket->abort();
            const QByteArray data(int(std::min<quint32>(requestSize, EndlessChunk)), 'x');
            answerSent += data.size();
            result.data = viewOf(data);
            return reply(socket, xid, result);
        }
        case Scenario::LateAnswerAfterIdentity:
            // The identity query is answered at once and does not count as the first answer, so
            // the one after it is still held back.
            if (isIdentityQuery(answer)) {
                const QByteArray identity = identityAnswer();
                result.reason = vxi11::ReasonEnd;
                result.data = viewOf(identity);
                return reply(socket, xid, result);
            }
            Q_FALLTHROUGH();
        case Scenario::LateAnswer: {
            // The connection may be gone before the answer is released, and the QPointer is then
            // null.
            const QPointer<QTcpSocket> target(socket);
            return answerOnce([target, xid, answer] {
                if (!target)
                    return;
                vxi11::DeviceReadResp late;
                late.reason = vxi11::ReasonEnd;
                late.data = viewOf(answer);
                reply(target.data(), xid, late);
                target->flush();
            });
        }
    }
}

void HostileServer::serveSocket(QTcpSocket *socket)
{
    auto input = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, input] {
        input->append(socket->readAll());
        // One read may bring several lines or part of one: A?\nB answers A? and keeps B for the
        // next read.
        for (int end = input->indexOf('\n'); end >= 0; end = input->indexOf('\n')) {
            const QByteArray line = input->left(end + 1);
            input->remove(0, end + 1);
            answerLine(socket, line);
        }
    });
}

void HostileServer::answerLine(QTcpSocket *socket, const QByteArray &line)
{
    switch (m_scenario) {
        case Scenario::NeverCompletes:
            announce(&HostileServer::answerWithheld);
            return sendForEver(socket, [socket] { socket->write("x"); });
        case Scenario::EndlessAnswer:
            // Only as fast as the client takes it, so nothing piles up here.
            return sendForEver(socket, [socket] {
                if (socket->bytesToWrite() < EndlessChunk)
                    socket->write(QByteArray(EndlessChunk, 'x'));
            });
        case Scenario::LateAnswerAfterIdentity:
            if (isIdentityQuery(line)) {
                socket->write(identityAnswer());
                return;
            }
            Q_FALLTHROUGH();
        case Scenario::LateAnswer: {
            const QPointer<QTcpSocket> target(socket);
            return answerOnce([target, line] {
                if (!target)
                    return;
                target->write(line);
                target->flush();
            });
        }
        case Scenario::IoErrorAtEnd:
            break;
    }
    socket->write(line);
}

// Holds back just the first answer of the server, counted over all connections and both channels.
// Later ones go out at once, even while the first is still held.
void HostileServer::answerOnce(const std::function<void()> &send)
{
    if (m_firstAnswerTaken) {
        send();
        return;
    }
    m_firstAnswerTaken = true;
    if (m_released) {
        send();
        announce(&HostileServer::released);
        return;
    }
    m_sendHeld = send;
    announce(&HostileServer::answerWithheld);
}

// The queued call emits the signal on the thread this object lives in, and the caller goes on
// without waiting for the slots.
void HostileServer::announce(void (HostileServer::*signal)())
{
    QMetaObject::invokeMethod(
        this, [this, signal] { emit(this->*signal)(); }, Qt::QueuedConnection);
}
