/*
 * Builds the HTML lines of the chat panes from received records, the member's own texts and fixed
 * notices. ComposeReceived is the whole path of a record: RenderReceived decides whether it is
 * shown, as which kind and in which pane, and PrepareLine then swaps emoticon codes for pictures,
 * wraps system lines, applies guest blocking and adds level pictures. The two steps communicate
 * through the markup: PrepareLine finds the people of a line by parsing the user links in it, so
 * link format and parser must change together. Pictures, titles and templates come from the shared
 * resource manager, users from the scene's room, and nothing is kept between calls.
 */
#include "chat/chat_lines.h"

#include "app/config_values.h"
#include "chat/chat_markup.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_object.h"

#include <ctime>

namespace chatlines {

namespace {

std::u16string Num(std::int64_t n)
{
    // std::to_string yields only ASCII digits and a minus sign, so widening byte by byte is a
    // complete conversion.
    const std::string s = std::to_string(n);
    return std::u16string(s.begin(), s.end());
}

std::u16string Escaped(std::u16string_view text) { return EscapeHtmlSpecialCharsCopy(text); }

bool StartsWith(const std::u16string& text, std::u16string_view prefix)
{
    // compare clamps the length to the text, so a text shorter than the prefix is simply unequal.
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The level's picture (a file URL) and title; false when the pack has no picture for it.
bool LevelPicture(std::int32_t level, std::u16string& picture, std::u16string* title)
{
    // The pointer is loaded once into a local, so the null test and the call concern the same
    // object.
    IResourceMrg* mgr = g_pResourceMrg.load();
    LevelInfoRecord info;
    if (!mgr || !mgr->GetLevelInfo(info, level)) return false;
    // The title is stored before the picture is tested, so a level with a title but no picture
    // returns false and still hands its title over; LevelBadge makes use of that.
    if (title) *title = info.title;
    picture = info.picture;
    return !picture.empty();
}

// The badge put before a member's line: the picture of the sender's level, or of its user level
// when the level has none and equals the further level word; with the level's title.
std::u16string LevelBadge(const CUserObject& sender)
{
    std::u16string picture, title;
    bool found = LevelPicture(sender.level, picture, &title);
    // Null is passed for the title here, so a borrowed user-level picture still carries the title
    // found for the sender's own level.
    if (!found && sender.level == sender.auxlevel1) found = LevelPicture(sender.userlevel, picture, nullptr);
    if (!found) return {};
    if (title.empty()) return u"<img src=\"" + Escaped(picture) + u"\"  alt=\"\" />";
    return u"<img src=\"" + Escaped(picture) + u"\"  alt=\"\" title=\"" + Escaped(title) + u"\" />";
}

constexpr std::u16string_view kOwnerMark = u"//owner:";
constexpr std::u16string_view kSysMark = u"//sys:";

// Cuts the blacklist note out of a system text: "<{blacklist " items "}>", or its escaped form
// "&lt;{blacklist " items "}&gt;". Items are "key=value;" (at most five, each ended by ';').
// Returns the runner id when the note names `ownId`.
std::optional<std::int32_t> TakeBlacklistNote(std::u16string& text, std::int32_t ownId)
{
    struct Form {
        std::u16string_view open, close;
    };
    // The plain form is tried first, then the escaped one. The first form with both ends present
    // is cut out and decides the result, even when it names somebody else, so at most one note is
    // removed per call.
    for (const Form form : {Form{u"<{blacklist ", u"}>"}, Form{u"&lt;{blacklist ", u"}&gt;"}}) {
        const auto start = text.find(form.open);
        if (start == std::u16string::npos) continue;
        const auto inner = start + form.open.size();
        const auto end = text.find(form.close, inner);
        if (end == std::u16string::npos) continue;
        const std::u16string items = text.substr(inner, end - inner);
        text.erase(start, end + form.close.size() - start);
        std::int32_t user = 0, runner = 0;
        bool haveUser = false, haveRunner = false;
        std::size_t at = 0;
        // With ownId 7, "nuserid=7;runnerid=9;" gives two items and the result 9. An item without
        // '=' is skipped but uses up one of the five rounds, and a last item without its ';' is
        // not read.
        for (int n = 0; n < 5; ++n) {
            const auto semi = items.find(u';', at);
            if (semi == std::u16string::npos) break;
            const std::u16string item = items.substr(at, semi - at);
            at = semi + 1;
            const auto eq = item.find(u'=');
            if (eq == std::u16string::npos) continue;
            const std::u16string key = item.substr(0, eq);
            const std::u16string value = item.substr(eq + 1);
            if (key == u"nuserid") {
                user = _wtoi(value.c_str());
                haveUser = true;
            } else if (key == u"runnerid") {
                runner = _wtoi(value.c_str());
                haveRunner = true;
            }
        }
        if (haveUser && haveRunner && user == ownId) return runner;
        return std::nullopt;
    }
    return std::nullopt;
}

// A user of the room, empty when absent.
CRefPtr<CUserObject> RoomUser(CClientRoomObject* room, std::int32_t id)
{
    // Ids below 1 stand for no member (0 as receiver means everyone), so they give an empty
    // pointer without asking the room.
    if (!room || id < 1) return CRefPtr<CUserObject>();
    return room->GetUser(id);
}

}  // namespace

bool LevelHasRight(std::int32_t level, int right) { return CheckUserRight(level, 0, right, nullptr); }

std::u16string SystemLine(const std::u16string& text)
{
    return u"<font color=green>【系统】</font><span>" + text + u"</span><br>";
}

std::u16string ColouredUserLink(std::int32_t id, const std::u16string& nickname)
{
    // PrepareLine later finds the id between "getMousePoint('" and the next quote, and takes the
    // name to start right after "')>". Anything put between that '>' and the name would shift
    // where the level picture goes.
    return u"<a style='color:#0066CC' href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>" +
           Escaped(nickname) + u"</a>";
}

std::u16string PlainUserLink(std::int32_t id, const std::u16string& nickname)
{
    return u"<a href=ormaid://" + Num(id) + u" oncontextmenu=getMousePoint('" + Num(id) + u"')>" + Escaped(nickname) +
           u"</a>";
}

std::u16string OwnLineToMember(std::int32_t receiverId, const std::u16string& receiverNickname, bool privateLine,
                               const std::u16string& displayHtml)
{
    // The opening up to "对" is what PrepareLine compares against to recognise the member's own
    // line, so the two texts must stay identical, blanks included.
    return u"<font color=red>你</font> 对 " + ColouredUserLink(receiverId, receiverNickname) +
           (privateLine ? u"悄悄的" : u"") + u"说:" + displayHtml;
}

std::u16string OwnLineToEveryone(const std::u16string& displayHtml)
{
    // The blanks around "你" keep this opening from matching PrepareLine's own-line test, so a line
    // to everyone is not treated as an own line there.
    return u"<font color=red> 你 </font>对<font color=#0066CC> [大家] </font>说:" + displayHtml;
}

// The special kinds are tested first and return at once; what remains is chat, which needs a
// sender who is in the room. Each early return hands back `out` with `shown` still false, which
// callers read as "no line".
ReceivedLine RenderReceived(const RoomChatRecord& record, const Scene& scene)
{
    ReceivedLine out;
    if (!scene.room || !scene.own) return out;
    const std::int32_t ownId = scene.own->userid;
    const auto senderId = static_cast<std::int32_t>(record.senderId);
    const auto receiverId = static_cast<std::int32_t>(record.word48);
    const std::u16string& text = record.text;

    // Dice: the roller's link and the animation's line, as a system line in the public pane.
    if (record.kind == 6) {
        // Only a throw by a real member and addressed to everyone (receiver 0) is drawn.
        if (senderId < 1 || receiverId != 0 || scene.diceBlocked) return out;
        IResourceMrg* mgr = g_pResourceMrg.load();
        std::u16string folder;
        const auto swf = text.find(u"dice.swf");
        if (!mgr || !mgr->GetFlashPath(folder, 6) || swf == std::u16string::npos) return out;
        const CRefPtr<CUserObject> sender = RoomUser(scene.room, senderId);
        std::u16string line = sender ? ColouredUserLink(senderId, sender->nickname) : Num(senderId);
        // The folder is inserted directly before the file name: a text holding src="dice.swf"
        // becomes src="FOLDERdice.swf", with everything around it unchanged.
        line += text.substr(0, swf) + Escaped(folder) + text.substr(swf);
        out.shown = true;
        out.html = line;
        out.kind = kSystemLine;
        out.pane = kPublicPane;
        return out;
    }
    // The owner's post arrives as its own kind; the same words typed by a member are chat.
    if (record.kind == 3 && StartsWith(text, kOwnerMark)) {
        out.shown = true;
        out.html =
            u"<font color=green>【房间广播】</font><font color=red>" + text.substr(kOwnerMark.size()) + u"</font>";
        out.kind = kChatLine;
        out.pane = kPrivatePane;
        return out;
    }
    // System lines come from the server (no member sends as id 0 or below).
    if (senderId <= 0 && StartsWith(text, kSysMark)) {
        // The mark is removed and the blacklist note taken out before the rest becomes the line,
        // so neither is visible in the pane.
        std::u16string rest = text.substr(kSysMark.size());
        out.blacklistRunner = TakeBlacklistNote(rest, ownId);
        out.fromServer = true;
        out.shown = true;
        out.html = rest;
        out.kind = kSystemLine;
        out.pane = kPublicPane;
        return out;
    }

    if (senderId != 0 && scene.room->IsUserChatBlocked(senderId)) return out;
    const CRefPtr<CUserObject> sender = RoomUser(scene.room, senderId);
    if (!sender) return out;
    // A whisper is shown only to the member it is addressed to.
    if (record.kind == 2 && receiverId != ownId) return out;
    // The member's own ordinary lines are dropped when they come back. A whisper to oneself has
    // kind 2 and still passes.
    if (record.kind != 2 && senderId == ownId) return out;
    if (sender->level == 0) return out;

    const std::u16string whisper = record.kind == 2 ? u"悄悄的" : u"";
    const CRefPtr<CUserObject> receiver = RoomUser(scene.room, receiverId);
    std::u16string line;
    if (receiverId == 0) {
        line = ColouredUserLink(senderId, sender->nickname) + u" 对 <font color=#0066CC>[大家]</font> 说:" + text;
    } else if (!receiver) {
        // A receiver who is not in the room is shown by number, since there is no nickname; a
        // negative id has no such reading and drops the line.
        if (receiverId < 0) return out;
        line = PlainUserLink(senderId, sender->nickname) + u" 对 " + Num(receiverId) + whisper + u"说:" + text;
    } else if (receiverId == ownId) {
        line = PlainUserLink(senderId, sender->nickname) + u" 对 <font color=red>你</font> " + whisper + u"说:" + text;
    } else {
        line = PlainUserLink(senderId, sender->nickname) + u" 对 " + PlainUserLink(receiverId, receiver->nickname) +
               whisper + u"说:" + text;
    }
    // Levels without right 64 get their badge here, in front of the line. Those with it get a
    // picture inside the link from PrepareLine, so the two tests must stay opposite or the sender
    // would carry two badges or none.
    if (!LevelHasRight(sender->level, 64)) line = LevelBadge(*sender) + line;
    out.shown = true;
    out.html = line;
    out.kind = kChatLine;
    out.pane = record.kind == 2 || receiverId == ownId ? kPrivatePane : kPublicPane;
    // A whisper to oneself is excluded, so an automatic reply never goes back to the member.
    if (receiverId == ownId && senderId != ownId) out.replyTo = senderId;
    return out;
}

std::u16string PrepareLine(const std::u16string& input, int kind, const Scene& scene)
{
    if (input.empty()) return {};
    std::u16string text = input;
    const std::int32_t ownLevel = scene.own ? scene.own->level : 0;
    int senderId = -1, nameAt = -1;
    // Both values stay -1 when the line holds no link. Despite the name, senderId is the first
    // linked user, which in a line from OwnLineToMember is the receiver.
    ParseFirstUserLink(text, senderId, nameAt);

    const bool ownLine = StartsWith(text, u"<font color=red>你</font> 对");
    // The member's own line to somebody keeps its emoticon codes as text unless the member's level
    // has right 7.
    if (!(ownLine && !LevelHasRight(ownLevel, 7))) {
        // A line without a link is converted for everyone. With a link, the first linked user must
        // be in the room and the member's level must have right 7.
        const bool convert = senderId == -1 || (RoomUser(scene.room, senderId) && LevelHasRight(ownLevel, 7));
        if (convert) {
            ReplaceEmoticonCodesWithImages(text);
            // Trimming happens only on this path, after the codes have become pictures, so a line
            // of blanks alone ends as empty and is not appended.
            text = plat::TrimWide(text);
            if (text.empty()) return {};
        }
    }
    // System lines leave here, so guest blocking and level pictures do not touch the links inside
    // them.
    if (kind == kSystemLine) return SystemLine(text);

    // The sender's and the receiver's links: guest blocking, and the badge inside the name.
    for (int which = 0; which < 2; ++which) {
        // The link is parsed again in each round because the picture inserted for the first user
        // moves the second user's position.
        int id = -1, at = -1;
        if (which == 0)
            ParseFirstUserLink(text, id, at);
        else
            ParseSecondUserLink(text, id, at);
        if (id == -1 || at < 0 || static_cast<std::size_t>(at) > text.size()) continue;
        const CRefPtr<CUserObject> user = RoomUser(scene.room, id);
        if (!user) continue;
        if (scene.guestsBlocked && !LevelHasRight(user->level, 66)) {
            // A blocked guest in the first link drops the line. A blocked guest in the second link
            // drops it too, unless the first link is the member; then the line stays and only the
            // guest's picture is left out.
            if (which == 0) return {};
            const int firstId = senderId;
            if (!scene.own || firstId != scene.own->userid) return {};
            continue;
        }
        std::u16string picture;
        if (LevelHasRight(user->level, 64) && LevelPicture(user->level, picture, nullptr))
            text.insert(static_cast<std::size_t>(at), u"<img src=\"" + Escaped(picture) + u"\" border=0></img>");
    }
    return text;
}

ShownLine ComposeReceived(const RoomChatRecord& record, const Scene& scene)
{
    const ReceivedLine line = RenderReceived(record, scene);
    if (!line.shown) return {};
    // The pane is filled in even when PrepareLine returns an empty text, so a caller has to test
    // html to know whether there is anything to append.
    return ShownLine{PrepareLine(line.html, line.kind, scene), line.pane};
}

std::u16string RoomNoticeLine(const std::u16string& notice)
{
    if (notice.empty()) return {};
    return u"<font color=green>【房间公告】" + Escaped(notice) + u"</font>";
}

std::u16string WelcomeLine(const std::u16string& ownerName, std::int32_t ownerId)
{
    return u"<font  color=green>【系统】公告：欢迎来到本房间，本房间房主是 <font color=red>" + Escaped(ownerName) +
           u"  " + Num(ownerId) +
           u"</font>，本房间长期招聘美女主持，有意者请与房主联系，祝朋友们在这里玩得开心，愉快！</font>";
}

std::u16string AgentNotice(const std::u16string& ownerName, std::int32_t ownerId)
{
    return u"<font color=red>【系统公告】</font><font  color=green>需要购买VIP或者充点卡的用户请向房间中的代理 "
           u"<font color=red>" +
           Escaped(ownerName) + u"  " + Num(ownerId) + u"</font> 咨询购买！</font><br>";
}

namespace {
// A page of the settings with the member's id and password digest, as an attribute value.
std::u16string MemberPageLink(const std::u16string& page, std::int32_t ownId, const std::string& passwordMd5)
{
    // The values are joined with "&", so the page address must already contain its "?". Escaping
    // comes last and covers the whole address, writing each "&" as "&amp;" for the href.
    return Escaped(page + u"&nuserid=" + Num(ownId) + u"&cpassword=" + plat::Utf8ToUtf16(passwordMd5));
}
}  // namespace

std::u16string RulesNotice(const std::u16string& rulesPage, const std::u16string& reportPage)
{
    return u"<font color=red>【系统公告】</font><font  color=green>本站为绿色站,请文明聊天遵守房间规定，具体参看<a "
           u"href=\"" +
           Escaped(rulesPage) + u"\"><font color=blue><u>聊天室管理条例</u></font></a>，发现违规行为请<a href=\"" +
           Escaped(reportPage) + u"\"><font color=blue><u>点此举报</u></font></a>。</font><br>";
}

std::u16string TreasureNotice(const std::u16string& treasurePage, std::int32_t ownId, const std::string& passwordMd5)
{
    return u"<font color=red>【系统公告】</font><font  "
           u"color=green>每天消费满100万K币，即可获得银宝箱，满500万K币可获得金宝"
           u"箱，开启神秘礼物！<a href=\"" +
           MemberPageLink(treasurePage, ownId, passwordMd5) +
           u"\"><font color=blue><u>点此进入开宝箱页面</u></font></a></font><br>";
}

std::u16string ContestNotice(const std::u16string& contestPage, std::int32_t ownId, const std::string& passwordMd5)
{
    return u"<font color=red>【系统公告】</font><font  "
           u"color=green>超级主持大赛火热进行中，快来为你喜欢的主持投上一票！<a "
           u"href=\"" +
           MemberPageLink(contestPage, ownId, passwordMd5) +
           u"\"><font color=blue><u>点此进入大赛页面</u></font></a></font><br>";
}

bool ContestRunning(std::int64_t seconds)
{
    // std::tm counts years from 1900 and months from 0, so 2008-10-23 is stored as 108, 9, 23.
    // With tm_isdst at -1, mktime works out itself whether daylight saving time applies.
    auto at = [](int year, int month, int day) {
        std::tm t{};
        t.tm_year = year - 1900;
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&t));
    };
    return seconds >= at(2008, 10, 23) && seconds <= at(2008, 11, 6);
}

