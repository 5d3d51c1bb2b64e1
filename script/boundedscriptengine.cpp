#include "script/boundedscriptengine.h"

#include <QDebug>

BoundedScriptEngine::BoundedScriptEngine(std::chrono::milliseconds bound)
    : m_bound(bound), m_watchdog(bound, [this] {
          stop([this] {
              qWarning() << "Scripts stopped: they ran for longer than" << m_bound.count() << "ms";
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

bool BoundedScriptEngine::claimArrayBytes(qint64 bytes)
{
    if (m_arrayBytes + bytes > MaxArrayBytes) {
        stop([] {
            qWarning() << "Scripts stopped: their byte arrays would hold more than" << MaxArrayBytes
                       << "bytes in all";
        });
        return false;
    }
    m_arrayBytes += bytes;
    return true;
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
    if (m_stopped.exchange(true))
        return;
    // Before the interruption, which lets the scripts' thread go on logging.
    explain();
    setInterrupted(true);
}
