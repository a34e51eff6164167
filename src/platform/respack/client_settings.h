// The layouts that the resource manager and the client share: the settings block
// `ClientSettings` (27,704 bytes, filled field by field) and the server-line table.
//
// The block's fields are UTF-16 texts (zero-terminated, width in characters), bytes and 16-, 32-
// and 64-bit numbers at fixed offsets. The text read when the main frame is created (the
// banned-word list) is a string object, kept beside the block rather than in it, so that the
// block can be cleared and copied as plain bytes.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The chat font record at the start of the block (a rich edit character format).
struct RoomFontRecord {
    UINT size;
    DWORD mask;
    DWORD effects;
    LONG height;  // twips
    LONG offset;
    COLORREF color;
    BYTE charSet;
    BYTE pitchAndFamily;
    char16_t faceName[32];
};
static_assert(sizeof(RoomFontRecord) == 92);
static_assert(offsetof(RoomFontRecord, charSet) == 24);
static_assert(offsetof(RoomFontRecord, faceName) == 26);

struct ClientSettingsBlock {
    RoomFontRecord roomFont;
    char16_t loginAddresses[256];  // "a.b.c.d;" for each login server
    WORD loginPort;
    WORD maintenanceFlag;  // non-zero: the login is refused locally
    DWORD loginLogoFlag;
    DWORD levelNoticePeriod;  // minutes
    DWORD levelNoticeTotal;   // minutes
    DWORD userType;
    LONG coinTotals[4];  // spent coins, gift coins and their two flags
    BYTE unused640[98];
    char16_t navigationPage[128];
    char16_t gamePage[256];
    char16_t registerUrl[260];
    char16_t loginLogoImageUrl[256];
    char16_t lobbyPage[256];
    char16_t loginLogoPageUrl[256];
    char16_t lobbyHomePage[256];
    char16_t lobbyPage1[256];
    char16_t lobbyPage2[256];
    char16_t updaterMd5[128];  // expected MD5 of the updater, hexadecimal
    char16_t rechargePage[256];
    char16_t lobbyUserInfoPage[256];
    char16_t lobbyChatNoticePage[256];
    char16_t userInfoPage[256];
    char16_t lobbyPage3[256];
    char16_t lobbyPage4[256];
    char16_t roomPage8426[256];
    char16_t roomPage8938[256];
    char16_t iconExplanationPage[256];
    char16_t getLoginIdUrl[256];
    char16_t userCardPage[256];
    char16_t getPassUrl[256];
    char16_t roomEventPage[256];
    char16_t failurePage[256];  // offered with connection and entry failures
    char16_t roomPage12522[256];
    char16_t userListPage[256];
    BYTE unused13546[2];
    DWORD snapshotMinutes;
    char16_t imageServerHost[256];
    WORD imageServerPort;
    char16_t entryRefusedPage[256];
    char16_t roomPage14578[256];
    char16_t userListPage2[256];
    char16_t chatNoticePage[256];
    char16_t roomPage16114[256];
    char16_t roomPage16626[256];
    char16_t lobbyRoomListPage[128];
    char16_t roomManagementPage[128];
    BYTE preference17650;  // 1 by default
    BYTE pref17651;
    BYTE ownAudioSending;  // the own encoded audio is sent only while not 0
    BYTE blockPublicChat;
    BYTE blockPrivateChat;
    BYTE blockBroadcasts;
    BYTE blockOwnerPosts;
    BYTE showEnterLeaveLines;  // 1 by default
    BYTE pref17658;
    BYTE dropIncomingVideo;
    BYTE muteIncomingAudio;
    BYTE pref17661;
    BYTE pref17662;
    BYTE unused17663;
    DWORD giftPreference;  // 1 by default
    BYTE unused17668[4];
    LONG roomCounters[4];
    BYTE unused17688[16];
    ULONGLONG gameRuleTimes[2];
    char16_t roomInfoPage[256];
    char16_t roomPropertyPage[256];
    char16_t rechargePage1[256];
    char16_t rechargePage2[256];
    char16_t rightsPage[256];
    char16_t shopPage[256];
    char16_t propsPage[256];
    char16_t secondUserPage[256];
    BYTE unused21816[1704];
    BYTE stringObjectPlace[560];  // where the banned-word text's object stood; see ClientSettings
    DWORD clientSpId;
    BYTE unused24084[640];
    DWORD loginRequestKind;
    char16_t appExe[64];
    char16_t appName[64];
    char16_t currencyName[12];
    char16_t updateConfigUrl[256];
    BYTE unused25520[128];
    char16_t customServiceUrl[256];
    DWORD blockMoodBars;
    char16_t doubleLineUrl[256];
    BYTE unused26676[1028];
};

