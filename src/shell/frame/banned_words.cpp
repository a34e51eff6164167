// The banned-word list and the masking of chat texts.
#include "shell/frame/banned_words.h"

#include "platform/base/text.h"

namespace {

// Spam, fraud, drugs, gambling, adult content and insults; no names of persons.
constexpr std::u16string_view kBuiltIn =
    u"广告;代练;刷钻;外挂;私服;赌博;博彩;传销;诈骗;色情;黄色网站;裸聊;援交;毒品;冰毒;大麻;摇头丸;枪支;弹药;炸药;"
    u"假钞;假证;办证;发票;代开发票;洗钱;套现;高利贷;网贷;裸贷;刷单;兼职刷单;中奖;领奖;钓鱼网站;木马;病毒链接;盗号;"
    u"卖号;收号;群发;加微信;加qq;私聊加我;点击链接;免费领取;充值返利;低价出售;代充;黑卡;赌场;六合彩;时时彩;百家乐;"
    u"老虎机;押注;下注;彩票内幕;包中;稳赚;内幕消息;杀猪盘;返现;投资回报;传销组织;非法集资;走私;偷渡;人口买卖;器官买卖;"
    u"代孕;卖淫;嫖娼;约炮;一夜情;成人视频;成人电影;无码;av女优;色图;黄图;露点;脱衣;激情视频;傻逼;煞笔;白痴;蠢货;"
    u"滚蛋;去死;废物;垃圾人;贱人;混蛋;王八蛋;狗东西;畜生;脑残;弱智;操你;草泥马;尼玛;妈的;他妈的;fuck;shit;"
    u"bitch;spam;scam;casino;porn;asshole;idiot;viagra;phishing;";

}  // namespace

std::u16string_view CBannedWords::BuiltInText() { return kBuiltIn; }

void CBannedWords::Build(std::u16string_view configured)
{
    // The built-in words go in front, so when the list reaches kMaxEntries it is configured words
    // that are left out.
    std::u16string text(kBuiltIn);
    text += configured;
    // Words are cut at semicolons alone, so configured text "ab;cd" would lose "cd" without the
    // one added here.
    if (!configured.empty() && configured.back() != u';') text += u';';
    for (auto& e : m_entries) e.clear();
    m_count = 0;
    std::size_t start = 0;
    while (m_count < kMaxEntries) {
        const std::size_t semicolon = text.find(u';', start);
        if (semicolon == std::u16string::npos) break;
        if (semicolon > start) m_entries[m_count++] = text.substr(start, semicolon - start);
        start = semicolon + 1;
    }
}

void CBannedWords::Mask(std::u16string& out, std::u16string_view text) const
{
    out.assign(text);
    // The search runs on this copy while out keeps the original letters; both must have the same
    // length, since the last loop uses one index for the two.
    std::u16string lower = plat::ToLowerAscii(text);
    bool masked = false;
    for (std::size_t i = 0; i < m_count && !m_entries[i].empty(); ++i) {
        const std::u16string& entry = m_entries[i];
        // Stars replace the word one for one, so positions stay valid: in "xxspamxx" the word
        // "spam" is found at 2, the copy becomes "xx****xx" and the search goes on from 6.
        for (std::size_t at = lower.find(entry); at != std::u16string::npos; at = lower.find(entry, at + entry.size())) {
            lower.replace(at, entry.size(), entry.size(), u'*');
            masked = true;
        }
    }
    if (!masked) return;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (lower[i] == u'*') out[i] = u'*';
    }
}
