/*
 * Answers VXI-11 calls for one simulated instrument. Each accepted socket gets an RpcConnection
 * that passes decoded calls to handleCore or handleAbort, which check the RPC header and dispatch.
 * Both channels work on the same m_links: deviceWrite collects a message and runs it, which leaves
 * an answer and the time it becomes readable; deviceRead records a waiting read, and serveRead
 * answers it now or from the link's timer. Bytes collected in a message are charged to
 * m_messageBudget and must be given back through discardMessage. There is no locking, so
 * everything has to run on the thread of this object.
 */
#include "vxi11server.h"

#include <QTcpSocket>

#include <tuple>

#include "tools/dsosim/rpcconnection.h"
#include "tools/dsosim/siminstrument.h"
#include "tools/oncrpc/vxi11.h"
#include "tools/oncrpc/xdrwriter.h"

using namespace oncrpc;

namespace {

// One message (a setup upload included) is never larger.
constexpr int MaxMessageSize = 128 * 1024 * 1024;
// The limit per connection is a quarter of the total, so one client connection cannot use up all
// the links.
constexpr std::size_t MaxLinks = 64;
constexpr int MaxLinksPerConnection = 16;
// Per channel; more are closed as soon as they are accepted.
constexpr int MaxConnections = 128;
// What all unfinished messages of the instrument may hold together, and the
// same for the RPC records being received; one message or record of the
// largest size still fits.
constexpr qint64 MaxUnfinishedBytes = 256 * 1024 * 1024;
// io_timeout is a client's wish; a day is the longest wait it gets.
constexpr quint32 MaxIoTimeoutMs = 24 * 3600 * 1000;
// Room for the RPC and device_write headers around maxRecvSize data bytes.
constexpr std::size_t RecordOverhead = 1024;
// Abort calls carry a link id only.
constexpr std::size_t AbortRecordSize = 1024;
constexpr quint32 MessageAvailable = 0x10;

// Device errors travel inside an accepted RPC reply, as a field of the result. Calls that fail at
// the RPC level go through replyStatus instead and carry no result.
template <typename Result>
void replyResult(RpcConnection &connection, quint32 xid, const Result &result)
{
    XdrWriter writer;
    writer.beginRecord();
    ReplyHeader::acceptedWith(xid).encode(writer);
    result.encode(writer);
    connection.reply(writer);
}

}  // namespace

Vxi11Server::Vxi11Server(SimInstrument &instrument, QObject *parent)
    : QObject(parent),
      m_instrument(instrument),
      m_messageBudget(MaxUnfinishedBytes),
      m_recordBudget(MaxUnfinishedBytes)
{
    // Shared by both channels; they differ in the record size, the drop fault and the member
    // function that handles a call.
    const auto accept = [this](QTcpServer &server, std::size_t maxRecord, qint64 dropAfter,
                               auto handler) {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Connected before the limit is checked, so a socket that is aborted below is deleted
            // too.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            // Counts the connections in the object tree below this server, so each RpcConnection
            // must stay a descendant of it. With 128 present, the next socket is closed.
            if (server.findChildren<RpcConnection *>().size() >= MaxConnections) {
                qWarning("dsosim: more than %d VXI-11 connections, closing one from %s",
                         MaxConnections, qPrintable(socket->peerAddress().toString()));
                socket->abort();
                continue;
            }
            auto *connection = new RpcConnection(
                socket, maxRecord, m_recordBudget,
                [this, handler](RpcConnection &c, const CallHeader &call, XdrReader &args) {
                    // A silent instrument leaves every call without a reply.
                    if (!m_instrument.isSilent())
                        (this->*handler)(c, call, args);
                });
            connection->setDropAfter(dropAfter);
            // Qt clears every QPointer to an object before it emits destroyed, so the links of
            // this connection already have a null owner when dropOrphanedLinks looks for them.
            connect(connection, &QObject::destroyed, this, &Vxi11Server::dropOrphanedLinks);
        }
    };
    connect(&m_core, &QTcpServer::newConnection, this, [this, accept]() {
        accept(m_core, m_instrument.config().maxRecvSize + RecordOverhead,
               m_instrument.config().faults.dropAfterOperations, &Vxi11Server::handleCore);
    });
    // The drop fault counts operations on the core channel only; -1 stands in its place here.
    connect(&m_abort, &QTcpServer::newConnection, this,
            [this, accept]() { accept(m_abort, AbortRecordSize, -1, &Vxi11Server::handleAbort); });
}

