#include "tools/lanvisa/interruption.h"

#include <fcntl.h>
#include <unistd.h>

Interruption::Interruption()
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
    }
}

Interruption::~Interruption()
{
    for (const int fd : m_pipe) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void Interruption::raise()
{
    if (m_raised.exchange(true) || m_pipe[1] < 0) {
        return;
    }
    // One byte keeps the read end readable for good; it is never read.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_pipe[1], &byte, 1);
}