static_assert(sizeof(ClientSettingsBlock) == 27704);
static_assert(offsetof(ClientSettingsBlock, roomFont) == 0);
static_assert(offsetof(ClientSettingsBlock, loginAddresses) == 92);
static_assert(offsetof(ClientSettingsBlock, loginPort) == 604);
static_assert(offsetof(ClientSettingsBlock, navigationPage) == 738);
static_assert(offsetof(ClientSettingsBlock, gamePage) == 994);
static_assert(offsetof(ClientSettingsBlock, registerUrl) == 1506);
static_assert(offsetof(ClientSettingsBlock, lobbyPage) == 2538);
static_assert(offsetof(ClientSettingsBlock, rechargePage) == 5354);
static_assert(offsetof(ClientSettingsBlock, lobbyUserInfoPage) == 5866);
static_assert(offsetof(ClientSettingsBlock, lobbyChatNoticePage) == 6378);
static_assert(offsetof(ClientSettingsBlock, userInfoPage) == 6890);
static_assert(offsetof(ClientSettingsBlock, roomPage8426) == 8426);
static_assert(offsetof(ClientSettingsBlock, roomPage8938) == 8938);
static_assert(offsetof(ClientSettingsBlock, getLoginIdUrl) == 9962);
static_assert(offsetof(ClientSettingsBlock, getPassUrl) == 10986);
static_assert(offsetof(ClientSettingsBlock, roomEventPage) == 11498);
static_assert(offsetof(ClientSettingsBlock, failurePage) == 12010);
static_assert(offsetof(ClientSettingsBlock, roomPage12522) == 12522);
static_assert(offsetof(ClientSettingsBlock, userListPage) == 13034);
static_assert(offsetof(ClientSettingsBlock, snapshotMinutes) == 13548);
static_assert(offsetof(ClientSettingsBlock, imageServerHost) == 13552);
static_assert(offsetof(ClientSettingsBlock, imageServerPort) == 14064);
static_assert(offsetof(ClientSettingsBlock, entryRefusedPage) == 14066);
static_assert(offsetof(ClientSettingsBlock, roomPage14578) == 14578);
static_assert(offsetof(ClientSettingsBlock, userListPage2) == 15090);
static_assert(offsetof(ClientSettingsBlock, chatNoticePage) == 15602);
static_assert(offsetof(ClientSettingsBlock, roomPage16114) == 16114);
static_assert(offsetof(ClientSettingsBlock, roomPage16626) == 16626);
static_assert(offsetof(ClientSettingsBlock, lobbyRoomListPage) == 17138);
static_assert(offsetof(ClientSettingsBlock, roomManagementPage) == 17394);
static_assert(offsetof(ClientSettingsBlock, preference17650) == 17650);
static_assert(offsetof(ClientSettingsBlock, ownAudioSending) == 17652);
static_assert(offsetof(ClientSettingsBlock, blockPublicChat) == 17653);
static_assert(offsetof(ClientSettingsBlock, blockPrivateChat) == 17654);
static_assert(offsetof(ClientSettingsBlock, blockBroadcasts) == 17655);
static_assert(offsetof(ClientSettingsBlock, blockOwnerPosts) == 17656);
static_assert(offsetof(ClientSettingsBlock, showEnterLeaveLines) == 17657);
static_assert(offsetof(ClientSettingsBlock, dropIncomingVideo) == 17659);
static_assert(offsetof(ClientSettingsBlock, muteIncomingAudio) == 17660);
static_assert(offsetof(ClientSettingsBlock, pref17662) == 17662);
static_assert(offsetof(ClientSettingsBlock, giftPreference) == 17664);
static_assert(offsetof(ClientSettingsBlock, roomCounters) == 17672);
static_assert(offsetof(ClientSettingsBlock, gameRuleTimes) == 17704);
static_assert(offsetof(ClientSettingsBlock, stringObjectPlace) == 23520);
static_assert(offsetof(ClientSettingsBlock, clientSpId) == 24080);
static_assert(offsetof(ClientSettingsBlock, loginRequestKind) == 24724);
static_assert(offsetof(ClientSettingsBlock, appExe) == 24728);
static_assert(offsetof(ClientSettingsBlock, appName) == 24856);
static_assert(offsetof(ClientSettingsBlock, currencyName) == 24984);
static_assert(offsetof(ClientSettingsBlock, updateConfigUrl) == 25008);
static_assert(offsetof(ClientSettingsBlock, customServiceUrl) == 25648);
static_assert(offsetof(ClientSettingsBlock, blockMoodBars) == 26160);
static_assert(offsetof(ClientSettingsBlock, doubleLineUrl) == 26164);

