/*
 * Times one engine's scripts on a separate thread, which sleeps in watch() and passes through its
 * stages once. The scripts' thread reports calls through beginCall() and endCall(); the mutex
 * guards the flags and the time they share.
 */
#include "script/scriptwatchdog.h"

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds bound, std::chrono::milliseconds grace,
                               std::function<void()> overdue, std::function<void()> expired)
    : m_bound(bound),
      m_grace(grace),
      m_overdue(std::move(overdue)),
      m_expired(std::move(expired)),
      m_thread([this] { watch(); })
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so that the watch cannot miss the notification between testing
        // m_done and going to sleep.
        m_done = true;
    }
    m_changed.notify_one();
    m_thread.join();
}

bool ScriptWatchdog::beginCall()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_overdueNow)
        return false;
    m_callUnderWay = true;
    return true;
}

void ScriptWatchdog::endCall()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_callUnderWay = false;
        m_lastCallEnd = Clock::now();
    }
    m_changed.notify_one();
}

void ScriptWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto done = [this] { return m_done; };
    if (m_changed.wait_for(lock, m_bound, done))
        return;
    m_overdueNow = true;
    // The callbacks run unlocked, so that the scripts' thread, which may be
    // logging too, never waits for them to begin or end a call.
    lock.unlock();
    m_overdue();
    lock.lock();
    m_changed.wait(lock, [this] { return m_done || !m_callUnderWay; });
    // With a bound of 60 s and a grace of 5 s, a call that ended at 58 s gives until 63 s, and one
    // that ended at 70 s until 75 s.
    if (m_done || m_changed.wait_until(lock, m_lastCallEnd + m_grace, done))
        return;
    lock.unlock();
    m_expired();
}