// Stops at the first port that cannot be opened. error must not be null, and it is written only on
// failure.
bool Vxi11Server::listen(const QHostAddress &address, quint16 corePort, quint16 abortPort,
                         QString *error)
{
    for (const auto &[server, port, name] : {std::make_tuple(&m_core, corePort, "core"),
                                             std::make_tuple(&m_abort, abortPort, "abort")}) {
        if (!server->listen(address, port)) {
            *error = QStringLiteral("VXI-11 %1 channel %2:%3: %4")
                         .arg(QLatin1String(name), address.toString())
                         .arg(port)
                         .arg(server->errorString());
            return false;
        }
    }
    return true;
}

void Vxi11Server::handleCore(RpcConnection &connection, const CallHeader &call, XdrReader &args)
{
    // The checks go from the outside in: RPC version, program, program version, procedure. The
    // first mismatch decides the reply, and no arguments are decoded before all have passed.
    if (call.rpcVersion != RpcVersion)
        return replyStatus(connection, ReplyHeader::rpcMismatch(call.xid));
    if (call.program != vxi11::CoreProgram)
        return replyStatus(connection,
                           ReplyHeader::acceptedWith(call.xid, AcceptStat::ProgUnavail));
    if (call.version != vxi11::CoreVersion) {
        return replyStatus(connection, ReplyHeader::progMismatch(call.xid, vxi11::CoreVersion,
                                                                 vxi11::CoreVersion));
    }
    switch (call.procedure) {
        case vxi11::ProcCreateLink:
            return createLink(connection, call.xid, args);
        case vxi11::ProcDeviceWrite:
            return deviceWrite(connection, call.xid, args);
        case vxi11::ProcDeviceRead:
            return deviceRead(connection, call.xid, args);
        case vxi11::ProcDeviceReadStb:
        case vxi11::ProcDeviceTrigger:
        case vxi11::ProcDeviceClear:
        case vxi11::ProcDeviceRemote:
        case vxi11::ProcDeviceLocal:
        case vxi11::ProcDeviceLock:
        case vxi11::ProcDeviceUnlock:
        case vxi11::ProcDestroyLink:
            return linkCall(connection, call, args);
        // These procedures exist in the protocol, so they get a device error in an accepted reply;
        // an unknown number gets ProcUnavail from the RPC layer.
        case vxi11::ProcDeviceEnableSrq:
        case vxi11::ProcCreateIntrChan:
        case vxi11::ProcDestroyIntrChan:
        case vxi11::ProcDeviceDocmd:
            return refuse(connection, call);
        default:
            return replyStatus(connection,
                               ReplyHeader::acceptedWith(call.xid, AcceptStat::ProcUnavail));
    }
}

void Vxi11Server::handleAbort(RpcConnection &connection, const CallHeader &call, XdrReader &args)
{
    if (call.rpcVersion != RpcVersion)
        return replyStatus(connection, ReplyHeader::rpcMismatch(call.xid));
    if (call.program != vxi11::AbortProgram)
        return replyStatus(connection,
                           ReplyHeader::acceptedWith(call.xid, AcceptStat::ProgUnavail));
    if (call.version != vxi11::AbortVersion) {
        return replyStatus(connection, ReplyHeader::progMismatch(call.xid, vxi11::AbortVersion,
                                                                 vxi11::AbortVersion));
    }
    if (call.procedure != vxi11::ProcDeviceAbort)
        return replyStatus(connection,
                           ReplyHeader::acceptedWith(call.xid, AcceptStat::ProcUnavail));
    vxi11::DeviceLink parms;
    if (!parms.decode(args))
        return replyStatus(connection,
                           ReplyHeader::acceptedWith(call.xid, AcceptStat::GarbageArgs));
    // The abort channel is a connection of its own: any link of the instrument.
    const auto it = m_links.find(parms.lid);
    // Aborting a link without a waiting read does nothing and is no error. Otherwise finishRead
    // answers the read on the core connection first, and the abort call gets its own reply after
    // that.
    vxi11::DeviceError result;
    if (it == m_links.end())
        result.error = vxi11::InvalidLinkIdentifier;
    else if (it->second->reading)
        finishRead(*it->second, vxi11::Abort);
    replyResult(connection, call.xid, result);
}

