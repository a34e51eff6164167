// Bytes through the sanitizer as a member line and as a system line. The first byte picks how the
// rest becomes text: UTF-8, or raw UTF-16 units (lone surrogates and NULs included). For each
// kind: the output read by a second, simple scanner holds only allow-listed names and the strict
// form; sanitizing it again changes nothing; it stays within a fixed multiple of the input.
#include "chat_scan.h"

#include "chat/chat_sanitizer.h"
#include "platform/base/text.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* what, const std::u16string& in, const std::u16string& out, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\ninput:  %s\noutput: %s\n", what, detail.c_str(), plat::Utf16ToUtf8(in).c_str(),
                 plat::Utf16ToUtf8(out).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 64 * 1024) return 0;
    std::u16string in;
    if (data[0] & 1) {
        for (std::size_t i = 1; i + 1 < size; i += 2) in.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    } else {
        in = plat::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    ChatSanitizerContext context;
    context.programFolder = u"/opt/orma";
    context.uploadHost = u"img.orma.test";
    context.diceMoviePath = u"/opt/orma/resource/flash/dice.swf";
    for (ChatLineKind kind : {ChatLineKind::Member, ChatLineKind::System}) {
        const std::u16string out = SanitizeChatHtml(in, kind, context);
        if (const std::string bad = chatscan::FirstDisallowed(out, kind); !bad.empty())
            Fail("not allowed", in, out, bad);
        if (out.size() > kChatSanitizerGrowth * in.size() + kChatSanitizerSlack)
            Fail("grew too much", in, out, std::to_string(out.size()) + " from " + std::to_string(in.size()));
        const std::u16string again = SanitizeChatHtml(out, kind, context);
        if (again != out) Fail("not stable", out, again, "second pass");
    }
    return 0;
}
