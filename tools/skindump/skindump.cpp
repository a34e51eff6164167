// skindump: loads a skin description and prints every window and control record, one field a
// line (UTF-8, tab-separated), so scripts can compare the loader's view with the file:
//   result <code>              SetSkinPath / LoadSkinFile result
//   define <name> <value>      each define of Resource.h, in file order
//   window <w> <key> <value>   the window record's fields, then its control count
//   control <w> <c> <key> <value>   "keyword" (the section's type) and every key of the type
// Usage: skindump [path of main.skin]   (default: the skin beside the executable)
#include "platform/base/text.h"
#include "platform/ui/msgbox.h"
#include "skinui/skinkit/skin_keys.h"
#include "skinui/skinkit/skin_loader.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void Line(const std::string& s)
{
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
}

std::string U8(const std::u16string& s)
{
    std::string out = plat::Utf16ToUtf8(s);
    for (char& c : out) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2 || (argc == 2 && std::string(argv[1]).rfind("-", 0) == 0)) {
        std::fprintf(stderr, "usage: %s [main.skin]\n", argv[0]);
        return 2;
    }
    // A tool never shows a box: the loader's message goes to stderr.
    plat::ui::SetMessageBoxHook([](const plat::ui::MessageBoxCall& call) {
        std::fprintf(stderr, "%s\n", plat::Utf16ToUtf8(call.text).c_str());
        return IDOK;
    });
    // A path on the command line is the shell's: relative to the current folder, not to the
    // executable's folder as the program's own names are.
    int result;
    if (argc == 2) {
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(argv[1], ec);
        if (ec) path = argv[1];
        result = SkinKit::LoadSkinFile(plat::Utf8ToUtf16(path.string()));
    } else {
        result = SkinKit::SetSkinPath();
    }
    Line("result\t" + std::to_string(result));
    for (const SkinKit::ResourceDefine& d : SkinKit::GetResourceDefines()) {
        Line("define\t" + U8(d.name) + "\t" + std::to_string(d.value));
    }
    const auto& windows = SkinKit::GetWindowRecords();
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const std::string wp = "window\t" + std::to_string(w) + "\t";
        for (const SkinKit::SkinField& f : SkinKit::DumpWindowRecord(windows[w]))
            Line(wp + U8(f.key) + "\t" + U8(f.value));
        for (std::size_t c = 0; c < windows[w].controls.size(); ++c) {
            const SkinKit::SkinControlEntry& e = *windows[w].controls[c];
            const std::string cp = "control\t" + std::to_string(w) + "\t" + std::to_string(c) + "\t";
            Line(cp + "keyword\t" + U8(e.keyword));
            const SkinKit::SkinControlType* t = SkinKit::FindControlType(e.keyword);
            if (!t || !e.record) continue;
            for (const SkinKit::SkinField& f : t->dump(*e.record)) Line(cp + U8(f.key) + "\t" + U8(f.value));
        }
    }
    SkinKit::ReleaseSkin();
    return result == SkinKit::kSkinOk ? 0 : 1;
}