void Vxi11Server::createLink(RpcConnection &connection, quint32 xid, XdrReader &args)
{
    vxi11::CreateLinkParms parms;
    if (!parms.decode(args))
        return replyStatus(connection, ReplyHeader::acceptedWith(xid, AcceptStat::GarbageArgs));
    vxi11::CreateLinkResp result;
    // The counts are of links that already exist, so the 17th link of one connection or the 65th
    // overall is refused.
    if (m_links.size() >= MaxLinks || linkCount(connection) >= MaxLinksPerConnection) {
        result.error = vxi11::OutOfResources;
    } else if (parms.lockDevice && m_lockHolder != 0) {
        // A lock held elsewhere refuses the call at once, without waiting for it to be released,
        // and no link is created.
        result.error = vxi11::DeviceLockedByAnotherLink;
    } else {
        auto link = std::make_unique<Link>();
        link->id = m_nextLinkId++;
        link->owner = &connection;
        link->timer.setSingleShot(true);
        Link *raw = link.get();
        // The raw pointer stays valid: the timer is a member of the link and dies with it, and
        // moving the unique_ptr into the map does not move the Link.
        connect(&link->timer, &QTimer::timeout, this, [this, raw]() { serveRead(*raw); });
        if (parms.lockDevice)
            m_lockHolder = link->id;
        result.lid = link->id;
        result.abortPort = abortPort();
        result.maxRecvSize = m_instrument.config().maxRecvSize;
        m_links.emplace(link->id, std::move(link));
    }
    replyResult(connection, xid, result);
}

void Vxi11Server::deviceWrite(RpcConnection &connection, quint32 xid, XdrReader &args)
{
    vxi11::DeviceWriteParms parms;
    if (!parms.decode(args, m_instrument.config().maxRecvSize))
        return replyStatus(connection, ReplyHeader::acceptedWith(xid, AcceptStat::GarbageArgs));
    vxi11::DeviceWriteResp result;
    Link *link = findLink(parms.lid, connection);
    if (!link) {
        result.error = vxi11::InvalidLinkIdentifier;
    } else if (const qint32 locked = lockError(*link)) {
        result.error = locked;
    } else if (link->message.size() + qint64(parms.data.size) > MaxMessageSize) {
        qWarning("dsosim: VXI-11 message above %d bytes dropped", MaxMessageSize);
        discardMessage(*link);
        result.error = vxi11::IoError;
    } else if (!m_messageBudget.take(qint64(parms.data.size))) {
        qWarning("dsosim: unfinished VXI-11 messages above %lld bytes, one dropped",
                 MaxUnfinishedBytes);
        // The whole message collected so far goes, not just this part, and its bytes return to the
        // budget. The next write starts a new message.
        discardMessage(*link);
        result.error = vxi11::OutOfResources;
    } else {
        // The budget was charged exactly the bytes appended here, which keeps the charge equal to
        // message.size(), the amount discardMessage gives back.
        link->message.append(reinterpret_cast<const char *>(parms.data.data), int(parms.data.size));
        result.size = quint32(parms.data.size);
        // Without END the part is only stored and acknowledged. With it the message runs before
        // the reply goes out.
        if (parms.flags & vxi11::FlagEnd) {
            const SimResponse response = runMessage(*link);
            // Asked again although the accept handler has checked it, because the message just run
            // may have silenced the instrument.
            if (m_instrument.isSilent())
                return;
            if (response.dropLink)
                return connection.drop();
            // The connection is the timer's context object, so if it is destroyed first the
            // callback does not run and its reference is never used. The cap of 86,400,000 ms
            // keeps the wait within an int.
            if (response.stuck) {
                // The instrument never takes the message: the write times out.
                QTimer::singleShot(int(qMin(parms.ioTimeout, MaxIoTimeoutMs)), &connection,
                                   [&connection, xid]() {
                                       vxi11::DeviceWriteResp timedOut;
                                       timedOut.error = vxi11::IoTimeout;
                                       replyResult(connection, xid, timedOut);
                                   });
                return;
            }
        }
    }
    replyResult(connection, xid, result);
}

