// libFuzzer target of the web navigation menu: arbitrary bytes as "webnavigate.xml" built into
// the menus, and the same bytes as one enciphered menu text. Nothing may be read or written
// outside the deciphering buffers (the sanitizers watch), and the counts stay in their limits.
#include "lobby/web_nav_menu.h"

#include "platform/base/text.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = "/tmp/web_nav_menu_fuzz_" + std::to_string(::getpid()) + ".xml";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        CWebNavMenu menu;
        menu.LoadFromXml(plat::Utf8ToUtf16(path));
        if (menu.EntryCount() > CWebNavMenu::kLastEntry + 1) std::abort();
        if (menu.SubMenusInUse() > CWebNavMenu::kSubMenuCount) std::abort();
        for (const auto& [entry, captions] : menu.EntryCaptions()) {
            if (captions.size() > static_cast<std::size_t>(CWebNavMenu::kLastSubItem + 1)) std::abort();
        }
    }
    const std::u16string text = plat::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), size));
    const std::u16string decoded = DecodeMenuText(text);
    if (decoded.size() > 511) std::abort();
    return 0;
}
