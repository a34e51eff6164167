// The client's tray icon.
#include "shell/tray_icon.h"

#include <cstring>

namespace {

constexpr std::size_t kTipMax = sizeof(NOTIFYICONDATAW::szTip) / sizeof(char16_t) - 1;  // 127

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

CTrayIcon::CTrayIcon()
{
    std::memset(&m_iconData, 0, sizeof(m_iconData));
    m_iconData.cbSize = kRecordSize;
}

CTrayIcon::~CTrayIcon() { Remove(); }

BOOL CTrayIcon::Create(CWnd* owner, const char16_t* tip, HICON icon)
{
    // A second add of the same icon would fail and leave the first one behind, never removed.
    if (m_added) return FALSE;
    m_owner = owner;
    m_iconData.hWnd = owner ? owner->GetSafeHwnd() : nullptr;
    m_iconData.uID = kTrayIconId;
    m_iconData.uFlags = kFlags;
    m_iconData.uCallbackMessage = WM_TRAY_NOTIFY;
    m_iconData.hIcon = icon;
    std::size_t n = 0;
    while (tip && n < kTipMax && tip[n]) ++n;
    // The cut must not leave half of a character behind.
    if (n == kTipMax && IsHighSurrogate(tip[n - 1])) --n;
    if (n) std::memcpy(m_iconData.szTip, tip, n * sizeof(char16_t));
    m_iconData.szTip[n] = 0;
    m_added = Shell_NotifyIconW(NIM_ADD, &m_iconData);
    return m_added;
}

void CTrayIcon::Remove()
{
    if (!m_added) return;
    m_added = FALSE;
    Shell_NotifyIconW(NIM_DELETE, &m_iconData);
}
