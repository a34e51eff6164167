// The received records of the chat window's tables: a room of members of the test pack's levels
// and one row per record, with the line and pane ShowChatMessage gives it (or none). The pure
// table (chat_lines_test) compares the line itself; the window table (chat_window_test) finds it
// in the pane's page.
#pragma once

#include "platform/respack/token_fill.h"
#include "session/room_object.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace chattest {

// The room's members: id, nickname, level, user level, further level word; and who is blocked.
struct Member {
    std::int32_t id;
    const char16_t* nickname;
    // Members 1008 and 1009 differ, apart from the name, only in aux1. With 8 the expected line
    // falls back to the picture of user level 2; with 0 it has no picture at all.
    std::int32_t level, userLevel, aux1;
};
// Most members serve one special case: 1005 has markup in the nickname to show escaping, 1007 a
// level whose picture has no title, and 1010 level 0, whose lines are dropped. A change to a level
// or name here changes the expected lines in Rows.
inline const Member kMembers[] = {
    {1002, u"Bob", 2, 0, 0},    {1005, u"<b>Eve</b>", 3, 0, 0}, {1007, u"无题者", 7, 0, 0},
    {1008, u"无图者", 8, 2, 8}, {1009, u"无图二", 8, 2, 0},     {1010, u"Zero", 0, 0, 0},
    {1011, u"游客", 1, 0, 0},   {1012, u"Blocked", 2, 0, 0},    {1013, u"Mgr", 4, 0, 0},
};
// Has the same levels as Bob, so the block alone explains why his public line is dropped while
// Bob's is shown.
constexpr std::int32_t kBlockedMember = 1012;

// Adds the members to a room (the own member 1001 is the caller's) and blocks one.
inline bool AddMembers(CClientRoomObject& room)
{
    // The fields are filled in before the user goes into the room. The first AddUser that returns
    // non-zero ends the loop with false, and the members added up to then stay in the room.
    for (const Member& m : kMembers) {
        auto* user = new CUserObject(m.id);
        user->nickname = m.nickname;
        user->level = m.level;
        user->userlevel = m.userLevel;
        user->auxlevel1 = m.aux1;
        if (room.AddUser(0, CRefPtr<CUserObject>(user)) != 0) return false;
    }
    room.SetUserChatBlocked(kBlockedMember, 1);
    return true;
}

