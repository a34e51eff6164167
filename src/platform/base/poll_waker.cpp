/*
 * Wraps an eventfd counter: Wake adds one to it, which makes the descriptor readable, and Drain
 * takes it back to zero.
 */
#include "platform/base/poll_waker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace plat {

PollWaker::PollWaker() : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) { }

PollWaker::~PollWaker()
{
    if (m_fd >= 0) ::close(m_fd);
}

void PollWaker::Wake()
{
    if (m_fd < 0) return;
    std::uint64_t one = 1;
    ssize_t ignored = ::write(m_fd, &one, sizeof one);
    (void)ignored;
}

void PollWaker::Drain()
{
    if (m_fd < 0) return;
    std::uint64_t v;
    // One read clears the whole count; the next fails at once because the descriptor is
    // non-blocking.
    while (::read(m_fd, &v, sizeof v) > 0) {
    }
}

}  // namespace plat
