#include "chat/user_list_item_data.h"

namespace userlist {

int StoredState(int state, int secondBit)
{
    if (state != 0) return state;
    return secondBit == 1 ? 6 : -1;
}

std::uint32_t SortKey(std::uint32_t levelOrder, std::uint32_t rankOrder)
{
    // The lower half is the rank order's low 16 bits as a signed number: a negative one borrows
    // from the level's half. Unsigned arithmetic keeps every step defined.
    const auto low =
        static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(rankOrder & 0xFFFF)));
    return levelOrder * 65536u + low;
}

int Compare(const UserListItemData* a, const UserListItemData* b)
{
    if (!a || !b) return -1;
    if (a->sortKey != b->sortKey) return a->sortKey < b->sortKey ? -1 : 1;
    if (a->userId != b->userId) return a->userId < b->userId ? -1 : 1;
    return 0;
}

COLORREF NameColour(std::uint32_t rgb)
{
    return RGB(static_cast<BYTE>(rgb >> 16), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb));
}

}  // namespace userlist
