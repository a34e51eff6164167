/*
 * Brings the client up in layers, each starter calling the one below it; a failed step returns
 * false and undoes nothing, so the application stays up.
 */
#include "client_start.h"

#include "qt_start.h"

#include "app/config_values.h"
#include "platform/ui/web/web_engine.h"
#include "session/client_application.h"
#include "skinui/skinkit/skin_loader.h"

#include <cstdio>

namespace testsupport {

QApplication& StartQtWithWebEngine(const char* name)
{
    plat::ui::web::PrepareWebEngine();
    return StartQt(name);
}

bool StartSkinnedQt(const char* name, bool webEngine)
{
    if (webEngine) {
        StartQtWithWebEngine(name);
    } else {
        StartQt(name);
    }
    // Zero is the success value here.
    if (SkinKit::SetSkinPath() != 0) {
        std::fprintf(stderr, "%s: the generated skin beside the test program did not load\n", name);
        return false;
    }
    return true;
}

bool StartClient(const char* name)
{
    if (!StartSkinnedQt(name, true)) return false;
    CClientApplication* session = CClientApplication::GetInstance();
    if (!session) {
        std::fprintf(stderr, "%s: no session object\n", name);
        return false;
    }
    // Init comes first; without an own user record after it, the start counts as failed.
    session->Init();
    if (!session->OwnUser()) {
        std::fprintf(stderr, "%s: the session has no own user record\n", name);
        return false;
    }
    // Its outcome is not checked, so this last step cannot turn the answer false.
    LoadConfigDb();
    return true;
}

}  // namespace testsupport
