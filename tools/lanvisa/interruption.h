#pragma once

// Lets another thread end a link's blocking waits at once, for viClose while
// an operation runs. Once raised it stays raised: an interrupted link is on
// its way to being closed. raise() and isRaised() are thread-safe.

#include <atomic>

class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    void raise();
    bool isRaised() const { return m_raised.load(); }
    // Becomes readable once raised, so poll() can wait for it beside a socket;
    // -1 if the system gave no pipe (then only isRaised() tells).
    int fd() const { return m_pipe[0]; }

private:
    std::atomic<bool> m_raised{false};
    int m_pipe[2] = {-1, -1};
};
