// The room management dialog's declaration page.
#include "room/wnd_tab_declare_mrg.h"

#include "room/wnd_main_room.h"

CWndTabDeclareMrg::CWndTabDeclareMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabDeclareMrg::~CWndTabDeclareMrg() = default;

void CWndTabDeclareMrg::LoadTexts() { }

bool CWndTabDeclareMrg::IsChanged() const { return false; }

int CWndTabDeclareMrg::SaveTexts() { return 1; }

int CWndTabDeclareMrg::ConfirmSave() { return 1; }
