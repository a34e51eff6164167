// The program's entry behind main: the web engine prepared, the QApplication made, then the
// framework's entry (InitInstance, the message loop, ExitInstance) on the application object
// built before main. Returns the exit code.
//
// Which thread calls: the main thread, once.
#pragma once

int RunOrmaApplication(int argc, char** argv);
