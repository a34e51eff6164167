// A descriptor that a poll loop watches beside its sockets, so that another thread can end the
// loop's wait early (the loop then drains it and looks at its queued work).
#pragma once

namespace plat {

class PollWaker {
public:
    PollWaker();
    ~PollWaker();
    PollWaker(const PollWaker&) = delete;
    PollWaker& operator=(const PollWaker&) = delete;

    // The descriptor to watch for input; -1 when it could not be made (poll skips a negative
    // descriptor, so the loop then only wakes at its time-out).
    int Fd() const { return m_fd; }
    // Any thread: makes the descriptor readable until the next Drain. Wakes fold together.
    void Wake();
    // The polling thread: consumes every wake so far.
    void Drain();

private:
    int m_fd = -1;
};

}  // namespace plat
