/*
 * Fills the global settings block and the server lines from the resource manager in stages.
 * InitClientSettings clears the whole block, so it has to run before either loader. LoadConfigDb
 * opens the manager over the configuration file, copies single values and shuts it down again.
 * InitResourceManager opens it anew with the login's data and leaves it open, publishing it in
 * g_pResourceMrg, which CheckUserRight reads on each call.
 */
#include "app/config_values.h"

#include "foundation/util/net_utils.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"
#include "platform/ui/msgbox.h"
#include "session/client_application.h"

// g_clientSettings and g_serverLines are built with the other globals of the entry
// (entry_globals.h).

namespace {

// ResolvePath yields UTF-8 while the manager's calls take UTF-16, hence the conversion back.
std::u16string ProgramPath(const char16_t* name)
{
    return plat::Utf8ToUtf16(plat::ResolvePath(std::u16string_view(name)));
}

// N is deduced from the array, so the copy is bounded by the field's own width; a plain pointer
// would not compile here.
template <std::size_t N>
void CopyValue(IResourceMrg* mgr, const char16_t* key, char16_t (&field)[N])
{
    CopyTextField(field, mgr->GetConfigValue(key));
}

}  // namespace

void InitClientSettings()
{
    g_clientSettings.Clear();
    g_clientSettings.preference17650 = 1;
    g_clientSettings.showEnterLeaveLines = 1;
    g_clientSettings.giftPreference = 1;
}

std::u16string DefaultCustomServiceUrl() { return FileUrlOfPath(ProgramPath(u"\\resource\\help\\service.html")); }

bool LoadConfigDb()
{
    if (GetModuleDirectory().empty()) return false;
    if (!Res_InitializeConfigfile(ProgramPath(u"\\config.db").c_str(), ProgramPath(u"\\resource").c_str()))
        return false;
    IResourceMrg* mgr = Res_GetResMrgInstance();
    // Stored before the null test, so a null instance also replaces whatever pointer was published
    // earlier.
    g_pResourceMrg.store(mgr);
    if (!mgr) return false;
    mgr->GetServerLines(g_serverLines);

    CopyValue(mgr, u"REGISTER", g_clientSettings.registerUrl);
    CopyValue(mgr, u"GET_LOGIN_ID", g_clientSettings.getLoginIdUrl);
    CopyValue(mgr, u"GETPASS_URL", g_clientSettings.getPassUrl);
    // _wtoi gives 0 for text that does not begin with a number, so an empty value becomes id 0.
    g_clientSettings.clientSpId = static_cast<DWORD>(_wtoi(mgr->GetConfigValue(u"CLIENTSPID").c_str()));
    CopyValue(mgr, u"SZ_APPLICATION_EXE", g_clientSettings.appExe);
    CopyValue(mgr, u"SZ_APPLICATION_NAME", g_clientSettings.appName);
    CopyValue(mgr, u"UPDATE_CONFIG_XML_URL", g_clientSettings.updateConfigUrl);
    std::u16string service = mgr->GetConfigValue(u"CUSTOMSERVICE_HELP_URL");
    // The fallback address passes through the same bounded copy as a configured one.
    CopyTextField(g_clientSettings.customServiceUrl, service.empty() ? DefaultCustomServiceUrl() : service);
    CopyValue(mgr, u"DOUBLELINE_INDETIFY_URL", g_clientSettings.doubleLineUrl);
    // System boxes are captioned with the application's name.
    plat::ui::SetApplicationName(std::u16string(FieldText(g_clientSettings.appName)));

    // The pointer goes with the manager, so nobody reaches the released manager through it.
    Res_UnInitializeResMrg();
    return true;
}

bool InitResourceManager(const std::u16string& acceptText, int networkLine)
{
    const std::u16string module = GetModuleDirectory();
    if (module.empty()) return false;
    if (!Res_InitializeResMrg(module.c_str(), ProgramPath(u"\\config.db").c_str(), ProgramPath(u"\\resource").c_str(),
                              acceptText.c_str(), networkLine))
        return false;
    IResourceMrg* mgr = Res_GetResMrgInstance();
    g_pResourceMrg.store(mgr);
    if (!mgr) return false;
    mgr->GetServerLines(g_serverLines);
    // Has to precede the session copy below, which takes its values from this block.
    mgr->GetClientSettings(g_clientSettings);

    // No session once the exit has deleted it: there is nobody to hand the settings to.
    CClientApplication* app = CClientApplication::GetInstance();
    if (!app) return true;
    SessionClientSettings& session = app->Settings();
    session.imageServerHost = std::u16string(FieldText(g_clientSettings.imageServerHost));
    session.imageServerPort = g_clientSettings.imageServerPort;
    session.snapshotIntervalMinutes = g_clientSettings.snapshotMinutes;
    return true;
}

bool CheckUserRight(int level, int targetLevel, int right, int* out)
{
    // Loaded once, so the null test and the query use the same pointer even if another thread
    // stores a new one in between.
    IResourceMrg* mgr = g_pResourceMrg.load();
    if (!mgr) return false;
    int flag = 0;
    if (!mgr->HasRight(flag, level, targetLevel, right)) return false;
    // The raw value goes out, not just yes or no: a flag of 2 gives *out = 2 and true, a flag of 0
    // gives *out = 0 and false.
    if (out) *out = flag;
    return flag != 0;
}
