// The room management dialog's property page.
#include "room/wnd_tab_property_mrg.h"

#include "room/wnd_main_room.h"

CWndTabPropertyMrg::CWndTabPropertyMrg(CWndMainRoom* room) : CSkinBaseWnd(room), m_room(room) { }

CWndTabPropertyMrg::~CWndTabPropertyMrg() = default;

void CWndTabPropertyMrg::LoadFields() { }

bool CWndTabPropertyMrg::IsChanged() const { return false; }

int CWndTabPropertyMrg::SaveFields() { return 1; }

int CWndTabPropertyMrg::ConfirmSave() { return 1; }