struct ClientSettings : ClientSettingsBlock {
    ClientSettings() : ClientSettingsBlock{} { }
    // Zeroes the block and empties the text beside it.
    void Clear()
    {
        static_cast<ClientSettingsBlock&>(*this) = ClientSettingsBlock{};
        bannedWords.clear();
    }
    ClientSettingsBlock& Block() { return *this; }
    const ClientSettingsBlock& Block() const { return *this; }

    // The lobby's five web addresses. The block names four lobby fields (2538, 5866, 6378 and
    // 17138) beside the navigation page (738) and the game page (994); the room list is the
    // lobby's home page and the others follow in the order of their offsets. A fifth field is
    // not named by the layout: the fourth address is the pack's own lobbyPage4.
    //   home    17138  the room list's first page and lobby command 1002
    //   first    2538  command 1003 (with the member's credentials)
    //   second   5866  command 1004 (with the member's credentials)
    //   third    6378  command 1005 (as it stands)
    //   fourth   7914  command 1006 (as it stands)
    const char16_t* LobbyHomeAddress() const { return lobbyRoomListPage; }
    const char16_t* LobbyFirstAddress() const { return lobbyPage; }
    const char16_t* LobbySecondAddress() const { return lobbyUserInfoPage; }
    const char16_t* LobbyThirdAddress() const { return lobbyChatNoticePage; }
    const char16_t* LobbyFourthAddress() const { return lobbyPage4; }

    std::u16string bannedWords;  // the text read when the main frame is created
};

// ---------------------------------------------------------------------------------------------
// The field table: every field of the block by name, as the pack names them. `fromPack` marks
// the fields that GetClientSettings fills; the others belong to the client (font, preferences,
// counters) or to LoadConfigDb.

enum class SettingKind : std::uint8_t { Text, U8, U16, U32, I32, U64, Bytes };

struct SettingField {
    const char* name;
    std::size_t offset;
    std::size_t size;  // bytes; a text holds size / 2 characters, its terminator included
    SettingKind kind;
    bool fromPack;
};

#define ORMA_SETTING(name, member, kind, pack)                                                                         \
    SettingField { name, offsetof(ClientSettingsBlock, member), sizeof(ClientSettingsBlock::member), kind, pack }