SimResponse Vxi11Server::runMessage(Link &link)
{
    const SimResponse response = m_instrument.execute(link.message);
    discardMessage(link);
    // The stall and drop faults count bytes from the start of each answer, so the count restarts
    // with every message.
    link.delivered = 0;
    // A new message discards what the previous one left unread.
    link.answer.assign(response.hasAnswer() ? response.parts : QVector<QByteArray>());
    // The delay counts from the end of execution; a delay of 0 has expired at once.
    link.readyAt = QDeadlineTimer(response.delayMs);
    return response;
}

void Vxi11Server::deviceRead(RpcConnection &connection, quint32 xid, XdrReader &args)
{
    vxi11::DeviceReadParms parms;
    if (!parms.decode(args))
        return replyStatus(connection, ReplyHeader::acceptedWith(xid, AcceptStat::GarbageArgs));
    Link *link = findLink(parms.lid, connection);
    // An unknown link and a locked device share one error reply, and neither starts a read.
    const qint32 error = link ? lockError(*link) : qint32(vxi11::InvalidLinkIdentifier);
    if (error != vxi11::NoError) {
        vxi11::DeviceReadResp result;
        result.error = error;
        return replyResult(connection, xid, result);
    }
    // The call is kept because its reply may come later, from the timer or an abort, and needs the
    // xid then. The deadline starts now.
    link->reading = true;
    link->read = {xid, parms.requestSize, parms.flags, parms.termChar,
                  QDeadlineTimer(qint64(qMin(parms.ioTimeout, MaxIoTimeoutMs)))};
    serveRead(*link);
}

void Vxi11Server::serveRead(Link &link)
{
    // An instrument that fell silent while the read waited gives no reply, not even a timeout.
    if (!link.reading || m_instrument.isSilent())
        return;
    // The answer is tested before the deadline, so a read with an io_timeout of 0 still gets an
    // answer that is ready.
    const bool hasAnswer = deliverable(link) > 0;
    if (hasAnswer && link.readyAt.hasExpired())
        return sendAnswer(link);
    if (link.read.deadline.hasExpired())
        return finishRead(link, vxi11::IoTimeout);
    // With 2000 ms left and an answer due in 300 ms the timer runs 300 ms, then serveRead decides
    // again. Without an answer it runs the full 2000 ms and ends in a timeout.
    qint64 wait = link.read.deadline.remainingTime();
    if (hasAnswer)
        wait = qMin(wait, link.readyAt.remainingTime());
    link.timer.start(int(qMax<qint64>(wait, 0)));
}

