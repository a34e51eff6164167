// The one Qt start-up of the tests that make windows: the application object, once per test
// program and never destroyed (Qt's own tear-down at exit must not run after it), offscreen
// unless the environment names a platform, with the window layer's message pump installed and
// a failed assertion ending the modal runs that are up (modal_runs.h), and the program ending
// once its results are printed (test_program_end.h).
#pragma once

class QApplication;

namespace testsupport {

// The program's application, named `name` (the name Qt gives its settings and the browser
// engine's profiles); a program whose application already exists keeps it.
QApplication& StartQt(const char* name);

}  // namespace testsupport
