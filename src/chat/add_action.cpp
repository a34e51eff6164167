#include "chat/add_action.h"

#include "chat/act_emotion_catalog.h"
#include "chat/act_emotion_viewer.h"
#include "platform/base/files.h"
#include "platform/base/text.h"

#include <string>

namespace {
constexpr UINT_PTR kHintTimer = 1000;
constexpr UINT kHintMs = 2000;
}  // namespace

BEGIN_MESSAGE_MAP(CAddAction, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_COMMAND(kAddActionAdd, OnAdd)
ON_COMMAND(kAddActionCancel, OnCancel)
ON_COMMAND(kAddActionClose, OnCancel)
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_CONTROL(EN_KILLFOCUS, kAddActionFirstEdit, OnEditKillFocus)
ON_CONTROL(EN_KILLFOCUS, kAddActionSecondEdit, OnEditKillFocus)
END_MESSAGE_MAP()

CAddAction::CAddAction(CActEmotionViewer* picker) : CSkinBaseWnd(picker), m_picker(picker) { }

CAddAction::~CAddAction() = default;

int CAddAction::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    for (UINT id : {kAddActionFirstEdit, kAddActionSecondEdit})
        if (CWnd* edit = GetDlgItem(id)) edit->SendMessage(EM_LIMITTEXT, kActHalfMaxLength);
    if (CWnd* hint = GetDlgItem(kAddActionHint)) hint->ShowWindow(SW_HIDE);
    return 0;
}

bool CAddAction::Save(const std::u16string& first, const std::u16string& second)
{
    const std::u16string name = first + u"对方" + second;
    if (m_picker && m_picker->HasOwnName(name)) return false;
    int section = 0;
    if (!actcatalog::AppendEntry(actcatalog::CatalogPath(), first, second, &section)) {
        actcatalog::ShowDamaged(m_hWnd, u"Msg");
        return false;
    }
    CEmotionLoader::ACTEMOTION_INFO entry;
    entry.id = section;
    entry.section = section;
    entry.path =
        plat::Utf8ToUtf16(plat::ResolvePath(std::u16string(kActEmotionFolder) + u"\\" + kActEmotionDefaultPicture));
    entry.tooltip1 = first;
    entry.tooltip2 = second;
    // Written is added: a picture that does not load shows from the next load of the catalogue.
    if (m_picker) m_picker->AddItem(entry, true);
    return true;
}

void CAddAction::OnAdd()
{
    CWnd* firstEdit = GetDlgItem(kAddActionFirstEdit);
    CWnd* secondEdit = GetDlgItem(kAddActionSecondEdit);
    const std::u16string first = firstEdit ? firstEdit->GetWindowText() : std::u16string();
    const std::u16string second = secondEdit ? secondEdit->GetWindowText() : std::u16string();
    if (!first.empty() || !second.empty()) {
        EndDialog(Save(first, second) ? 1 : 0);
        return;
    }
    if (CWnd* hint = GetDlgItem(kAddActionHint)) hint->ShowWindow(SW_SHOW);
    SetFocus();
    SetTimer(kHintTimer, kHintMs);
}

void CAddAction::OnTimer(UINT_PTR id)
{
    if (id != kHintTimer) {
        CSkinBaseWnd::OnTimer(id);
        return;
    }
    KillTimer(kHintTimer);
    if (CWnd* hint = GetDlgItem(kAddActionHint)) hint->ShowWindow(SW_HIDE);
}

void CAddAction::OnCancel() { EndDialog(0); }

bool CAddAction::KeepsFocus(HWND window) const
{
    // A change of activation names no window: the one activated is where the focus goes.
    if (!window) window = ::GetActiveWindow();
    if (!window) return false;
    if (window == m_hWnd || ::IsChild(m_hWnd, window)) return true;
    // The windows the modal run disabled (its owners) cannot take the member's focus: their
    // activation is the window system's, not the member leaving.
    if (!::IsWindowEnabled(::GetAncestorTopLevel(window))) return true;
    // The picker behind the dialog coming to the front is not the member leaving.
    const HWND picker = m_picker ? m_picker->GetSafeHwnd() : nullptr;
    return picker && (window == picker || ::IsChild(picker, window));
}

bool CAddAction::Running()
{
    // A dialog that has ended loses its focus as it goes: that is no dismissal.
    return IsModal() && ContinueModal();
}

void CAddAction::Dismiss()
{
    if (m_picker && m_picker->GetSafeHwnd()) m_picker->PostMessage(WM_ACT_ADD_DISMISSED, 0, 0);
    EndDialog(0);
}

void CAddAction::OnKillFocus(CWnd* newFocus)
{
    CSkinBaseWnd::OnKillFocus(newFocus);
    // The focus going to one of the dialog's own controls is no dismissal.
    if (!Running() || KeepsFocus(newFocus ? newFocus->GetSafeHwnd() : nullptr)) return;
    Dismiss();
}

void CAddAction::OnEditKillFocus()
{
    if (!Running() || KeepsFocus(::GetFocus())) return;
    Dismiss();
}
