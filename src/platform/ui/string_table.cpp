// The program's string table (LoadStringW).
#include "platform/ui/msgbox.h"
#include "platform/ui/winuser.h"

#include <algorithm>
#include <string>

namespace {

// The strings the program loads by number; the application name is the one start-up sets.
bool LookUp(UINT id, std::u16string* out)
{
    switch (id) {
    case IDS_APPLICATION_NAME: *out = plat::ui::ApplicationName(); return true;
    default: return false;
    }
}

}  // namespace

int LoadStringW(HINSTANCE, UINT id, char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0) return 0;
    buffer[0] = 0;
    std::u16string text;
    if (!LookUp(id, &text)) return 0;
    const int n = std::min<int>(static_cast<int>(text.size()), capacity - 1);
    std::copy(text.begin(), text.begin() + n, buffer);
    buffer[n] = 0;
    return n;
}
