// A siege or banner notice entry as the session hands it on, filled for tests (the names cut to
// their fields, with no zero when they fill them).
#pragma once

#include "chat/chat_template.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace roomtest {

inline NoticeEntry MakeNotice(std::uint32_t first, const char* firstName, std::uint32_t second, const char* secondName,
                              std::int32_t templateId, std::int32_t amount, std::uint32_t stamp)
{
    NoticeEntry e{};
    e.firstId = first;
    std::memcpy(e.firstName, firstName, std::min(std::strlen(firstName), sizeof e.firstName));
    e.secondId = second;
    std::memcpy(e.secondName, secondName, std::min(std::strlen(secondName), sizeof e.secondName));
    e.templateId = templateId;
    e.amount = amount;
    e.time = stamp;
    return e;
}

}  // namespace roomtest