inline constexpr SettingField kSettingFields[] = {
    ORMA_SETTING("room_font", roomFont, SettingKind::Bytes, false),
    ORMA_SETTING("login_addresses", loginAddresses, SettingKind::Text, true),
    ORMA_SETTING("login_port", loginPort, SettingKind::U16, true),
    ORMA_SETTING("maintenance_flag", maintenanceFlag, SettingKind::U16, true),
    ORMA_SETTING("login_logo_flag", loginLogoFlag, SettingKind::U32, true),
    ORMA_SETTING("level_notice_period", levelNoticePeriod, SettingKind::U32, true),
    ORMA_SETTING("level_notice_total", levelNoticeTotal, SettingKind::U32, true),
    ORMA_SETTING("user_type", userType, SettingKind::U32, true),
    ORMA_SETTING("coin_totals", coinTotals, SettingKind::Bytes, false),
    ORMA_SETTING("navigation_page", navigationPage, SettingKind::Text, true),
    ORMA_SETTING("game_page", gamePage, SettingKind::Text, true),
    ORMA_SETTING("REGISTER", registerUrl, SettingKind::Text, false),
    ORMA_SETTING("login_logo_image_url", loginLogoImageUrl, SettingKind::Text, true),
    ORMA_SETTING("lobby_page", lobbyPage, SettingKind::Text, true),
    ORMA_SETTING("login_logo_page_url", loginLogoPageUrl, SettingKind::Text, true),
    ORMA_SETTING("lobby_home_page", lobbyHomePage, SettingKind::Text, true),
    ORMA_SETTING("lobby_page_1", lobbyPage1, SettingKind::Text, true),
    ORMA_SETTING("lobby_page_2", lobbyPage2, SettingKind::Text, true),
    ORMA_SETTING("updater_md5", updaterMd5, SettingKind::Text, true),
    ORMA_SETTING("recharge_page", rechargePage, SettingKind::Text, true),
    ORMA_SETTING("lobby_user_info_page", lobbyUserInfoPage, SettingKind::Text, true),
    ORMA_SETTING("lobby_chat_notice_page", lobbyChatNoticePage, SettingKind::Text, true),
    ORMA_SETTING("user_info_page", userInfoPage, SettingKind::Text, true),
    ORMA_SETTING("lobby_page_3", lobbyPage3, SettingKind::Text, true),
    ORMA_SETTING("lobby_page_4", lobbyPage4, SettingKind::Text, true),
    ORMA_SETTING("room_page_8426", roomPage8426, SettingKind::Text, true),
    ORMA_SETTING("room_page_8938", roomPage8938, SettingKind::Text, true),
    ORMA_SETTING("icon_explanation_page", iconExplanationPage, SettingKind::Text, true),
    ORMA_SETTING("GET_LOGIN_ID", getLoginIdUrl, SettingKind::Text, false),
    ORMA_SETTING("user_card_page", userCardPage, SettingKind::Text, true),
    ORMA_SETTING("GETPASS_URL", getPassUrl, SettingKind::Text, false),
    ORMA_SETTING("room_event_page", roomEventPage, SettingKind::Text, true),
    ORMA_SETTING("failure_page", failurePage, SettingKind::Text, true),
    ORMA_SETTING("room_page_12522", roomPage12522, SettingKind::Text, true),
    ORMA_SETTING("user_list_page", userListPage, SettingKind::Text, true),
    ORMA_SETTING("snapshot_minutes", snapshotMinutes, SettingKind::U32, true),
    ORMA_SETTING("image_server_host", imageServerHost, SettingKind::Text, true),
    ORMA_SETTING("image_server_port", imageServerPort, SettingKind::U16, true),
    ORMA_SETTING("entry_refused_page", entryRefusedPage, SettingKind::Text, true),
    ORMA_SETTING("room_page_14578", roomPage14578, SettingKind::Text, true),
    ORMA_SETTING("user_list_page_2", userListPage2, SettingKind::Text, true),
    ORMA_SETTING("chat_notice_page", chatNoticePage, SettingKind::Text, true),
    ORMA_SETTING("room_page_16114", roomPage16114, SettingKind::Text, true),
    ORMA_SETTING("room_page_16626", roomPage16626, SettingKind::Text, true),
    ORMA_SETTING("lobby_room_list_page", lobbyRoomListPage, SettingKind::Text, true),
    ORMA_SETTING("room_management_page", roomManagementPage, SettingKind::Text, true),
    ORMA_SETTING("preference_17650", preference17650, SettingKind::U8, false),
    ORMA_SETTING("preference_17651", pref17651, SettingKind::U8, false),
    ORMA_SETTING("own_audio_sending", ownAudioSending, SettingKind::U8, false),
    ORMA_SETTING("block_public_chat", blockPublicChat, SettingKind::U8, false),
    ORMA_SETTING("block_private_chat", blockPrivateChat, SettingKind::U8, false),
    ORMA_SETTING("block_broadcasts", blockBroadcasts, SettingKind::U8, false),
    ORMA_SETTING("block_owner_posts", blockOwnerPosts, SettingKind::U8, false),
    ORMA_SETTING("show_enter_leave_lines", showEnterLeaveLines, SettingKind::U8, false),
    ORMA_SETTING("preference_17658", pref17658, SettingKind::U8, false),
    ORMA_SETTING("drop_incoming_video", dropIncomingVideo, SettingKind::U8, false),
    ORMA_SETTING("mute_incoming_audio", muteIncomingAudio, SettingKind::U8, false),
    ORMA_SETTING("preference_17661", pref17661, SettingKind::U8, false),
    ORMA_SETTING("preference_17662", pref17662, SettingKind::U8, false),
    ORMA_SETTING("gift_preference", giftPreference, SettingKind::U32, false),
    ORMA_SETTING("room_counters", roomCounters, SettingKind::Bytes, false),
    ORMA_SETTING("game_rule_times", gameRuleTimes, SettingKind::Bytes, false),
    ORMA_SETTING("room_info_page", roomInfoPage, SettingKind::Text, true),
    ORMA_SETTING("room_property_page", roomPropertyPage, SettingKind::Text, true),
    ORMA_SETTING("recharge_page_1", rechargePage1, SettingKind::Text, true),
    ORMA_SETTING("recharge_page_2", rechargePage2, SettingKind::Text, true),
    ORMA_SETTING("rights_page", rightsPage, SettingKind::Text, true),
    ORMA_SETTING("shop_page", shopPage, SettingKind::Text, true),
    ORMA_SETTING("props_page", propsPage, SettingKind::Text, true),
    ORMA_SETTING("second_user_page", secondUserPage, SettingKind::Text, true),
    ORMA_SETTING("CLIENTSPID", clientSpId, SettingKind::U32, false),
    ORMA_SETTING("login_request_kind", loginRequestKind, SettingKind::U32, false),
    ORMA_SETTING("SZ_APPLICATION_EXE", appExe, SettingKind::Text, false),
    ORMA_SETTING("SZ_APPLICATION_NAME", appName, SettingKind::Text, false),
    ORMA_SETTING("currency_name", currencyName, SettingKind::Text, true),
    ORMA_SETTING("UPDATE_CONFIG_XML_URL", updateConfigUrl, SettingKind::Text, false),
    ORMA_SETTING("CUSTOMSERVICE_HELP_URL", customServiceUrl, SettingKind::Text, false),
    ORMA_SETTING("block_mood_bars", blockMoodBars, SettingKind::U32, false),
    ORMA_SETTING("DOUBLELINE_INDETIFY_URL", doubleLineUrl, SettingKind::Text, false),
};
#undef ORMA_SETTING

