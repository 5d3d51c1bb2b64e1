/*
 * Converts a deadline into the millisecond counts that waits and instruments take.
 */
#include "tools/lanvisa/deadline.h"

#include <algorithm>

int Deadline::pollTimeout() const
{
    if (isNever()) {
        return -1;
    }
    // Rounded up: 0.3 ms left gives 1, not a zero wait before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_at - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1 << 30));
}

std::uint32_t Deadline::remainingMs() const
{
    if (isNever()) {
        return 0xFFFFFFFFu;
    }
    return std::uint32_t(pollTimeout());
}
