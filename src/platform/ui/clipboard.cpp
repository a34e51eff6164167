#include "platform/ui/clipboard.h"

#include "platform/base/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <cstring>
#include <string>
#include <string_view>

namespace {

bool g_open = false;

}  // namespace

BOOL OpenClipboard(HWND)
{
    if (g_open) return FALSE;
    g_open = true;
    return TRUE;
}

BOOL EmptyClipboard()
{
    if (!g_open) return FALSE;
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    return TRUE;
}

BOOL SetClipboardData(UINT format, const void* data, std::size_t bytes)
{
    if (!g_open || !data) return FALSE;
    std::u16string text;
    if (format == CF_TEXT) {
        const char* s = static_cast<const char*>(data);
        text = plat::AnsiToWide(std::string_view(s, ::strnlen(s, bytes)));
    } else if (format == CF_UNICODETEXT) {
        const auto* s = static_cast<const char16_t*>(data);
        std::size_t n = 0;
        while (n < bytes / sizeof(char16_t) && s[n] != 0) ++n;
        text.assign(s, n);
    } else {
        return FALSE;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())),
                                          QClipboard::Clipboard);
    return TRUE;
}

BOOL CloseClipboard()
{
    if (!g_open) return FALSE;
    g_open = false;
    return TRUE;
}
