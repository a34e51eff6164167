// The resource manager: configuration values, texts, templates, emoticon and level tables and
// rights, answered from our resource pack "resource/config.db" (resource_pack.h).
//
// The client keeps one `IResourceMrg` pointer, g_pResourceMrg, and skips a step while it is null.
// Initialisation reads the whole pack into an immutable snapshot, so every query may be asked
// from any thread without a lock; Refresh swaps in a new snapshot (the old ones stay valid until
// the manager is un-initialised). Outputs are the caller's; a query answers true when it found
// what it was asked for, except Refresh, GetServerLines, GetClientSettings, GetConfigValue and
// TakeServerRecord, whose answers are the filled result.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/respack/client_settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Token text ("{<!3!>}") to value. Lookups take views, so filling a template allocates no keys.
using TokenMap = std::map<std::u16string, std::u16string, std::less<>>;

struct EmoticonRecord {
    std::int32_t id = 0;
    std::u16string tooltip;
    std::uint32_t pictureKey = 0;  // GetImagePath turns it into the picture's full path
};

struct EmoticonCategory {
    std::int32_t id = 0;
    std::u16string name;
    std::vector<std::int32_t> ids;
};

struct ActEmoticonRecord {
    std::int32_t id = 0;
    std::u16string text;      // ready-made display text (empty: the two halves)
    std::u16string tooltip1;  // first half of the sentence
    std::u16string tooltip2;  // second half
    std::uint32_t pictureKey = 0;
};

struct LevelInfoRecord {
    std::u16string picture;  // file URL, for chat HTML
    std::u16string title;
    std::vector<std::int32_t> list;
    std::uint32_t sortOrder = 0;
};

// The fixed block in the middle of a hint record.
struct ChatLineValues {
    std::uint32_t values[6];  // gifts: 0 price, 1 kind, 5 the cheque's minimum amount
    std::uint8_t flags[2];
    std::uint8_t reserved[2];
    std::uint32_t extra[2];
};
static_assert(sizeof(ChatLineValues) == 36);

// The hint record of a gift (the gift description that the room windows call GiftInfoRecord).
struct ChatLineRecord {
    std::uint32_t value = 0;  // the gift id
    std::u16string text1;     // unit
    std::u16string text2;     // name
    ChatLineValues block{};
    std::u16string texts[4];  // 0 the picture (file URL), 1 a description
};
using GiftInfoRecord = ChatLineRecord;

// A record the server hands over for the manager to keep: one word and three 200-byte blocks.
struct ServerRecord {
    std::uint32_t word;
    std::uint8_t blocks[3][200];
};
static_assert(sizeof(ServerRecord) == 604);

class IResourceMrg {
public:
    virtual ~IResourceMrg() = default;

    // Reads the pack again and swaps the new snapshot in (after TakeServerRecord).
    virtual bool Refresh(int reason) = 0;
    virtual bool GetServerLines(ServerLineTable& out) = 0;
    // Fills every field the pack names, field by field, cut to the field's width; the client's
    // own fields and preferences keep their values.
    virtual bool GetClientSettings(ClientSettings& out) = 0;
    virtual bool GetHintTemplate(ChatLineRecord& out, int id) = 0;
    // The chat template of that id and kind with its tokens replaced (see FillTokens).
    virtual bool GetChatTemplate(std::u16string& out, int id, const TokenMap& tokens, int kind) = 0;
    virtual bool GetNumberById(int id, int& out) = 0;  // a gift's unit price
    virtual bool GetTextById(int id, std::u16string& out) = 0;
    virtual bool GetGiftKind(int& out, int giftId) = 0;  // 1 .. 6
    // By id, which is also the "@@" number of the emoticon code.
    virtual bool GetEmoticon(EmoticonRecord& out, int code) = 0;
    virtual bool GetCategoryEmoticons(EmoticonCategory& out, int category) = 0;
    virtual bool GetDefaultEmoticons(std::vector<std::int32_t>& out) = 0;  // every emoticon id
    virtual bool GetEmoticonCategories(std::vector<std::int32_t>& out) = 0;
    virtual bool GetActEmoticon(ActEmoticonRecord& out, int id) = 0;
    // Answers an empty list: the picker takes its entries from its own catalogue file.
    virtual bool GetActEmoticons(std::vector<std::int32_t>& out) = 0;
    virtual bool GetLevelInfo(LevelInfoRecord& out, int level) = 0;
    // Rights: an unknown level answers false; a known level without a row for the right answers
    // true with 0; a row answers its value, when its target rule allows ("any", or "lower": only
    // over a target level of lower sort order, a target of 0 counting as lower), else 0.
    virtual bool HasRight(int& out, int level, int targetLevel, int right) = 0;
    // The entry line of the level with its tokens replaced, then every "{<!1!>}" left in it by
    // the level's picture (file URL). The text "0" means: use the built-in line.
    virtual bool GetEnterTemplate(std::u16string& out, int level, const TokenMap& tokens, int kind) = 0;
    virtual bool GetLevelIcon(std::u16string& out, int level) = 0;
    virtual bool GetLevelIcon2(std::u16string& out, int level) = 0;
    virtual bool GetLevels(std::vector<std::int32_t>& out) = 0;  // ascending
    virtual bool GetLevelName(std::u16string& out, int level) = 0;
    virtual bool GetLevelByTitle(int& out, const std::u16string& title) = 0;
    virtual bool GetLevelFlag(int& out, int level) = 0;   // 1: a managed level, listed
    virtual bool GetLevelLimit(int& out, int level) = 0;  // members of the level a room may have
    // 0: the siege bar text, 1: the siege broadcast line.
    virtual bool GetRoomLineTemplate(std::u16string& out, const TokenMap& tokens, int which) = 0;
    virtual bool GetImagePath(std::u16string& out, std::uint32_t pictureKey) = 0;
    // 0 to 5: a fireworks show's file; 6: the folder put before "dice.swf" in dice lines.
    virtual bool GetFlashPath(std::u16string& out, int index) = 0;
    virtual bool GetRoomNotice(std::u16string& out, int which) = 0;
    // Empty when the key is absent.
    virtual std::u16string GetConfigValue(std::u16string_view key) = 0;
    virtual void TakeServerRecord(const ServerRecord& record) = 0;
    // The sound file of a room notice (1: the coin notice).
    virtual bool GetSoundPath(std::u16string& out, int id) = 0;
};

// The one pointer the client keeps. Written by whoever initialises (the update-check worker),
// read by every thread; Res_UnInitializeResMrg clears it before the manager goes.
extern std::atomic<IResourceMrg*> g_pResourceMrg;

// The pack is the file named like the last part of `configFile`, inside `resourceFolder`
// (program paths go through ResolvePath). False when it cannot be read whole (a missing file or
// folder, not a pack, a wrong schema number, a missing table, a bad cell).
// Which thread calls: any; the entries are serialised among themselves.
bool Res_InitializeConfigfile(const char16_t* configFile, const char16_t* resourceFolder);
// The same, after login: also keeps the acceptance text and the network line.
bool Res_InitializeResMrg(const char16_t* moduleFolder, const char16_t* configFile, const char16_t* resourceFolder,
                          const char16_t* acceptText, int networkLine);
// The manager of the last successful initialisation, null when there is none.
IResourceMrg* Res_GetResMrgInstance();
void Res_SetNotifyWindow(HWND window);
HWND Res_GetNotifyWindow();
// Clears g_pResourceMrg, then releases the manager.
void Res_UnInitializeResMrg();

// What the last failed initialisation found wrong (a line for logs and tests).
std::string Res_LastError();
