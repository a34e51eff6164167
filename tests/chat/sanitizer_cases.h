// The sanitizer's two tables, shared by the exact-output test and the test that renders them in a
// real chat view. Texts are UTF-8 with placeholders: {L} the hostile listener's base address
// ("http://127.0.0.1:PORT"), {F} the file URL of the program folder, {R} the program folder as a
// path, {SIG} the signature of "http://img.orma.test/u/1.jpg".
#pragma once

#include "chat/chat_markup.h"
#include "chat/chat_sanitizer.h"
#include "platform/base/text.h"
#include "platform/respack/token_fill.h"

#include <string>
#include <vector>

namespace sancases {

// Pairs chat markup with the exact text the sanitizer must give for it, in two tables: hostile
// input that must lose its effect, and the program's own markup that must keep it. A table
// function builds a fresh vector on each call, with the placeholders still unfilled. The caller
// picks a row and passes its texts through Fill with the listener address and program folder in
// use. Input and expected output both need this, since some outputs hold {L} or {SIG} too. Repeat
// only builds the long rows, and no state is kept between calls.
struct Case {
    // Points at the row's string literal and owns nothing. Literals live as long as the program,
    // so copies of a row may share the pointer; a name put together in a temporary std::string
    // would dangle once the table is returned.
    const char* name;
    // Decides the expected result as much as the markup does. A web link loses its href in a
    // member line and keeps it in a system line; the same goes for a call link with its Click
    // handler, and a marquee is dropped in the first and kept in the second. Changing a row's kind
    // therefore means working out its output again.
    ChatLineKind kind;
    // Raw markup before Fill, which may include control characters such as the tab in
    // "java\tscript:" or the \r\n of the action line. It is a std::string, not a literal pointer,
    // because many rows are joined at run time from the canary, the call address or Repeat.
    std::string in;
    // Exact down to quoting, attribute order and white space, so a harmless change in how the
    // sanitizer writes its output also breaks rows. Attribute values come out in double quotes; a
    // double quote within a value becomes &quot;, while one in plain text stays as it is: the
    // "attribute breakout" row expects "&gt;<img> with its leading quote untouched.
    std::string out;
};

// A constexpr at namespace scope has internal linkage, so more than one test source can include
// this header without a clash at link time. Rows of this kind expect the narrower set of markup:
// marquee and div tags go and their text stays, as in the row whose output is just "md".
constexpr ChatLineKind M = ChatLineKind::Member;
// The wider kind is still filtered, which is why the hostile table holds rows of it as well: a
// javascript link loses its href here too, and a marquee keeps this.start() in onmouseout but
// loses an onmouseover that has more after this.stop().
constexpr ChatLineKind S = ChatLineKind::System;

// The row's text with its placeholders filled: `listener` for {L}, the program folder `runDir`.
inline std::string Fill(std::string s, const std::string& listener, const std::string& runDir)
{
    // All the values are worked out on each call, whether or not the text has the placeholder. {F}
    // and {R} name the same folder in two forms, because the program's markup refers to its
    // pictures by file URL in some lines and by plain path in others. The folder goes through
    // UTF-16 and back since FileUrlOfPath works on UTF-16 text. The address signed for {SIG} has
    // to stay equal to the src in the "signed picture on the upload host" row; change one and the
    // other must follow.
    const std::pair<std::string, std::string> places[] = {
        {"{L}", listener},
        {"{F}", plat::Utf16ToUtf8(FileUrlOfPath(plat::Utf8ToUtf16(runDir)))},
        {"{R}", runDir},
        {"{SIG}", plat::Utf16ToUtf8(SignImageSource(u"http://img.orma.test/u/1.jpg"))},
    };
    // One full pass over the text per placeholder, in the array's order. A later pass also sees
    // what earlier ones put in, so a value must not contain the key of a later pass: a program
    // folder with {SIG} in its path would have that part replaced as well.
    for (const auto& [key, value] : places) {
        for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + value.size()))
            s.replace(at, key.size(), value);
    }
    // The parameter was taken by value, so the caller's row still has its placeholders and can be
    // filled again for another listener or folder. A name in braces that the array does not list
    // comes back unchanged, without any error, so a mistyped placeholder shows up only as a
    // failing row.
    return s;
}

