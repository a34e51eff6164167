// The entry behind main.
#include "shell/app_entry.h"

#include "shell/orma_app.h"
#include "platform/base/environment.h"
#include "platform/ui/qt_messages.h"
#include "platform/ui/web/inspect_channel.h"
#include "platform/ui/web/web_engine.h"
#include "platform/ui/winapp.h"

#include <QApplication>

#include <clocale>

int RunOrmaApplication(int argc, char** argv)
{
    // The environment the member started the program with is the one the programs it starts
    // for him get, whatever the program and its libraries set for themselves from here on.
    plat::KeepMemberEnvironment();
    plat::ui::RouteQtMessages();
    plat::ui::web::PrepareWebEngine();
    QApplication application(argc, argv);
    // Qt takes the locale from the environment; numbers keep their '.' whatever the language.
    std::setlocale(LC_NUMERIC, "C");
    // A local tool may ask what the program shows (ORMA_INSPECT names the socket); nothing
    // listens otherwise.
    plat::ui::web::StartInspectChannelFromEnvironment();
    // The application object built before main is the one the framework runs.
    if (AfxGetApp() != &theApp) return -1;
    return AfxWinMain();
}
