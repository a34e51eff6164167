// A stand-in for the resource check while its own code is not linked: the window shows and waits
// for the test to end it.
#include "lobby/wnd_check_update.h"

std::atomic<int> g_nCheckStatus{0};
std::atomic<int> g_bCheckDone{0};
CWndCheckUpdate* g_checkStandIn = nullptr;

CWndCheckUpdate::CWndCheckUpdate(const std::wstring&, CWnd* parent) : CSkinBaseWnd(parent) { g_checkStandIn = this; }

CWndCheckUpdate::~CWndCheckUpdate() { g_checkStandIn = nullptr; }

bool ApplyClientSettings() { return true; }
