#pragma once

#include <QtGlobal>

// A bound on the memory that several holders share, such as the unfinished
// messages of all connections of one instrument. Holders take bytes before
// they keep them and give them back when they let go. Not thread-safe: all
// holders live on one thread.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 limit) : m_limit(limit) {}

    // False, and nothing taken, when bytes more would exceed the limit.
    bool take(qint64 bytes);
    void give(qint64 bytes);
    qint64 used() const { return m_used; }

private:
    qint64 m_limit;
    qint64 m_used = 0;
};
