/*
 * Interrupts a script engine when its time, its byte arrays' memory or its device link runs out.
 * All three reasons end in stop(), which the watchdog reaches from its own thread and the array
 * count and linkLost() from their caller's. Call brackets a device call with the watchdog's
 * beginCall() and endCall(), so the time limit can let a running transfer finish.
 */
#include "script/boundedscriptengine.h"

#include <QDebug>

BoundedScriptEngine::BoundedScriptEngine(std::chrono::milliseconds bound)
    : m_bound(bound),
      m_watchdog(
          bound, ReturnGrace,
          [this] {
              qWarning() << "Scripts ran for longer than" << m_bound.count()
                         << "ms: no further call to the DSO is made";
          },
          [this] {
              stop([this] {
                  qWarning() << "Scripts stopped: they ran for longer than" << m_bound.count()
                             << "ms";
              });
          })
{
}

// The watch ends before the engine it may interrupt.
BoundedScriptEngine::~BoundedScriptEngine() = default;

BoundedScriptEngine *BoundedScriptEngine::of(QJSEngine *engine)
{
    return qobject_cast<BoundedScriptEngine *>(engine);
}

BoundedScriptEngine::Call::Call(QJSEngine *engine)
    : m_bounds(of(engine)), m_allowed(!m_bounds || m_bounds->m_watchdog.beginCall())
{
    // m_allowed can be false only when m_bounds is set, so the pointer needs no check of its own.
    if (!m_allowed)
        m_bounds->m_callsRefused = true;
}

BoundedScriptEngine::Call::~Call()
{
    if (m_bounds && m_allowed)
        m_bounds->m_watchdog.endCall();
}

bool BoundedScriptEngine::mayHold(qint64 bytes)
{
    // Only asks, and records nothing: the sum changes in hold() and release(). A sum of exactly
    // MaxArrayBytes still passes.
    if (m_arrayBytes + bytes <= MaxArrayBytes)
        return true;
    stopForArrays();
    return false;
}

bool BoundedScriptEngine::hold(const QByteArray &bytes)
{
    if (bytes.capacity() == 0)
        return true;
    // Implicitly shared copies have the same data address, so a second array on a known buffer
    // adds a holder but no bytes.
    const auto held = m_buffers.find(bytes.constData());
    if (held != m_buffers.end()) {
        ++held->holders;
        return true;
    }
    if (!mayHold(bytes.capacity()))
        return false;
    m_buffers.insert(bytes.constData(), Buffer{1, bytes.capacity()});
    m_arrayBytes += bytes.capacity();
    return true;
}

void BoundedScriptEngine::release(const QByteArray &bytes)
{
    // Empty arrays and buffers that hold() refused have no entry, so releasing them changes
    // nothing.
    const auto buffer = m_buffers.find(bytes.constData());
    if (buffer == m_buffers.end() || --buffer->holders > 0)
        return;
    m_arrayBytes -= buffer->bytes;
    m_buffers.erase(buffer);
}

void BoundedScriptEngine::stopForArrays()
{
    stop([] {
        qWarning() << "Scripts stopped: their byte arrays would hold more than" << MaxArrayBytes
                   << "bytes in all";
    });
}

void BoundedScriptEngine::linkLost()
{
    stop([] {
        qWarning() << "Scripts stopped: the link to the DSO is gone, every later call would "
                      "fail too";
    });
}

template <typename Explanation>
void BoundedScriptEngine::stop(Explanation explain)
{
    // The scripts' thread and the watchdog's may arrive together; the atomic exchange lets one of
    // them through.
    if (m_stopped.exchange(true))
        return;
    // Before the interruption, which lets the scripts' thread go on logging.
    explain();
    setInterrupted(true);
}
