// The registration window (skin window 1204): the web registration page in a modal skinned
// window opened by the login window's register button. When the page, after a successful
// registration, navigates to a "tolsoft" link carrying the new account ("nuserid") and its
// encoded password ("cpaswd"), the window records the registration in "usersetting.ini" and hands
// both to the login window (WM_REG_DONE), which closes it and logs in with them.
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skinkit/skin_base_wnd.h"

#include <memory>
#include <string>

class CWndWebBrowser;

// Posted to the login window: wParam a heap std::u16string with the account, lParam one with the
// password; the receiver frees both (the layer does when the window is gone).
constexpr UINT WM_REG_DONE = 0x7460;

// What a "tolsoft" link carries: both texts empty when the link is not one.
struct RegisteredAccount {
    std::u16string account;
    std::u16string password;
};

// Reads a registration link: needs "tolsoft", "nuserid" and "cpaswd". The account runs from 8
// characters after "nuserid" to "&cpaswd"; the password from 7 after "cpaswd" to "##", decoded as
// link parameters are (Base64 of the keyed subtraction of UTF-8), at most 511 bytes cut at a
// character boundary.
RegisteredAccount ParseRegistrationLink(const std::u16string& url);

class CWndReg : public SkinKit::CSkinBaseWnd {
public:
    static constexpr UINT kBrowserId = 10016;

    explicit CWndReg(CWnd* parent = nullptr);
    ~CWndReg() override;

    void SetSkinWindowID() override { m_skinWindowId = 1204; }

    // The page to open and the login window to tell; set before DoModal.
    void SetPageUrl(const std::u16string& url) { m_pageUrl = url; }
    const std::u16string& PageUrl() const { return m_pageUrl; }
    void SetLoginWindow(CWnd* login) { m_loginWindow = login; }
    CWndWebBrowser* Browser() const { return m_browser.get(); }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnDestroy();
    void OnCloseButton();
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnWebNavigate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // "RSS" := "1" in section "ROOMFONT" of "usersetting.ini" beside the executable.
    static void WriteRegisteredFlag();

    std::unique_ptr<CWndWebBrowser> m_browser;
    int m_created = 0;
    std::u16string m_pageUrl;
    CWnd* m_loginWindow = nullptr;
};