void Vxi11Server::sendAnswer(Link &link)
{
    const qint64 remaining = link.answer.remaining();
    // Without faults or a termination character, 1000 bytes read with a requestSize of 400 go out
    // as 400, 400 and 200; the first two replies give ReasonRequestCount, the last ReasonEnd.
    qint64 count = qMin<qint64>(deliverable(link), link.read.requestSize);
    quint32 reason = 0;
    if (link.read.flags & vxi11::FlagTermCharSet) {
        // Only the bytes that would be sent anyway are searched. The termination character itself
        // is sent, hence found + 1.
        const qint64 found = link.answer.indexOf(char(link.read.termChar), count);
        if (found >= 0) {
            count = found + 1;
            reason |= vxi11::ReasonTermChar;
        }
    }
    // Compared with all that remains, not with what a stall lets through, so a stalled answer does
    // not report END early. Both reasons apply when the rest is exactly requestSize long.
    if (count == remaining)
        reason |= vxi11::ReasonEnd;
    if (count == qint64(link.read.requestSize))
        reason |= vxi11::ReasonRequestCount;

    // The reply still announces count bytes while fewer are sent. With dropAt 1000, 800 delivered
    // and a count of 400, sendOnly is 200. A negative dropAt turns the fault off.
    qint64 sendOnly = count;
    const qint64 dropAt = m_instrument.config().faults.dropDuringTransfer;
    if (dropAt >= 0 && link.delivered + count > dropAt)
        sendOnly = qMax<qint64>(0, dropAt - link.delivered);
    // The link's state is settled before the reply goes out, and nothing here touches the link
    // after replyWithAnswer.
    link.delivered += count;
    link.reading = false;
    link.timer.stop();

    XdrWriter writer;
    writer.beginRecord();
    ReplyHeader::acceptedWith(link.read.xid).encode(writer);
    vxi11::DeviceReadResp result;
    result.reason = reason;
    // Only the length matters for the header; the bytes themselves come from link.answer.
    result.data = ByteView{nullptr, std::size_t(count)};
    result.encodeHeader(writer);
    link.owner->replyWithAnswer(writer, link.answer, count, sendOnly);
}

void Vxi11Server::finishRead(Link &link, qint32 error)
{
    // Ends the wait without touching the answer, so a later read can still fetch it after a
    // timeout or an abort.
    link.reading = false;
    link.timer.stop();
    vxi11::DeviceReadResp result;
    result.error = error;
    if (link.owner)
        replyResult(*link.owner, link.read.xid, result);
}

void Vxi11Server::linkCall(RpcConnection &connection, const CallHeader &call, XdrReader &args)
{
    // Every one of these calls names its link first.
    qint32 lid = 0;
    // The procedures carry three different argument shapes. Each is decoded by its own type, and
    // only the link id is used afterwards.
    vxi11::DeviceGenericParms generic;
    vxi11::DeviceLockParms lock;
    vxi11::DeviceLink plain;
    bool decoded = false;
    switch (call.procedure) {
        case vxi11::ProcDeviceReadStb:
        case vxi11::ProcDeviceTrigger:
        case vxi11::ProcDeviceClear:
        case vxi11::ProcDeviceRemote:
        case vxi11::ProcDeviceLocal:
            decoded = generic.decode(args);
            lid = generic.lid;
            break;
        case vxi11::ProcDeviceLock:
            decoded = lock.decode(args);
            lid = lock.lid;
            break;
        default:
            decoded = plain.decode(args);
            lid = plain.lid;
            break;
    }
    if (!decoded) {
        return replyStatus(connection,
                           ReplyHeader::acceptedWith(call.xid, AcceptStat::GarbageArgs));
    }
    Link *link = findLink(lid, connection);
    vxi11::DeviceError result;
    if (!link) {
        result.error = vxi11::InvalidLinkIdentifier;
        // The status byte call has its own result type, so even its error reply needs that shape.
        if (call.procedure == vxi11::ProcDeviceReadStb) {
            vxi11::DeviceReadStbResp stb;
            stb.error = result.error;
            return replyResult(connection, call.xid, stb);
        }
        return replyResult(connection, call.xid, result);
    }
    switch (call.procedure) {
        case vxi11::ProcDeviceReadStb: {
            vxi11::DeviceReadStbResp stb;
            stb.error = lockError(*link);
            // The same condition that lets serveRead send an answer, so the bit is not set while
            // an answer is still delayed.
            if (deliverable(*link) > 0 && link->readyAt.hasExpired())
                stb.stb = MessageAvailable;
            return replyResult(connection, call.xid, stb);
        }
        case vxi11::ProcDeviceTrigger:
        case vxi11::ProcDeviceRemote:
        case vxi11::ProcDeviceLocal:
            // Nothing to do on a simulated front panel.
            result.error = lockError(*link);
            break;
        case vxi11::ProcDeviceClear:
            result.error = lockError(*link);
            // A link shut out by another's lock keeps its message and answer.
            if (result.error == vxi11::NoError) {
                discardMessage(*link);
                link->answer.clear();
            }
            break;
        case vxi11::ProcDeviceLock:
            // Locking again by the holder succeeds but is not counted: a single unlock frees the
            // device. A lock held by another link is refused without waiting.
            if (m_lockHolder == 0 || m_lockHolder == lid)
                m_lockHolder = lid;
            else
                result.error = vxi11::DeviceLockedByAnotherLink;
            break;
        case vxi11::ProcDeviceUnlock:
            if (m_lockHolder == lid)
                m_lockHolder = 0;
            else
                result.error = vxi11::NoLockHeldByThisLink;
            break;
        default:  // destroy_link
            // Needs no lock check, since eraseLink releases only a lock this link holds. The link
            // pointer is dangling from here on; only lid and result may be used.
            eraseLink(lid);
            break;
    }
    replyResult(connection, call.xid, result);
}

