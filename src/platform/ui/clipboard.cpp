/*
 * Puts text on the desktop clipboard through QClipboard and keeps the process's table of private
 * format names. Emptying and placing text work only between OpenClipboard and CloseClipboard,
 * which flip one flag. The format table is separate from that flag and has its own mutex; a name's
 * place in it is its number, and the MIME type is built from the name found there.
 */
#include "platform/ui/clipboard.h"

#include "platform/base/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Has no lock, so the open, set and close calls belong on one thread.
bool g_open = false;

constexpr UINT kFirstPrivateFormat = 0xC000;
constexpr UINT kLastPrivateFormat = 0xFFFF;

// The registered names, case folded, in the order of their numbers from 0xC000.
struct FormatNames {
    std::mutex mutex;
    // Entries are only ever appended: removing or reordering one would change numbers already
    // handed out.
    std::vector<std::u16string> names;
};

FormatNames& Formats()
{
    static FormatNames formats;
    return formats;
}

// Folds ASCII letters only, so names that differ in the case of an accented letter stay different
// formats.
std::u16string FoldCase(std::u16string_view name)
{
    std::u16string folded(name);
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return folded;
}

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
        // strnlen stops at the first zero or at the byte count, so the text needs no ending zero.
        text = plat::AnsiToWide(std::string_view(s, ::strnlen(s, bytes)));
    } else if (format == CF_UNICODETEXT) {
        const auto* s = static_cast<const char16_t*>(data);
        std::size_t n = 0;
        while (n < bytes / sizeof(char16_t) && s[n] != 0) ++n;
        // The count is in whole UTF-16 units: with 5 bytes at most two characters are read and the
        // odd byte is left out.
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

UINT RegisterClipboardFormatW(const char16_t* name)
{
    if (!name || !*name) return 0;
    const std::u16string folded = FoldCase(name);
    FormatNames& f = Formats();
    std::lock_guard<std::mutex> lock(f.mutex);
    for (std::size_t i = 0; i < f.names.size(); ++i) {
        if (f.names[i] == folded) return kFirstPrivateFormat + static_cast<UINT>(i);
    }
    // The range holds 16384 numbers. With that many names the size exceeds 0xFFFF - 0xC000 = 16383
    // and a new name is refused, while known names were already answered above.
    if (f.names.size() > kLastPrivateFormat - kFirstPrivateFormat) return 0;
    f.names.push_back(folded);
    return kFirstPrivateFormat + static_cast<UINT>(f.names.size() - 1);
}

namespace plat::ui {

std::string ClipboardFormatMimeType(UINT format)
{
    if (format < kFirstPrivateFormat) return "application/x-orma-format-number." + std::to_string(format);
    std::u16string name;
    {
        FormatNames& f = Formats();
        std::lock_guard<std::mutex> lock(f.mutex);
        const std::size_t index = format - kFirstPrivateFormat;
        if (index >= f.names.size()) return {};
        // Copied so that the text is built after the lock is released.
        name = f.names[index];
    }
    std::string mime = "application/x-orma-format.";
    // Bytes are taken as unsigned, so those from 0x80 up print as two hex digits. A space becomes
    // %20 and U+00E9 becomes %C3%A9.
    for (unsigned char c : plat::Utf16ToUtf8(name)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain) {
            mime += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            mime += hex;
        }
    }
    return mime;
}

}  // namespace plat::ui
