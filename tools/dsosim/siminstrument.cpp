#include "siminstrument.h"

#include <QLoggingCategory>

#include "tools/dsosim/scpicommand.h"
#include "tools/dsosim/scpiscanner.h"
#include "tools/dsosim/simcontext.h"
#include "tools/dsosim/simfamily.h"

Q_LOGGING_CATEGORY(lcCommands, "dsosim.commands", QtWarningMsg)

namespace {

// IEEE 488.2 instruments keep a short error queue and report overflow.
constexpr int MaxErrors = 32;
// The output queue of one program message; a query whose answer does not fit
// any more is refused with an error rather than growing the process.
constexpr qint64 MaxAnswerSize = 1024 * 1024 * 1024;
// A whole number of 256-byte cycles, so that consecutive copies continue the
// pattern.
constexpr int PatternChunkSize = 1024 * 1024;

const QByteArray &patternChunk()
{
    static const QByteArray chunk = []() {
        QByteArray bytes(PatternChunkSize, Qt::Uninitialized);
        for (int i = 0; i < PatternChunkSize; ++i)
            bytes[i] = char(i);
        return bytes;
    }();
    return chunk;
}

// Enough for the longest request of a driver script.
constexpr int MaxReceivedCommands = 64;

// The simulator's own commands ("SIMulator:STATe?"), there for tests.
bool isSimulatorCommand(const QByteArray &header)
{
    const QByteArray upper = header.toUpper();
    const int start = upper.startsWith(':') ? 1 : 0;
    return upper.indexOf("SIM:", start) == start || upper.indexOf("SIMULATOR:", start) == start;
}

QByteArray garbageAnswer()
{
    // Control characters, bytes above 127 and NUL, but no line feed, so that
    // the answer still ends where a reader expects it.
    QByteArray bytes;
    for (int i = 0; i < 48; ++i) {
        const char c = char((i * 73) & 0xff);
        bytes.append(c == '\n' ? '\v' : c);
    }
    return bytes;
}

}  // namespace

SimInstrument::SimInstrument(const SimFamily &family, const InstrumentConfig &config)
    : m_family(family),
      m_config(config),
      m_hangCommand(config.faults.hangCommand),
      m_garbageCommand(config.faults.garbageCommand),
      m_dropCommand(config.faults.dropCommand),
      m_silentCommand(config.faults.silentCommand),
      m_faultAfter(config.faults.faultAfter),
      m_armed(config.faults.faultAfter.isEmpty()),
      m_fileSystem(family.directories())
{
}

SimResponse SimInstrument::execute(const QByteArray &message)
{
    SimResponse response;
    if (m_silent) {
        response.never = true;
        return response;
    }
    ScpiScanner scanner(';');
    // A command that hangs, drops the link or silences the instrument ends
    // the message there.
    while (!response.stuck && !response.dropLink && !m_silent) {
        // Inside a complete message a line feed separates like ';'.
        const ScpiScanner::Token token = scanner.next(message);
        if (token == ScpiScanner::Incomplete) {
            if (scanner.finish(message))
                runCommand(scanner.unit(message), response);
            break;
        }
        if (scanner.unitEnd() > scanner.unitStart())
            runCommand(scanner.unit(message), response);
    }
    if (!response.parts.isEmpty())
        response.parts.append(QByteArrayLiteral("\n"));
    response.delayMs = qMax(m_config.faults.answerDelayMs, int(m_busyUntil.remainingTime()));
    return response;
}

void SimInstrument::runCommand(const QByteArray &text, SimResponse &response)
{
    const ScpiCommand command(text);
    qCDebug(lcCommands).noquote() << m_config.address.toString() << command.header() << text.size()
                                  << "bytes";
    m_currentCommand = command.summary();
    if (!isSimulatorCommand(command.header())) {
        if (m_received.size() == MaxReceivedCommands)
            m_received.removeFirst();
        m_received.append(m_currentCommand);
    }
    if (!m_armed && m_faultAfter.matches(command.header()))
        m_armed = true;
    if (faultHits(m_silentCommand, command.header())) {
        m_silent = true;
        response.never = true;
        return;
    }
    if (faultHits(m_dropCommand, command.header())) {
        response.dropLink = true;
        return;
    }
    const bool hangs = faultHits(m_hangCommand, command.header());
    if (hangs && command.isQuery()) {
        response.never = true;
        return;
    }
    QVector<int> suffixes;
    const SimHandler handler = m_family.find(command.header(), &suffixes);
    if (!handler) {
        pushError(-113, "Undefined header");
        return;
    }
    SimContext context(*this, command, suffixes);
    const SimReply reply = handler(context);
    // A command that hangs is carried out but never completes: its answer
    // never comes, and one without an answer keeps the message from being
    // acknowledged.
    if (hangs) {
        (reply.kind() == SimReply::Answer ? response.never : response.stuck) = true;
        return;
    }
    if (reply.kind() == SimReply::Never)
        response.never = true;
    if (reply.kind() != SimReply::Answer)
        return;
    qint64 size = 1;  // the separator
    for (const QByteArray &part : reply.answer())
        size += part.size();
    if (size > MaxAnswerSize - response.size) {
        pushError(-225, "Out of memory");
        return;
    }
    response.size += size;
    if (!response.parts.isEmpty())
        response.parts.append(QByteArrayLiteral(";"));
    if (faultHits(m_garbageCommand, command.header()))
        response.parts.append(garbageAnswer());
    else
        response.parts += reply.answer();
}

bool SimInstrument::faultHits(const ScpiPattern &pattern, const QByteArray &header) const
{
    return m_armed && !pattern.text().isEmpty() && pattern.matches(header);
}

QByteArray SimInstrument::identity() const
{
    const QByteArray identity =
        m_config.identity.isEmpty() ? m_family.identity() : m_config.identity;
    switch (m_config.faults.identity) {
        case InstrumentConfig::IdentityFault::None:
            break;
        case InstrumentConfig::IdentityFault::Garbage:
            return garbageAnswer();
        case InstrumentConfig::IdentityFault::Short:
            return identity.left(identity.indexOf(','));
    }
    return identity;
}

QVector<QByteArray> SimInstrument::testPattern(qint64 length)
{
    const QByteArray &chunk = patternChunk();
    QVector<QByteArray> parts;
    parts.fill(chunk, int(length / PatternChunkSize));
    const int rest = int(length % PatternChunkSize);
    // The chunk lives as long as the process, so the rest may refer to it.
    if (rest > 0)
        parts.append(QByteArray::fromRawData(chunk.constData(), rest));
    return parts;
}

void SimInstrument::pushError(int code, const QByteArray &message)
{
    qCWarning(lcCommands).noquote()
        << m_config.address.toString() << "error" << code << message << "in" << m_currentCommand;
    if (m_errors.size() >= MaxErrors) {
        m_errors.last() = "-350,\"Queue overflow\"";
        return;
    }
    m_errors.enqueue(QByteArray::number(code) + ",\"" + message + '"');
}

QByteArray SimInstrument::nextError()
{
    return m_errors.isEmpty() ? QByteArrayLiteral("0,\"No error\"") : m_errors.dequeue();
}

void SimInstrument::occupy(int ms)
{
    if (m_busyUntil.remainingTime() < ms)
        m_busyUntil.setRemainingTime(ms);
}

void SimInstrument::reset()
{
    m_settings.reset();
}

void SimInstrument::clearStatus()
{
    m_errors.clear();
}
