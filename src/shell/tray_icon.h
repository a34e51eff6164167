// The client's icon in the notification area. The main frame owns one and creates it with itself
// as owner and the application name as tip; clicks on the icon come to the frame as
// WM_TRAY_NOTIFY with the icon's id and the mouse message. Where the desktop has no notification
// area the icon is still created (it shows once one appears), so the frame starts everywhere.
//
// Which thread calls: the UI thread.
#pragma once

#include "app/frame_messages.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/tray.h"

class CTrayIcon {
public:
    // The record zeroed, its size value set.
    CTrayIcon();
    // Removes the icon when it is in the notification area.
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon: `owner` receives the clicks (none without an owner), `tip` is cut to 127
    // characters (126 where the 127th would split a surrogate pair; empty when null). The
    // notification area's answer: non-zero when the icon was added. An object whose icon is
    // already there keeps it and answers 0.
    BOOL Create(CWnd* owner, const char16_t* tip, HICON icon);
    // Takes the icon out when it is there (and marks it so); no call otherwise.
    void Remove();
    BOOL IsAdded() const { return m_added; }
    const NOTIFYICONDATAW& IconData() const { return m_iconData; }

    // The record's size value: the full record of the notification area the client was written
    // for, which covers every field used here.
    static constexpr DWORD kRecordSize = 952;
    static constexpr UINT kFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;

private:
    NOTIFYICONDATAW m_iconData;
    BOOL m_added = FALSE;
    CWnd* m_owner = nullptr;
};
