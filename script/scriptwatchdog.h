#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Watches the scripts of one engine from a thread of its own: scripts run on
// threads that a watch on their own thread could not interrupt.
//
// Once bound has passed it calls overdue(), and from then on no call to the
// DSO may start (beginCall() is false). A call under way then ends on its
// own, and the scripts have grace from its end to hand back what it brought;
// after that, or at once when no call has ended within grace before, it calls
// expired(). Neither is called once the watchdog is destroyed, and
// destruction waits for a call of either that has begun.
class ScriptWatchdog
{
public:
    ScriptWatchdog(std::chrono::milliseconds bound, std::chrono::milliseconds grace,
                   std::function<void()> overdue, std::function<void()> expired);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

    // On the scripts' thread, around each call to the DSO: beginCall() tells
    // whether the call may start; endCall() follows only one that started.
    bool beginCall();
    void endCall();

private:
    using Clock = std::chrono::steady_clock;

    void watch();

    const std::chrono::milliseconds m_bound;
    const std::chrono::milliseconds m_grace;
    const std::function<void()> m_overdue;
    const std::function<void()> m_expired;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_overdueNow = false;
    bool m_callUnderWay = false;
    Clock::time_point m_lastCallEnd;  // none yet: long ago
    std::thread m_thread;             // last: starts once the members it uses exist
};
