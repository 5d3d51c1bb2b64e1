#pragma once

// A point in time after which a blocking operation gives up; "never" for the
// infinite VISA timeout.

#include <chrono>
#include <cstdint>

class Deadline
{
public:
    using Clock = std::chrono::steady_clock;

    static Deadline never() { return Deadline(Clock::time_point::max()); }
    static Deadline in(std::chrono::milliseconds ms) { return Deadline(Clock::now() + ms); }
    // A VISA timeout value: 0xFFFFFFFF means infinite.
    static Deadline afterVisaTimeout(std::uint32_t ms, std::chrono::milliseconds grace = {})
    {
        if (ms == 0xFFFFFFFFu) {
            return never();
        }
        return in(std::chrono::milliseconds(ms) + grace);
    }

    bool isNever() const { return m_at == Clock::time_point::max(); }
    bool hasPassed() const { return !isNever() && Clock::now() >= m_at; }
    // Milliseconds left for poll(): -1 for never, 0 once expired.
    int pollTimeout() const;
    // Milliseconds left, for timeouts sent to the instrument; 0xFFFFFFFF for never.
    std::uint32_t remainingMs() const;
    Deadline earlier(Deadline other) const { return other.m_at < m_at ? other : *this; }

private:
    explicit Deadline(Clock::time_point at) : m_at(at) {}

    Clock::time_point m_at;
};
