// The client's entry. The application object and the other globals are built before main
// (app/app_globals.cpp); the start-up itself is COrmaApp::InitInstance.
#include "shell/app_entry.h"

int main(int argc, char** argv) { return RunOrmaApplication(argc, argv); }
