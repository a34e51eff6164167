#include "room/wnd_props_package.h"

CWndPropsPackage::CWndPropsPackage(IRoomHost* host) : m_host(host) { }

CWndPropsPackage::~CWndPropsPackage() = default;

BOOL CWndPropsPackage::Create()
{
    RECT none{};
    return CSkinBaseWnd::Create(nullptr, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, none, m_owner,
                                1169);
}

void CWndPropsPackage::AddRecentReceiver(std::int32_t, const std::u16string&) { }

void CWndPropsPackage::RemoveRecentReceiver(std::int32_t) { }

void CWndPropsPackage::RefreshPage() { }
