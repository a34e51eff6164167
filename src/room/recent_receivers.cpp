/*
 * Keeps a combo box's entries unique by the user id in their item data, so equal texts of
 * different members stay apart.
 */
#include "room/recent_receivers.h"

#include "platform/ui/framework_controls.h"

namespace recentreceivers {

namespace {

std::int32_t EntryUser(CComboBox* list, int index) { return static_cast<std::int32_t>(list->GetItemData(index)); }

}  // namespace

void Add(CComboBox* list, std::int32_t userId, const std::u16string& text)
{
    if (!list) return;
    // Tested before the append, so the list can reach 11 entries; the next Add then leaves only
    // its own.
    if (list->GetCount() > kMostEntries) list->ResetContent();
    // Backwards, because a deletion shifts the entries after it.
    for (int i = list->GetCount() - 1; i >= 0; --i)
        if (EntryUser(list, i) == userId) list->DeleteString(static_cast<UINT>(i));
    const int index = list->AddString(text.c_str());
    if (index < 0) return;
    list->SetItemData(index, static_cast<DWORD_PTR>(static_cast<std::intptr_t>(userId)));
    list->SetCurSel(index);
}

void Remove(CComboBox* list, std::int32_t userId)
{
    if (!list) return;
    const int selected = list->GetCurSel();
    bool selectedGone = false;
    // Going down keeps `i` an original index, comparable with `selected` read beforehand.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        if (EntryUser(list, i) != userId) continue;
        selectedGone = selectedGone || i == selected;
        list->DeleteString(static_cast<UINT>(i));
    }
    if (selectedGone) list->SetCurSel(-1);
}

}  // namespace recentreceivers
