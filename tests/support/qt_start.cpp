/*
 * Gives every caller the same QApplication, adopted if one exists and otherwise made on first use.
 */
#include "qt_start.h"

#include "modal_runs.h"
#include "test_program_end.h"

#include "platform/ui/ui_loop.h"

#include <QApplication>

#include <cstring>

namespace testsupport {

QApplication& StartQt(const char* name)
{
    static QApplication* app = nullptr;
    if (!app) {
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            app = existing;
        } else {
            // Set before the constructor, which reads it; a non-empty value already in the
            // environment wins.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            // Qt keeps argc and argv for the life of the application.
            static int argc = 1;
            // Static storage starts zeroed, so a name cut at 63 characters still ends in a null.
            static char program[64];
            std::strncpy(program, name, sizeof(program) - 1);
            static char* argv[] = {program, nullptr};
            app = new QApplication(argc, argv);
        }
    }
    // Runs at every call, also for an adopted application.
    plat::ui::InstallMessagePump();
    InstallModalRunBreaker();
    EndAfterResults();
    return *app;
}

}  // namespace testsupport
