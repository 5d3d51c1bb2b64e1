#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls expired on a thread of its own once bound has passed, unless it is
// destroyed before: scripts run on threads that a watch on their own thread
// could not interrupt. Destruction waits for a call of expired that has begun.
class ScriptWatchdog
{
public:
    ScriptWatchdog(std::chrono::milliseconds bound, std::function<void()> expired);
    ~ScriptWatchdog();
    ScriptWatchdog(const ScriptWatchdog &) = delete;
    ScriptWatchdog &operator=(const ScriptWatchdog &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_thread;  // last: starts once the members it uses exist
};
