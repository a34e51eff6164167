// The module folder the action-emoticon tests run the picker in: a fresh folder with the pack's
// sixteen action pictures and "default.gif" copied from the run folder, the run folder's
// resources linked, the resource manager loaded over it; the catalogues they write there; and the
// windows they look for.
#pragma once

#include "chat/act_emotion_catalog.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/window_internal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace acttest {

// The shown top-level window of class `cls` (the picker, the add dialog), or none.
inline HWND FindTopLevel(const char16_t* cls)
{
    for (HWND h : plat::ui::detail::TopLevelWindows()) {
        char16_t name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string_view(name) == cls && IsWindowVisible(h)) return h;
    }
    return nullptr;
}

inline std::u16string TextOf(HWND hwnd)
{
    char16_t buffer[300] = {};
    GetWindowTextW(hwnd, buffer, 300);
    return buffer;
}

// The fixed halves of the test catalogues, and the member's own ones.
inline std::u16string FixedFirst(int n) { return u"动作" + plat::Utf8ToUtf16(std::to_string(n)); }
inline std::u16string OwnFirst(int n) { return u"自己" + plat::Utf8ToUtf16(std::to_string(n)); }

// A catalogue as an outside editor writes it (UTF-16LE with its mark, CRLF): `count` sections,
// 1-16 with the fixed pictures, later ones with "default.gif"; `countLine` replaces the
// "emotion_num" line (empty: none).
inline std::string Catalogue(int count, const std::string& countLine)
{
    std::u16string text = u"[common]\r\n";
    if (!countLine.empty()) text += plat::Utf8ToUtf16(countLine) + u"\r\n";
    for (int n = 1; n <= count; ++n) {
        const std::u16string s = plat::Utf8ToUtf16(std::to_string(n));
        const bool fixed = n < kFirstOwnActSection;
        text += u"[" + s + u"]\r\npath=" + (fixed ? s + u".gif" : std::u16string(u"default.gif")) + u"\r\n";
        text += u"tooltip1=" + (fixed ? FixedFirst(n) : OwnFirst(n)) + u"\r\ntooltip2=一下\r\n";
    }
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

class ActEmotionFolder {
public:
    // Makes the folder (its name starts with `prefix`) and makes it the module folder; call it
    // under ASSERT_NO_FATAL_FAILURE.
    void Make(const std::string& prefix)
    {
        namespace fs = std::filesystem;
        const std::string run = ORMA_RUN_DIR;
        std::string tmpl = "/tmp/" + prefix + "-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        m_path = tmpl;
        std::error_code ec;
        fs::create_directories(Pictures(), ec);
        for (int n = 1; n < kFirstOwnActSection; ++n)
            fs::copy_file(run + "/skins/ui/ActEmotions/" + std::to_string(n) + ".gif",
                          Pictures() / (std::to_string(n) + ".gif"), ec);
        fs::copy_file(run + "/skins/ui/ActEmotions/default.gif", Pictures() / "default.gif", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::create_directory_symlink(run + "/resource", m_path / "resource", ec);
        ASSERT_FALSE(ec) << ec.message();
        plat::SetModuleFolder(m_path.string());
        const std::u16string folder = plat::Utf8ToUtf16(m_path.string());
        ASSERT_TRUE(Res_InitializeResMrg(folder.c_str(), (folder + u"/resource/config.db").c_str(),
                                         (folder + u"/resource").c_str(), u"", 0));
        g_pResourceMrg.store(Res_GetResMrgInstance());
    }
    // Unloads the resource manager, forgets the module folder and deletes the folder.
    void Remove()
    {
        Res_UnInitializeResMrg();
        plat::SetModuleFolder("");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path Pictures() const { return m_path / "skins" / "ui" / "ActEmotions"; }

private:
    std::filesystem::path m_path;
};

}  // namespace acttest