void Vxi11Server::refuse(RpcConnection &connection, const CallHeader &call)
{
    // The simulator never calls back (no service requests, no interrupt
    // channel) and runs no vendor commands.
    XdrWriter writer;
    writer.beginRecord();
    ReplyHeader::acceptedWith(call.xid).encode(writer);
    vxi11::DeviceError{vxi11::OperationNotSupported}.encode(writer);
    if (call.procedure == vxi11::ProcDeviceDocmd)
        writer.putOpaque({});  // Device_DocmdResp: the error, then no data_out
    connection.reply(writer);
}

void Vxi11Server::dropOrphanedLinks()
{
    // The ids are collected first because erasing inside the loop would invalidate its iterator.
    QVector<qint32> orphans;
    for (const auto &[id, link] : m_links) {
        if (link->owner.isNull())
            orphans.append(id);
    }
    for (const qint32 id : orphans)
        eraseLink(id);
}

void Vxi11Server::eraseLink(qint32 id)
{
    const auto it = m_links.find(id);
    if (it == m_links.end())
        return;
    // A lock must not outlive its link, or no other link could ever get the device. Ids start at
    // 1, so 0 is free to mean unlocked.
    if (m_lockHolder == id)
        m_lockHolder = 0;
    discardMessage(*it->second);
    m_links.erase(it);
}

void Vxi11Server::discardMessage(Link &link)
{
    // The size must be read before the message is replaced, or the budget would get nothing back.
    m_messageBudget.give(link.message.size());
    link.message = QByteArray();
}

int Vxi11Server::linkCount(const RpcConnection &connection) const
{
    int count = 0;
    for (const auto &entry : m_links) {
        if (entry.second->owner.data() == &connection)
            ++count;
    }
    return count;
}

qint64 Vxi11Server::deliverable(const Link &link) const
{
    const qint64 remaining = link.answer.remaining();
    const qint64 stallAt = m_instrument.config().faults.stallDuringTransfer;
    // With stallAt 1000 and an answer of 1500 bytes, 1000 can be read; after that this gives 0 and
    // further reads wait until they time out. A negative stallAt turns the fault off.
    if (stallAt < 0 || link.delivered + remaining <= stallAt)
        return remaining;
    return qMax<qint64>(0, stallAt - link.delivered);
}

Vxi11Server::Link *Vxi11Server::findLink(qint32 id, const RpcConnection &connection)
{
    const auto it = m_links.find(id);
    // A link of another connection looks the same as one that does not exist. Only the abort
    // channel looks links up without this check.
    if (it == m_links.end() || it->second->owner.data() != &connection)
        return nullptr;
    return it->second.get();
}

qint32 Vxi11Server::lockError(const Link &link) const
{
    return m_lockHolder != 0 && m_lockHolder != link.id ? qint32(vxi11::DeviceLockedByAnotherLink)
                                                        : qint32(vxi11::NoError);
}

void Vxi11Server::replyStatus(RpcConnection &connection, const ReplyHeader &header)
{
    XdrWriter writer;
    writer.beginRecord();
    header.encode(writer);
    connection.reply(writer);
}
