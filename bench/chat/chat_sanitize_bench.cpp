// chat_sanitize_mb_per_s: the sanitizer over a mix of ordinary lines (member lines with user links,
// emoticon pictures and escaped text, action tables, system lines with marquees and call links),
// in MB of UTF-16 input per second; the best of five rounds of about half a second.
#include "chat/chat_sanitizer.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main()
{
    // The sample lines take their pictures from paths under this folder, so the two must change
    // together.
    ChatSanitizerContext context;
    context.programFolder = u"/opt/orma";
    context.uploadHost = u"img.orma.test";
    const std::u16string user = u"<a style='color:#0066CC' href=ormaid://12 oncontextmenu=getMousePoint('12')>"
                                u"<img src=\"file:///opt/orma/resource/level/3.gif\" border=0></img>bob</a>";
    // Each line carries its own kind, since the sanitizer is told which kind it is working on.
    const std::vector<std::pair<std::u16string, ChatLineKind>> lines = {
        {user + u" 对 <font color=#0066CC>[大家]</font> 说:今天天气不错 &amp; &lt;3 <img align=\"absmiddle\" "
                u"src=\"file:///opt/orma/skins/ui/emotion/12.gif\">",
         ChatLineKind::Member},
        {user + u" 对 <font color=red>你</font> 悄悄的说:<font face=\"宋体\" color=#FF0000 size=3>hello there, "
                u"how are you doing today?</font>",
         ChatLineKind::Member},
        {u"<table background=\"file:///opt/orma/skins/ui/ActEmotions/bg1.gif\" width=\"550px\" height=\"51px\">\r\n"
         u"<tr>\r\n<td width=\"24px\"><img src=\"file:///opt/orma/skins/ui/ActEmotions/1.gif\" /></td>\r\n<td "
         u"style=\"font-size:12px\"><font color=\"#000000\">bob拍了拍你的肩膀<br />12:30:45</font></td>\r\n</tr>\r\n"
         u"</table>\r\n",
         ChatLineKind::Member},
        {u"<font color=green>【系统】</font><span>欢迎 " + user + u" 进入房间</span><br>", ChatLineKind::System},
        {u"<DIV><table width=\"100%\" height=\"30\" border=\"0\" align=\"center\"><tr><td "
         u"background=\"/opt/orma/skins/ui/siegecenter.gif\" align=\"center\"><marquee width=\"80%\" height=\"25\" "
         u"scrollamount=2 scrolldelay=100 onMouseOver=\"this.stop()\" onMouseOut=\"this.start()\">攻城战开始了"
         u"</marquee></td></tr></table></DIV>",
         ChatLineKind::System},
        {u"<span><font color=green>bob[12]请求与你进行视频连接，<a href=VCX://callid:abc123;seq:1;caller:12;callee:5;"
         u"vcbid:3001;action:1;mediatype:2;host:16777343;port:9000; onclick=\"Click(this)\"><u>接受</u></a></font>"
         u"</span>",
         ChatLineKind::System},
    };
    // The size of one pass over the lines is worked out once, outside the timing. size() counts
    // UTF-16 units of two bytes, so a line of 100 units adds 200.
    std::size_t bytesPerRound = 0;
    for (const auto& [line, kind] : lines) bytesPerRound += line.size() * sizeof(char16_t);
    double best = 0;
    // Adding up the output sizes uses every result, so the calls cannot be dropped as dead work.
    std::size_t sink = 0;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        std::size_t bytes = 0;
        double seconds = 0;
        do {
            // The clock is read once per 200 passes, which keeps its own cost out of the figure. A
            // batch that runs past the half second still counts in full, both its bytes and its
            // time.
            for (int i = 0; i < 200; ++i) {
                for (const auto& [line, kind] : lines) sink += SanitizeChatHtml(line, kind, context).size();
            }
            bytes += 200 * bytesPerRound;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (seconds < 0.5);
        // The bytes are divided by the time really spent, not by 0.5: 60,000,000 bytes in 0.6 s
        // give 100.0. Keeping the highest round drops those slowed by other work on the machine.
        best = std::max(best, bytes / seconds / 1e6);
    }
    std::printf("chat_sanitize_mb_per_s %.1f\n", best);
    // The comparison is the exit code: 1 when no line gave any output, otherwise 0. The figure is
    // printed in either case.
    return sink == 0;
}