std::u16string EntryLine(const CUserObject& user, bool entryLinesOnlyForRight21)
{
    if (!LevelHasRight(user.level, 63) || user.ishide != 0) return {};
    if (entryLinesOnlyForRight21 && !LevelHasRight(user.level, 21)) return {};
    std::u16string line;
    if (IResourceMrg* mgr = g_pResourceMrg.load()) {
        // The nickname and the idiograph are free text and are escaped before they enter the
        // template.
        const TokenMap tokens = {{u"{<!1!>}", u"<img src={<!1!>} />"},
                                 {u"{<!2!>}", Escaped(user.nickname)},
                                 {u"{<!3!>}", Num(user.userid)},
                                 {u"{<!4!>}", Escaped(user.idiograph)}};
        // Whatever a failed call left in the line is discarded, so the built-in line below takes
        // over.
        if (!mgr->GetEnterTemplate(line, user.level, tokens, 1)) line.clear();
    }
    // A template of just "0" counts as having none, like an empty one.
    if (line.empty() || line == u"0")
        line = ColouredUserLink(user.userid, user.nickname) + u"<font color=black>(" + Num(user.userid) +
               u")</font> <font color=#006600>进入房间!</font>";
    return line;
}

std::u16string WhisperToSelfLine(CClientRoomObject& room, std::int32_t ownerId, const std::u16string& ownerName,
                                 const std::u16string& welcomeText)
{
    if (welcomeText.empty()) return {};
    const std::u16string tail = u" 在<font color=red> 你 </font>耳边悄悄地说：" + Escaped(welcomeText);
    const CRefPtr<CUserObject> owner = RoomUser(&room, ownerId);
    // Without the owner in the room there is no user record, so the name passed in is used and no
    // picture is looked up. Otherwise the nickname from the record wins over ownerName.
    if (!owner) return Escaped(ownerName) + u"<font color=red> (" + Num(ownerId) + u") </font></a>" + tail;
    std::u16string picture, badge;
    if (LevelPicture(owner->level, picture, nullptr)) badge = u"<img src=\"" + Escaped(picture) + u"\" border=0></img>";
    return u"<a style='color:#0066CC' href=ormaid://" + Num(ownerId) + u" oncontextmenu=getMousePoint('" +
           Num(ownerId) + u"')>" + badge + Escaped(owner->nickname) + u"(" + Num(ownerId) + u")</a>" + tail;
}

}  // namespace chatlines
