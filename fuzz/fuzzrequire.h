#pragma once

#include <cstdlib>

// Ends the run as a finding when a property of the code under test fails.
inline void require(bool condition)
{
    if (!condition)
        std::abort();
}
