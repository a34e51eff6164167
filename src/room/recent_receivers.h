// The list of recent receivers that the gift panel and the props window keep in a combo box: one
// entry per member (its text shown, its user id as item data), the newest at the end and selected.
//
// Which thread calls: the UI thread.
#pragma once

#include <cstdint>
#include <string>

class CComboBox;

namespace recentreceivers {

// A list holding more than this many entries is emptied before the next one goes in.
constexpr int kMostEntries = 10;

// Appends `text` for the member `userId` and selects it, after taking any earlier entry of his.
void Add(CComboBox* list, std::int32_t userId, const std::u16string& text);
// Takes every entry of the member out; the selection is cleared when it was one of them.
void Remove(CComboBox* list, std::int32_t userId);

}  // namespace recentreceivers
