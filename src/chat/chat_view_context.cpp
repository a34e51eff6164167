/*
 * Gathers the program folder, upload host and dice path into the sanitizer's context, and gives
 * the chat views a filter that judges each requested address with it.
 */
#include "chat/chat_view_context.h"

#include "app/config_values.h"
#include "foundation/util/net_utils.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/web/chat_view.h"

ChatSanitizerContext CurrentChatSanitizerContext()
{
    ChatSanitizerContext context;
    context.programFolder = GetModuleDirectory();
    context.uploadHost = std::u16string(FieldText(g_clientSettings.imageServerHost));
    if (IResourceMrg* rm = g_pResourceMrg.load()) rm->GetFlashPath(context.diceMoviePath, 6);
    return context;
}

std::u16string ChatViewBaseFolder() { return GetModuleDirectory(); }

void InstallChatViewRequestFilter()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The context is built anew for each request, so a changed host setting or resource manager
    // counts without installing the filter again.
    plat::ui::web::ChatViewSetRequestFilter(
        [](const std::u16string& url) { return IsAllowedChatImageRequest(url, CurrentChatSanitizerContext()); });
}
