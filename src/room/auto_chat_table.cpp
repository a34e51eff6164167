#include "room/auto_chat_table.h"

#include "app/local_database.h"
#include "platform/base/text.h"

#include <cstring>
#include <string>

namespace autochat {

bool IsLineColumn(const char* name) { return name && std::strstr(name, "str") && !std::strstr(name, "strnum"); }

void LoadAutoChat(CLocalDatabase* database, std::int32_t userId, std::vector<std::u16string>* lines)
{
    if (!lines) return;
    lines->clear();
    if (!database) return;
    const std::u16string sql =
        u"SELECT * from Tab_Automatic_Chat where userid = " + plat::Utf8ToUtf16(std::to_string(userId));
    database->Query(
        sql.c_str(),
        [](void* context, int columns, char** values, char** names) {
            auto* out = static_cast<std::vector<std::u16string>*>(context);
            for (int i = 0; i < columns; ++i) {
                if (IsLineColumn(names[i]) && values[i] && values[i][0]) out->push_back(plat::Utf8ToUtf16(values[i]));
            }
            return 0;
        },
        lines);
}

}  // namespace autochat
