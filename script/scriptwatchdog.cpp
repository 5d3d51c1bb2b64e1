#include "script/scriptwatchdog.h"

ScriptWatchdog::ScriptWatchdog(std::chrono::milliseconds bound, std::function<void()> expired)
    : m_thread([this, bound, expired] {
          std::unique_lock<std::mutex> lock(m_mutex);
          if (!m_ended.wait_for(lock, bound, [this] { return m_done; }))
              expired();
      })
{
}

ScriptWatchdog::~ScriptWatchdog()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_ended.notify_one();
    m_thread.join();
}