// One record as received, the two blocking switches in force, and the result. A row with pane 0
// has an empty expected line.
struct Row {
    const char* name;
    // The rows use kind 1 for public lines, 2 for private ones, 3 for the owner's post and 6 for
    // dice. Receiver 0 is everyone and sender 0 the server. The ids are unsigned, so a negative
    // receiver is written as 0xFFFFFFF0, which is -16 in 32 bits.
    std::uint32_t kind, sender, receiver;
    const char* text;
    // The switches of the receiving side: dice true drops dice lines, guests true drops lines from
    // or to low-level members.
    bool dice, guests;
    int pane;              // 0: no line
    const char* expected;  // with %P2 .. %P9 for the level pictures' file URLs, %F for the dice folder
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row.
// Without it a failing row would be shown as raw bytes instead of its name.
inline void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// The coloured link is expected when Bob speaks to everyone or throws dice; kBobPlain, without the
// style, when he speaks to one receiver.
inline const char* const kBob =
    "<a style='color:#0066CC' href=ormaid://1002 oncontextmenu=getMousePoint('1002')>Bob</a>";
inline const char* const kBobPlain = "<a href=ormaid://1002 oncontextmenu=getMousePoint('1002')>Bob</a>";
// The two spaces before alt belong to the expected text, which is compared exactly.
inline const char* const kBadge2 = "<img src=\"%P2\"  alt=\"\" title=\"注册会员\" />";

inline std::string Cat(std::initializer_list<const char*> parts)
{
    std::string s;
    for (const char* p : parts) s += p;
    return s;
}

// Row holds bare pointers into these strings, so they are static: they are built on the first call
// and stay valid after the returned vector is copied or gone. As plain locals they would leave the
// pointers dangling.
inline std::vector<Row> Rows()
{
    static const std::string toAll = Cat({kBadge2, kBob, " 对 <font color=#0066CC>[大家]</font> 说:hi"});
    // A receiver who is not in the room appears by number and without a link.
    static const std::string toAbsent = Cat({kBadge2, kBobPlain, " 对 9999说:hi"});
    static const std::string toMe = Cat({kBadge2, kBobPlain, " 对 <font color=red>你</font> 说:hi"});
    static const std::string whisperToMe = Cat({kBadge2, kBobPlain, " 对 <font color=red>你</font> 悄悄的说:hi"});
    // Eve's badge stands inside her link, unlike Bob's, which stands before it, and her nickname
    // arrives escaped.
    static const std::string toEve = Cat({kBadge2, kBobPlain,
                                          " 对 <a href=ormaid://1005 oncontextmenu=getMousePoint('1005')><img "
                                          "src=\"%P3\" border=0></img>&lt;b&gt;Eve&lt;/b&gt;</a>说:hi"});
    static const std::string eveToAll =
        "<a style='color:#0066CC' href=ormaid://1005 oncontextmenu=getMousePoint('1005')><img src=\"%P3\" "
        "border=0></img>&lt;b&gt;Eve&lt;/b&gt;</a> 对 <font color=#0066CC>[大家]</font> 说:hi";
    // Level 7 is drawn with level 3's picture, and the title attribute is left out altogether
    // rather than written empty.
    static const std::string untitled =
        "<img src=\"%P3\"  alt=\"\" /><a style='color:#0066CC' href=ormaid://1007 "
        "oncontextmenu=getMousePoint('1007')>无题者</a> 对 <font color=#0066CC>[大家]</font> 说:hi";
    static const std::string fallback =
        "<img src=\"%P2\"  alt=\"\" title=\"徽章\" /><a style='color:#0066CC' href=ormaid://1008 "
        "oncontextmenu=getMousePoint('1008')>无图者</a> 对 <font color=#0066CC>[大家]</font> 说:hi";
    static const std::string noPicture =
        "<a style='color:#0066CC' href=ormaid://1009 oncontextmenu=getMousePoint('1009')>无图二</a> 对 "
        "<font color=#0066CC>[大家]</font> 说:hi";
    // The folder goes directly in front of dice.swf, so the text put in for %F must end with its
    // own separator. The query with the two values passes unchanged.
    static const std::string dice = Cat({"<font color=green>【系统】</font><span>", kBob,
                                         " 掷色子啦！<embed src=\"%Fdice.swf?value1=3&value2=5\"></embed></span><br>"});
    static const std::string ownerPost = "<font color=green>【房间广播】</font><font color=red>大家好</font>";
    // The same prefix that makes a broadcast in a kind 3 record stays visible as plain text when a
    // member sends it in kind 1. typedSys does the same for the system prefix.
    static const std::string typedOwner =
        Cat({kBadge2, kBob, " 对 <font color=#0066CC>[大家]</font> 说://owner:假广播"});
    static const std::string sysLine = "<font color=green>【系统】</font><span>维护通知</span><br>";
    static const std::string typedSys = Cat({kBadge2, kBob, " 对 <font color=#0066CC>[大家]</font> 说://sys:假通知"});
    // Both spellings of the note, with raw and with escaped angle brackets, lead to this one line:
    // the braced part is cut out and only the words after it are shown.
    static const std::string blacklisted = "<font color=green>【系统】</font><span>你被拉黑</span><br>";
    static const std::string manager =
        "<a style='color:#0066CC' href=ormaid://1013 oncontextmenu=getMousePoint('1013')><img src=\"%P4\" "
        "border=0></img>Mgr</a> 对 <font color=#0066CC>[大家]</font> 说:hi";
    // Many rows differ from a neighbour in one input, which shows what decides the result. With
    // guests blocked, for example, Mgr of level 4 still reaches everyone, but his line to 1011 of
    // level 1 is dropped, and so is Bob's line of level 2 to the own member.
    return {
        {"public_to_everyone", 1, 1002, 0, "hi", false, false, 1, toAll.c_str()},
        {"to_a_member_not_in_the_room", 1, 1002, 9999, "hi", false, false, 1, toAbsent.c_str()},
        {"to_a_negative_receiver", 1, 1002, 0xFFFFFFF0u, "hi", false, false, 0, ""},
        {"public_line_to_me", 1, 1002, 1001, "hi", false, false, 2, toMe.c_str()},
        {"whisper_to_me", 2, 1002, 1001, "hi", false, false, 2, whisperToMe.c_str()},
        {"to_another_member_with_the_badge_in_his_name", 1, 1002, 1005, "hi", false, false, 1, toEve.c_str()},
        {"private_not_to_me", 2, 1002, 1005, "hi", false, false, 0, ""},
        {"private_to_someone_absent", 2, 1002, 9999, "hi", false, false, 0, ""},
        {"my_own_echo", 1, 1001, 0, "hi", false, false, 0, ""},
        {"my_own_private_echo", 2, 1001, 1002, "hi", false, false, 0, ""},
        {"sender_not_in_the_room", 1, 4444, 0, "hi", false, false, 0, ""},
        {"sender_blocked", 1, 1012, 0, "hi", false, false, 0, ""},
        {"sender_of_level_0", 1, 1010, 0, "hi", false, false, 0, ""},
        {"right_64_puts_the_badge_in_the_name", 1, 1005, 0, "hi", false, false, 1, eveToAll.c_str()},
        {"level_picture_without_title", 1, 1007, 0, "hi", false, false, 1, untitled.c_str()},
        {"no_picture_falls_back_to_the_user_level", 1, 1008, 0, "hi", false, false, 1, fallback.c_str()},
        {"no_picture_and_no_fallback", 1, 1009, 0, "hi", false, false, 1, noPicture.c_str()},
        {"dice", 6, 1002, 0, " 掷色子啦！<embed src=\"dice.swf?value1=3&value2=5\"></embed>", false, false, 1,
         dice.c_str()},
        {"dice_blocked", 6, 1002, 0, "<embed src=\"dice.swf\"></embed>", true, false, 0, ""},
        {"dice_to_a_member", 6, 1002, 1001, "<embed src=\"dice.swf\"></embed>", false, false, 0, ""},
        {"dice_without_the_animation", 6, 1002, 0, "<embed src=\"x.swf\"></embed>", false, false, 0, ""},
        {"owner_post_from_the_server", 3, 1001, 0, "//owner:大家好", false, false, 2, ownerPost.c_str()},
        {"owner_words_typed_by_a_member", 1, 1002, 0, "//owner:假广播", false, false, 1, typedOwner.c_str()},
        {"system_line_from_the_server", 1, 0, 0, "//sys:维护通知", false, false, 1, sysLine.c_str()},
        {"system_words_typed_by_a_member", 1, 1002, 0, "//sys:假通知", false, false, 1, typedSys.c_str()},
        {"blacklist_note", 1, 0, 0, "//sys:<{blacklist nuserid=1001;runnerid=77;}>你被拉黑", false, false, 1,
         blacklisted.c_str()},
        {"blacklist_note_escaped", 1, 0, 0, "//sys:&lt;{blacklist nuserid=1001;runnerid=78;}&gt;你被拉黑", false, false,
         1, blacklisted.c_str()},
        {"guest_sender_blocked", 1, 1011, 0, "hi", false, true, 0, ""},
        {"guests_blocked_a_member_without_right_66", 1, 1002, 1001, "hi", false, true, 0, ""},
        {"guests_blocked_a_manager_passes", 1, 1013, 0, "hi", false, true, 1, manager.c_str()},
        {"guests_blocked_a_manager_to_a_guest", 1, 1013, 1011, "hi", false, true, 0, ""},
    };
}

// The expected line with the level pictures (%P2 .. %P9, file URLs of the program folder's
// level pictures) and the dice folder (%F) filled in.
inline std::string Fill(std::string text, const std::function<std::string(int)>& pic, const std::string& folder)
{
    // The levels have one digit, so no key is the beginning of another, as %P1 would be of %P10.
    for (int level = 2; level <= 9; ++level) {
        const std::string key = "%P" + std::to_string(level);
        // The search starts again from the front after each replacement, so pic must return text
        // that does not contain the key, or the loop would not end. pic is called only for levels
        // that occur in the text.
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, key.size(), pic(level));
    }
    for (auto at = text.find("%F"); at != std::string::npos; at = text.find("%F")) text.replace(at, 2, folder);
    return text;
}

}  // namespace chattest