// The pack's name of the banned-word text kept beside the block.
inline constexpr const char* kBannedWordsField = "banned_words";

namespace respack_detail {
constexpr bool FieldsInOrderWithoutOverlap()
{
    std::size_t end = 0;
    for (const SettingField& f : kSettingFields) {
        if (f.offset < end || f.size == 0) return false;
        end = f.offset + f.size;
    }
    return end <= sizeof(ClientSettingsBlock);
}
constexpr bool TextsHaveWholeCharacters()
{
    for (const SettingField& f : kSettingFields) {
        if (f.kind == SettingKind::Text && (f.size % 2 != 0 || f.offset % 2 != 0)) return false;
    }
    return true;
}
}  // namespace respack_detail
static_assert(respack_detail::FieldsInOrderWithoutOverlap(), "settings fields overlap or leave the block");
static_assert(respack_detail::TextsHaveWholeCharacters());

// The field of that name, or null.
const SettingField* FindSettingField(std::string_view name);

// Copies a text into a text field of `width` characters: at most width - 1 characters and the
// terminator, never ending inside a surrogate pair. Returns the number of characters kept.
std::size_t CopyTextField(char16_t* field, std::size_t width, std::u16string_view text);
template <std::size_t N>
std::size_t CopyTextField(char16_t (&field)[N], std::u16string_view text)
{
    return CopyTextField(field, N, text);
}
// The text of a text field: up to its terminator, never past its width.
template <std::size_t N>
std::u16string_view FieldText(const char16_t (&field)[N])
{
    std::size_t n = 0;
    while (n < N && field[n] != u'\0') ++n;
    return std::u16string_view(field, n);
}

// ---------------------------------------------------------------------------------------------

struct LoginHostEntry {
    std::u16string host;
    std::uint16_t port = 0;
};

// The three entries (lists of web server base addresses: entry 1 for network line 0, entry 2 for
// line 1) and the two login host lists by their order number (line 0 "电信", line 1 "联通").
struct ServerLineTable {
    std::vector<std::u16string> entries[3];
    std::map<int, LoginHostEntry> loginHosts[2];

    void Clear()
    {
        for (auto& e : entries) e.clear();
        for (auto& m : loginHosts) m.clear();
    }
};
