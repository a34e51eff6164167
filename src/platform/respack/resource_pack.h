// Our resource pack: an SQLite file (schema number kPackSchema in its `meta` table) read whole
// into an immutable snapshot. Paths in the pack are relative to the program folder (the folder
// that holds the resource folder); the snapshot holds them as full paths.
//
// Tables (columns in order):
//   meta(key, value)                    'schema' -> kPackSchema
//   config(key, value)                  configuration values by key
//   client_settings(field, value)       settings fields by their field-table name (text or number)
//   server_lines(entry, line, seq, host, port)
//                                       entry 0: login hosts of line 0 / 1; entries 1, 2: web bases
//   levels(level, name, title, sort, listed, quota, picture, icon1, icon2)
//   rights(level, right_no, value, target)      target 'any' or 'lower'
//   gifts(id, kind, price, unit, name, minimum, picture, info)
//   chat_templates(id, kind, text); enter_templates(level, text); room_line_templates(kind, text)
//   texts(id, text); room_notice(text)
//   emoticon_categories(id, name, seq); emoticons(id, category, tooltip, image); images(key, path)
//   act_emoticons(id, text, tooltip1, tooltip2, image)
//   flash_paths(idx, path); sounds(id, path)
#pragma once

#include "platform/respack/resource_mrg.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int kPackSchema = 1;
// The longest value a cell may hold; anything longer marks a damaged or hostile pack.
constexpr std::size_t kMaxPackCellBytes = 64 * 1024;
constexpr std::size_t kMaxPackRows = 100000;

struct PackLevel {
    std::u16string name;
    std::u16string title;
    std::uint32_t sort = 0;
    int listed = 0;
    int quota = 0;
    std::u16string pictureUrl;
    std::u16string icon1;
    std::u16string icon2;
};

struct PackRight {
    int value = 0;
    bool lowerOnly = false;
};

struct PackGift {
    int kind = 0;
    int price = 0;
    ChatLineRecord record;
};

struct PackSetting {
    const SettingField* field = nullptr;  // null: the banned-word text
    std::u16string text;
    std::int64_t number = 0;
};

struct PackSnapshot {
    std::map<std::u16string, std::u16string, std::less<>> config;
    std::vector<PackSetting> settings;
    ServerLineTable serverLines;
    std::unordered_map<int, PackLevel> levels;
    std::vector<std::int32_t> levelOrder;  // ascending
    std::unordered_map<std::uint64_t, PackRight> rights;
    std::map<int, PackGift> gifts;
    std::map<std::pair<int, int>, std::u16string> chatTemplates;  // (kind, id)
    std::map<int, std::u16string> enterTemplates;
    std::map<int, std::u16string> roomLineTemplates;
    std::map<int, std::u16string> texts;
    bool hasRoomNotice = false;
    std::u16string roomNotice;
    std::vector<EmoticonCategory> categories;  // in their order
    std::map<int, EmoticonRecord> emoticons;
    std::map<std::uint32_t, std::u16string> images;
    std::map<int, ActEmoticonRecord> actEmoticons;
    std::map<int, std::u16string> flashPaths;
    std::map<int, std::u16string> sounds;

    static std::uint64_t RightKey(int level, int right)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(level)) << 32) |
               static_cast<std::uint32_t>(right);
    }
};

// Reads the pack; null with `error` set when it cannot be read whole.
std::unique_ptr<PackSnapshot> LoadResourcePack(const std::string& packPath, const std::string& programFolder,
                                               std::string& error);
