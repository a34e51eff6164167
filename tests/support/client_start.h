// The client's start-up as the window tests need it, in the order the program runs it: the
// browser engine prepared before the application exists (the lobby's panes and the room's chat
// views are web views), the Qt application with the message pump (qt_start.h), the generated
// skin, the session object and the configuration values. The application is made once per test
// program; the other steps run at every call, so a suite that shut the session down at its end
// starts it again for the next.
//
// Each answers false, with the step that failed on stderr, when the client could not start; a
// fixture writes ASSERT_TRUE(testsupport::StartClient("name")).
#pragma once

class QApplication;

namespace testsupport {

// The browser engine prepared, then StartQt(name).
QApplication& StartQtWithWebEngine(const char* name);

// The application (with the browser engine when `webEngine`) and the generated skin beside the
// test program.
bool StartSkinnedQt(const char* name, bool webEngine = false);

// StartSkinnedQt with the browser engine, the session object made and initialised, and the
// configuration values read from the resource pack.
bool StartClient(const char* name);

}  // namespace testsupport
