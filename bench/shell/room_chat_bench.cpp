// The received chat line's goal:
//   room_chat_line_us   the frame's handling of a chat record up to handing the line to the chat
//                       window: a 1400-character public line with a font header, masked against a
//                       full list of 512 banned words, checked by the sender's rights in the
//                       generated resource pack, rendered into its font line, in microseconds
// Prints `name value` lines: the median of the runs.
#include "chat/chat_lines.h"
#include "chat/room_chat_text.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "session/room_records.h"
#include "shell/frame/banned_words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    const std::string run = ORMA_RUN_DIR;
    if (!Res_InitializeConfigfile(plat::Utf8ToUtf16(run + "/resource/config.db").c_str(),
                                  plat::Utf8ToUtf16(run + "/resource").c_str())) {
        std::fprintf(stderr, "no resource pack in %s\n", run.c_str());
        return 1;
    }
    g_pResourceMrg.store(Res_GetResMrgInstance());

    std::u16string configured;
    for (int i = 0; static_cast<std::size_t>(i) < CBannedWords::kMaxEntries; ++i) {
        configured += u"word";
        for (int n = i; n; n /= 10) configured += static_cast<char16_t>(u'a' + n % 10);
        configured += u';';
    }
    CBannedWords words;
    words.Build(configured);

    // A VIP's line (level 3: the room font and emoticons allowed) with escaped characters, a few
    // emoticon codes and banned words in it.
    std::u16string text = u"{宋体,200,255,1,1}";
    const std::u16string piece = u"大家好 &lt;3 hello wordbc {!2-1-7!} this is a chat line &amp; more text; ";
    while (text.size() < 1400) text += piece;
    text.resize(1400);
    const std::int32_t level = 3;
    if (!chatlines::LevelHasRight(level, roomchat::kRightFontLine)) {
        std::fprintf(stderr, "level %d lacks the font right in the pack\n", level);
        return 1;
    }

    roomchat::RenderContext context;
    context.hasRight = &chatlines::LevelHasRight;
    context.mask = [&words](std::u16string& t) {
        std::u16string masked;
        words.Mask(masked, t);
        t = std::move(masked);
    };
    context.templates = [](std::u16string& out, int id, const TokenMap& tokens, int kind) {
        IResourceMrg* res = g_pResourceMrg.load();
        return res && res->GetChatTemplate(out, id, tokens, kind);
    };

    std::vector<double> runs;
    std::size_t shown = 0;
    for (int i = 0; i < 300; ++i) {
        RoomChatRecord record;
        record.kind = 1;
        record.word44 = level;
        record.text = text;
        const auto start = Clock::now();
        roomchat::ChatRecordFields fields;
        fields.kind = record.kind;
        fields.senderLevel = static_cast<std::int32_t>(record.word44);
        fields.text = record.text;
        std::u16string line = roomchat::RenderRoomChat(fields, context);
        if (!line.empty()) record.text = std::move(line);
        runs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        shown += record.text.size();
    }
    if (shown == 0) return 1;
    std::printf("room_chat_line_us %.1f\n", Median(runs));
    Res_UnInitializeResMrg();
    return 0;
}