// Gives s joined to itself n times with nothing in between; zero or a negative n gives an empty
// string. The rows use it for depth and for length: 100 copies of the 16-character "<font
// color=red>" make 1,600 characters of opening tags, of which the expected output keeps 40 levels,
// with 40 end tags to match and the text inside intact.
inline std::string Repeat(const std::string& s, int n)
{
    // Kept apart from s so that each round appends the original text. Appending to s itself would
    // double it each time, giving 8 copies after three rounds instead of 3.
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Every row is hostile: its output is exact, and rendered it must run nothing, load nothing from
// the listener and navigate nowhere.
inline std::vector<Case> HostileCases()
{
    // Running this would change the document's title, which leaves a trace that can be seen from
    // outside the page. It has single quotes but no double quotes, so it fits into the
    // double-quoted attributes of the rows, and no <, > or &, so it reads the same where it
    // survives as plain text. Such survival is expected in places: escaped script tags keep the
    // canary between them as words, not as code.
    const std::string canary = "document.title='pwned'";
    return {
        {"script", M, "a<script>" + canary + "</script>b", "ab"},
        {"script split by a script", M, "<scr<script>ipt>" + canary + "</script>", "ipt&gt;" + canary},
        {"script file, upper case", M, "<SCRIPT SRC=\"{L}/s.js\"></SCRIPT>x", "x"},
        {"style split by a style", M, "<sty<style>le>@import url({L}/s.css);</style>", "le&gt;@import url({L}/s.css);"},
        {"onerror", M, "<img src=\"{L}/x.gif\" onerror=\"" + canary + "\">", "<img>"},
        {"onclick", M, "<b onclick=\"" + canary + "\">b</b>", "<b>b</b>"},
        {"getMousePoint with more", M, "<a href=ormaid://1 oncontextmenu=\"getMousePoint('1');" + canary + "\">x</a>",
         "<a href=\"ormaid://1\">x</a>"},
        {"getMousePoint of another member", M, "<a href=ormaid://1 oncontextmenu=\"getMousePoint('2')\">x</a>",
         "<a href=\"ormaid://1\">x</a>"},
        {"javascript link", M, "<a href=\"javascript:" + canary + "\">j</a>", "<a>j</a>"},
        {"javascript link, entity-encoded", M, "<a href=\"&#106;avascript&#58;" + canary + "\">j</a>", "<a>j</a>"},
        {"javascript link, tab in the scheme", M,
         "<a href=\"java\tscript:" + canary + "\">j</a><a href=\"java&#9;script:" + canary + "\">k</a>",
         "<a>j</a><a>k</a>"},
        {"javascript link in a system line", S, "<a href=\"JaVaScRiPt:" + canary + "\">s</a>", "<a>s</a>"},
        {"call link in a member line", M,
         "<a href=\"vcx://callid:ab;seq:1;caller:2;callee:3;\" onclick=\"Click(this)\">接受</a>", "<a>接受</a>"},
        {"call link off the grammar", S,
         "<a href=\"vcx://callid:&lt;x&gt;;\" onclick=\"Click(this)\">v</a><a href=\"vcx://evil:1;\">w</a>",
         "<a>v</a><a>w</a>"},
        {"web link in a member line", M, "<a href=\"{L}/l\" target=_blank>l</a>", "<a>l</a>"},
        {"expression()", M, "<span style=\"width:expression(" + canary + ")\">e</span>", "<span>e</span>"},
        {"url()", M, "<span style=\"color:red;background:url({L}/bg.gif)\">u</span>",
         "<span style=\"color:red\">u</span>"},
        {"behavior", M, "<span style=\"behavior:url(#default#x);font-size:12px\">b</span>",
         "<span style=\"font-size:12px\">b</span>"},
        {"style escapes", M, "<span style=\"color:\\72\\65\\64;width:1px\">s</span>",
         "<span style=\"width:1px\">s</span>"},
        {"style with a picture", M, "<table><tr><td style=\"background-image:url({L}/x)\">z</td></tr></table>",
         "<table><tr><td>z</td></tr></table>"},
        {"<style>@import", M, "<style>@import url({L}/s.css);</style>t", "t"},
        {"svg", M, "<svg><image href=\"{L}/s.svg\"/><script>" + canary + "</script></svg>s", "s"},
        {"svg with onload to the end", M, "x<svg/onload=\"" + canary + "\">", "x"},
        {"math", M, "<math><mi xlink:href=\"javascript:" + canary + "\">m</mi></math>z", "z"},
        {"iframe", M, "<iframe src=\"{L}/f.htm\"></iframe>i", "i"},
        {"frames", M, "<frameset><frame src=\"{L}/fr.htm\"></frameset>f", "f"},
        {"object naming the dice animation", S,
         "<object classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" data=\"{L}/o.swf\"><param name=\"movie\" "
         "value=\"{L}/yanhua/dice.swf?value1=2&amp;value2=5&amp;time=1\"><embed src=\"{L}/yanhua/dice.swf\"></object>",
         "<img src=\"skins/ui/dice/2.gif\" alt=\"2\"><img src=\"skins/ui/dice/5.gif\" alt=\"5\">"},
        {"object of another movie", M, "<object data=\"{L}/o.swf\"><param name=movie value=\"{L}/fw.swf\"></object>o",
         "o"},
        {"applet", M, "<applet code=\"{L}/A.class\">a</applet>p", "p"},
        {"embed", M, "<embed src=\"{L}/e.swf\">e", "e"},
        {"embed of the dice, values out of range", M, "<embed src=\"dice.swf?value1=7&value2=1\">",
         "<img src=\"skins/ui/dice/0.gif\" alt=\"\">"},
        {"meta refresh", M, "<meta http-equiv=\"refresh\" content=\"0;url={L}/m\">m", "m"},
        {"base", M, "<base href=\"{L}/\"><img src=\"skins/ui/dice/1.gif\">", "<img src=\"skins/ui/dice/1.gif\">"},
        {"link", M, "<link rel=stylesheet href=\"{L}/l.css\">k", "k"},
        {"head", M, "<head><title>x</title></head>h", "h"},
        {"title and textarea", M, "<title>t</title><textarea><img src=\"{L}/ta.gif\"></textarea>q", "q"},
        {"noscript, noembed, xmp, template", M,
         "<noscript><img src=\"{L}/ns.gif\"></noscript><noembed><img src=\"{L}/ne.gif\"></noembed>"
         "<xmp><img src=\"{L}/xm.gif\"></xmp><template><img src=\"{L}/tp.gif\"></template>n",
         "n"},
        {"file:///etc/passwd", M, "<img src=\"file:///etc/passwd\">", "<img>"},
        {"climbing out of skins", M, "<img src=\"skins/ui/../../../etc/x\">", "<img>"},
        {"climbing, percent-encoded", M, "<img src=\"skins/%2e%2e/%2E%2E/etc/x\">", "<img>"},
        {"climbing with backslashes", M, "<img src=\"skins\\..\\..\\etc\\x\">", "<img>"},
        {"remote picture", M, "<img src=\"{L}/r.gif\">", "<img>"},
        {"remote backgrounds", M,
         "<table background=\"{L}/t.gif\"><tr><td background=\"{L}/d.gif\">t</td></tr></table>",
         "<table><tr><td>t</td></tr></table>"},
        {"scheme-relative and data pictures", M,
         "<img src=\"//127.0.0.1/x.gif\"><img src=\"data:image/gif;base64,R0lGODlhAQABAAAAACw=\">", "<img><img>"},
        {"the line's DIV closed, then a script", M, "</DIV><script>" + canary + "</script>x", "x"},
        {"markup in comments", M, "<!-- <img src=\"{L}/c.gif\" onerror=\"" + canary + "\"> -->c", "c"},
        {"comment closed at once", M, "<!--><img src=\"{L}/c2.gif\">", "<img>"},
        {"declarations", M, "<?xml x?>a<!DOCTYPE html>b<![CDATA[<img src=\"{L}/cd.gif\">]]>c", "ab]]&gt;c"},
        {"attribute breakout", M, "\"><img src=x onerror=\"" + canary + "\">", "\"&gt;<img>"},
        {"quote inside a value", M, "<font color=red&#34;onmouseover=x>f</font>",
         "<font color=\"red&quot;onmouseover=x\">f</font>"},
        {"escaped markup stays text", M, "&lt;script&gt;" + canary + "&lt;/script&gt;",
         "&lt;script&gt;" + canary + "&lt;/script&gt;"},
        {"form", M,
         "<form action=\"{L}/f\"><input name=q value=\"{L}\"><button formaction=\"{L}/b\">go</button></form>", "go"},
        {"user link with letters", M, "<a href=\"ormaid://12abc\">n</a>", "<a>n</a>"},
        {"marquee and div in a member line", M,
         "<marquee onmouseover=\"this.stop()\">m</marquee><div style=\"color:red\">d</div>", "md"},
        {"marquee with other handlers", S,
         "<marquee onmouseover=\"this.stop();" + canary + "\" onmouseout=\"this.start()\" onstart=\"" + canary +
             "\">m</marquee>",
         "<marquee onmouseout=\"this.start()\">m</marquee>"},
        {"click handler on a web link", S, "<a href=\"http://example.test/\" onclick=\"Click(this)\">x</a>",
         "<a href=\"http://example.test/\">x</a>"},
        {"attributes off the list", M,
         "<img src=\"skins/ui/dice/1.gif\" id=\"x\" name=\"y\" usemap=\"#m\" style=\"color:red\">",
         "<img src=\"skins/ui/dice/1.gif\" id=\"x\">"},
        {"attributes in an end tag", M, "<b>x</b onclick=\"" + canary + "\">", "<b>x</b>"},
        {"a tag cut off", M, "ok<img src=\"skins/ui/dice/1.gif\" onerror=\"" + canary, "ok"},
        {"misnested tags", M, "<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
        {"100 nested fonts", M, Repeat("<font color=red>", 100) + "deep" + Repeat("</font>", 100),
         Repeat("<font color=\"red\">", 40) + "deep" + Repeat("</font>", 40)},
        {"10,000 <", M, Repeat("<", 10000), Repeat("&lt;", 10000)},
    };
}

// Every shape the program writes keeps its meaning.
inline std::vector<Case> ShapeCases()
{
    const std::string user = "<a style='color:#0066CC' href=ormaid://12 oncontextmenu=getMousePoint('12')>bob</a>";
    // The same link after the sanitizer: attributes in the same order, each value now in double
    // quotes, the colour's letter case kept and the single quotes inside the handler left as they
    // are. Rows join this to their own expected text, so it must change together with the input
    // above it.
    const std::string userOut =
        "<a style=\"color:#0066CC\" href=\"ormaid://12\" oncontextmenu=\"getMousePoint('12')\">bob</a>";
    // The link without a style attribute. Its expected form has none either, which shows that the
    // sanitizer adds nothing of its own to a link that came without a colour.
    const std::string plain = "<a href=ormaid://12 oncontextmenu=getMousePoint('12')>bob</a>";
    const std::string plainOut = "<a href=\"ormaid://12\" oncontextmenu=\"getMousePoint('12')\">bob</a>";
    // Used in both the input and the expected output of the invitation row, so it may hold only
    // characters that pass through unchanged. In the input it stands in an unquoted href, where a
    // space or a ">" would end the value early. The closing semicolon matters too: the second link
    // appends "refuse;" to it, which then reads as one more field after "port:9000;".
    const std::string call = "callid:abc123;seq:1;caller:12;callee:5;vcbid:3001;action:1;mediatype:2;host:-16777343;"
                             "port:9000;";
    return {
        // Chat lines of the chat window.
        {"to everyone", M, user + " 对 <font color=#0066CC>[大家]</font> 说:hi &amp; &lt;3",
         userOut + " 对 <font color=\"#0066CC\">[大家]</font> 说:hi &amp; &lt;3"},
        {"to a member not in the room", M, plain + " 对 99悄悄的说:hi", plainOut + " 对 99悄悄的说:hi"},
        {"to me", M, plain + " 对 <font color=red>你</font> 悄悄的说:hi",
         plainOut + " 对 <font color=\"red\">你</font> 悄悄的说:hi"},
        {"to another member", M, plain + " 对 <a href=ormaid://34 oncontextmenu=getMousePoint('34')>amy</a>说:hi",
         plainOut + " 对 <a href=\"ormaid://34\" oncontextmenu=\"getMousePoint('34')\">amy</a>说:hi"},
        {"level picture with its title", M,
         "<img src=\"{F}/resource/level/3.gif\"  alt=\"\" title=\"VIP会员\" />" + plain,
         "<img src=\"resource/level/3.gif\" alt=\"\" title=\"VIP会员\">" + plainOut},
        {"level picture inside the name", M,
         "<a href=ormaid://12 oncontextmenu=getMousePoint('12')><img src=\"{F}/resource/level/3.gif\" "
         "border=0></img>bob</a>",
         "<a href=\"ormaid://12\" oncontextmenu=\"getMousePoint('12')\"><img src=\"resource/level/3.gif\" "
         "border=\"0\">bob</a>"},
        {"own line to everyone", S, "<font color=red> 你 </font>对<font color=#0066CC> [大家] </font>说:hi",
         "<font color=\"red\"> 你 </font>对<font color=\"#0066CC\"> [大家] </font>说:hi"},
        {"own line to a member", S,
         "<font color=red>你</font> 对 <a style='color:#0066CC' href=ormaid://34 "
         "oncontextmenu=getMousePoint('34')>amy</a>悄悄的说:hi",
         "<font color=\"red\">你</font> 对 <a style=\"color:#0066CC\" href=\"ormaid://34\" "
         "oncontextmenu=\"getMousePoint('34')\">amy</a>悄悄的说:hi"},
        // Markup of the chat text.
        {"emoticon picture", M, "<img align=\"absmiddle\" src=\"{F}/skins/ui/emotion/1.gif\">",
         "<img align=\"absmiddle\" src=\"skins/ui/emotion/1.gif\">"},
        {"emoticon code picture", M, "<img src=\"{F}/skins/ui/emotion/185.gif\"/>",
         "<img src=\"skins/ui/emotion/185.gif\">"},
        {"signed picture on the upload host", M, "<img id='{SIG}' src=\"http://img.orma.test/u/1.jpg\"></img>",
         "<img id=\"{SIG}\" src=\"http://img.orma.test/u/1.jpg\">"},
        {"action line", M,
         "<table background=\"{F}/skins/ui/ActEmotions/bg1.gif\" width=\"550px\" height=\"51px\">\r\n<tr>\r\n<td "
         "width=\"24px\"><img src=\"{F}/skins/ui/ActEmotions/1.gif\" /></td>\r\n<td style=\"font-size:12px\"><font "
         "color=\"#000000\">&lt;b&gt;Bob&lt;/b&gt;拍了拍你的肩膀<br />12:30:45</font></td>\r\n</tr>\r\n</table>\r\n",
         "<table background=\"skins/ui/ActEmotions/bg1.gif\" width=\"550px\" height=\"51px\">\r\n<tr>\r\n<td "
         "width=\"24px\"><img src=\"skins/ui/ActEmotions/1.gif\"></td>\r\n<td style=\"font-size:12px\"><font "
         "color=\"#000000\">&lt;b&gt;Bob&lt;/b&gt;拍了拍你的肩膀<br>12:30:45</font></td>\r\n</tr>\r\n</table>\r\n"},
        // System lines of the chat window and the frame.
        {"system line", S, "<font color=green>【系统】</font><span>进入房间</span><br>",
         "<font color=\"green\">【系统】</font><span>进入房间</span><br>"},
        {"entry line", S, user + "<font color=black>(12)</font> <font color=#006600>进入房间!</font>",
         userOut + "<font color=\"black\">(12)</font> <font color=\"#006600\">进入房间!</font>"},
        {"welcome line", S,
         "<font  color=green>【系统】公告：欢迎来到本房间，本房间房主是 <font color=red>房主  "
         "5</font>，祝朋友们在这里玩得开心，"
         "愉快！</font>",
         "<font color=\"green\">【系统】公告：欢迎来到本房间，本房间房主是 <font color=\"red\">房主  5</font>，"
         "祝朋友们在这里玩得开心，愉快！</font>"},
        {"rules notice", S,
         "<font color=red>【系统公告】</font><font  color=green>本站为绿色站,请文明聊天遵守房间规定，具体参看<a "
         "href=\"http://127.0.0.1:8080/rules.htm\" target=_blank>房间规定</a></font><br>",
         "<font color=\"red\">【系统公告】</font><font color=\"green\">本站为绿色站,请文明聊天遵守房间规定，具体参看<a "
         "href=\"http://127.0.0.1:8080/rules.htm\">房间规定</a></font><br>"},
        {"treasure notice", S, "<a href=\"http://127.0.0.1:8080/box.php?&nuserid=5&cpassword=0cc175b9\">银宝箱</a>",
         "<a href=\"http://127.0.0.1:8080/box.php?&amp;nuserid=5&amp;cpassword=0cc175b9\">银宝箱</a>"},
        {"whisper to self", S,
         "<a style='color:#0066CC' href=ormaid://5 oncontextmenu=getMousePoint('5')><img "
         "src=\"{F}/resource/level/6.gif\" border=0></img>房主(5)</a> 在<font color=red> 你 </font>耳边悄悄地说：欢迎",
         "<a style=\"color:#0066CC\" href=\"ormaid://5\" oncontextmenu=\"getMousePoint('5')\"><img "
         "src=\"resource/level/6.gif\" border=\"0\">房主(5)</a> 在<font color=\"red\"> 你 </font>耳边悄悄地说：欢迎"},
        {"whisper to self, owner not in the room", S,
         "房主<font color=red> (5) </font></a> 在<font color=red> 你 "
         "</font>耳边悄悄地说：欢迎",
         "房主<font color=\"red\"> (5) </font> 在<font color=\"red\"> 你 </font>耳边悄悄地说：欢迎"},
        {"dice line", S,
         user + "bob 掷色子啦！<font color=red>(禁止赌博)</font><object "
                "classid=\"clsid:D27CDB6E-AE6D-11cf-96B8-444553540000\" width=\"230\" height=\"65\"><param "
                "name=\"movie\" value=\"{R}/resource/flash/dice/dice.swf?value1=3&value2=6&time=1\"><param "
                "name=\"bgcolor\" value=\"#FFFFFF\"><param name=\"quality\" value=\"high\"><param name=\"menu\" "
                "value=\"false\"><embed src=\"{R}/resource/flash/dice/dice.swf\" width=\"230\" height=\"60\" "
                "bgcolor=\"#FFFFFF\"></embed></object>",
         userOut + "bob 掷色子啦！<font color=\"red\">(禁止赌博)</font><img src=\"skins/ui/dice/3.gif\" "
                   "alt=\"3\"><img src=\"skins/ui/dice/6.gif\" alt=\"6\">"},
        {"dice line with the movie path replaced", S,
         "<object><param name=\"movie\" value=\"{R}/resource/flash/dice/?value1=1&value2=1&time=1\"></object>",
         "<img src=\"skins/ui/dice/1.gif\" alt=\"1\"><img src=\"skins/ui/dice/1.gif\" alt=\"1\">"},
        // The room window's siege, banner and broadcast lines.
        {"siege line", S,
         "<DIV><table width=\"100%\" height=\"30\" border=\"0\" align=\"center\" cellspacing=\"0\" cellpadding=\"0\">"
         "<tr><td width=\"3px\"><img src=\"{R}\\skins\\ui\\siegeleft.gif\" border=\"0\"></td><td "
         "background=\"{R}\\skins\\ui\\siegecenter.gif\" align=\"center\"><img src=\"{R}\\skins\\ui\\Siege.gif\" "
         "align=\"absmiddle\" height=\"26\"> <marquee width=\"80%\" height=\"25\" scrollamount=2 scrolldelay=100 "
         "align=\"absmiddle\" onMouseOver=\"this.stop()\" onMouseOut=\"this.start()\">攻城战</marquee></td><td "
         "width=\"3px\"><img src=\"{R}\\skins\\ui\\siegeright.gif\" border=\"0\"></td></tr></table></DIV>",
         "<div><table width=\"100%\" height=\"30\" border=\"0\" align=\"center\" cellspacing=\"0\" cellpadding=\"0\">"
         "<tr><td width=\"3px\"><img src=\"skins/ui/siegeleft.gif\" border=\"0\"></td><td "
         "background=\"skins/ui/siegecenter.gif\" align=\"center\"><img src=\"skins/ui/Siege.gif\" "
         "align=\"absmiddle\" height=\"26\"> <marquee width=\"80%\" height=\"25\" scrollamount=\"2\" "
         "scrolldelay=\"100\" align=\"absmiddle\" onmouseover=\"this.stop()\" onmouseout=\"this.start()\">攻城战"
         "</marquee></td><td width=\"3px\"><img src=\"skins/ui/siegeright.gif\" border=\"0\"></td></tr></table></div>"},
        {"banner line", S,
         "<DIV><table width=\"100%\" height=\"45\" border=\"0\" align=\"center\" cellspacing=\"0\" "
         "cellpadding=\"0\"><tr><td width=\"10px\"  height=\"45\"><img src=\"{R}\\skins\\ui\\main2_r2_c2_01.gif\" "
         "border=\"0\"></td><td background=\"{R}\\skins\\ui\\main2_r2_c2_02.gif\" align=\"center\">&nbsp;<marquee "
         "width=\"95%\" height=\"18\" scrollamount=2 scrolldelay=50 align=\"absmiddle\" onMouseOver=\"this.stop()\" "
         "onMouseOut=\"this.start()\">喜讯&nbsp;&nbsp;头条</marquee></td><td width=\"11px\"><img "
         "src=\"{R}\\skins\\ui\\main2_r2_c2_03.gif\" border=\"0\"></td></tr></table></DIV>",
         "<div><table width=\"100%\" height=\"45\" border=\"0\" align=\"center\" cellspacing=\"0\" "
         "cellpadding=\"0\"><tr><td width=\"10px\" height=\"45\"><img src=\"skins/ui/main2_r2_c2_01.gif\" "
         "border=\"0\"></td><td background=\"skins/ui/main2_r2_c2_02.gif\" align=\"center\">\u00a0<marquee "
         "width=\"95%\" height=\"18\" scrollamount=\"2\" scrolldelay=\"50\" align=\"absmiddle\" "
         "onmouseover=\"this.stop()\" onmouseout=\"this.start()\">喜讯\u00a0\u00a0头条</marquee></td><td "
         "width=\"11px\"><img src=\"skins/ui/main2_r2_c2_03.gif\" border=\"0\"></td></tr></table></div>"},
        {"broadcast line", S,
         "<span style=\"FONT-SIZE:12px\"><img src=\"{R}\\skins\\ui\\horn.gif\"></img>房间广播</span>",
         "<span style=\"font-size:12px\"><img src=\"skins/ui/horn.gif\">房间广播</span>"},
        // The call invitation: its style and script go (the view gives the links their effect).
        {"call invitation", S,
         "<style>#connect a:link {color:#FF0000;text-decoration:underline} "
         "a:visited{color:#999999;text-decoration:none}</style><span id=\"connect\"><font "
         "color=green>bob[12]请求与你进行视频连接，<script>function "
         "Click(obj){if(obj.disabled==false){obj.disabled=true;}else{obj.removeAttribute(\"href\");obj.onclick=null;"
         "}}</script><a href=VCX://" +
             call + " onclick=\"Click(this)\"><u>接受</u></a></font> 或者 <a href=VCX://" + call +
             "refuse; onclick=\"Click(this)\"><u>拒绝</u></a></font></span>",
         "<span><font color=\"green\">bob[12]请求与你进行视频连接，<a href=\"VCX://" + call +
             "\" onclick=\"Click(this)\"><u>接受</u></a></font> 或者 <a href=\"VCX://" + call +
             "refuse;\" onclick=\"Click(this)\"><u>拒绝</u></a></span>"},
    };
}

}  // namespace sancases
