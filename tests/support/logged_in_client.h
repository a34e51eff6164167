// The logged-in client: a member logged in through the real session against the fake login
// server (tests/fixtures/fake_servers, started by sessiontest::FakeServer), as the login window
// leaves the session once it accepted the member: the login connection closed and no receiver
// of the session's events. What comes next, the frame that becomes the receiver, is the test's.
//
// A test program that uses it links orma_session_test_support (tests/session).
#pragma once

#include "session_test_support.h"

#include "session/client_application.h"

#include <functional>
#include <string>

namespace testsupport {

// The pump a test waits with: runs its loop until `done` holds; false when its bound ran out.
using PumpUntil = std::function<bool(const std::function<bool()>&)>;

// alice (1001, "secret") logged in on `server`, waiting with `pumpUntil`. False when the connect
// failed or no login reply came.
inline bool LogInAlice(const sessiontest::FakeServer& server, const PumpUntil& pumpUntil)
{
    return sessiontest::LogIn(CClientApplication::GetInstance(), server, u"alice", "secret", pumpUntil);
}

}  // namespace testsupport
