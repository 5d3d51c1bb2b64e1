/*
 * Keeps a byte count, comparing by subtraction so a huge request cannot overflow.
 */
#include "memorybudget.h"

bool MemoryBudget::take(qint64 bytes)
{
    if (bytes > m_limit - m_used)
        return false;
    m_used += bytes;
    return true;
}

void MemoryBudget::give(qint64 bytes)
{
    m_used -= qMin(bytes, m_used);
}
