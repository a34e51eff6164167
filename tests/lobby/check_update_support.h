// Helpers of the update-check tests: a private program folder (a copy of the generated resource
// pack, "skins/ui", an empty "usersetting.ini" as start-up leaves it) that the module folder
// points at, the session's own record, the community web fixture serving the logo and the
// updater, and md5sum as the independent digest.
#pragma once

#include "app/config_values.h"
#include "app_test_support.h"
#include "community_web_client.h"
#include "lobby/check_update_worker.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "session/client_application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace check_test {

inline const std::string kPayload =
    app_test::kSourceDir + "/tests/fixtures/community_web/community/updater_payload.bin";
inline const std::string kLogoGif = app_test::kSourceDir + "/tests/fixtures/community_web/community/loginlogo.gif";
inline const std::string kLogoHtm = app_test::kSourceDir + "/tests/fixtures/community_web/community/loginlogo.htm";

// The routes of the community's logo and updater, at the paths the pack is pointed at below.
inline QByteArray SiteConfig()
{
    return R"({"routes": {
        "/logo/loginlogo.gif": {"fixture_file": "community/loginlogo.gif"},
        "/logo/loginlogo.htm": {"fixture_file": "community/loginlogo.htm"},
        "/update\\OMupdate.exe": {"fixture_file": "community/updater_payload.bin"}}})";
}

inline const QString kUpdaterPath = QStringLiteral("/update\\OMupdate.exe");

// md5sum's lower-case digest of a file; empty when it cannot be read.
inline std::string Md5Sum(const std::string& path)
{
    const std::string out = app_test::Capture("md5sum '" + path + "' 2>/dev/null");
    return out.size() >= 32 ? out.substr(0, 32) : std::string();
}

class ProgramFolderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CClientApplication::GetInstance()->Init();
        web = new CommunityWeb(SiteConfig());
        ASSERT_TRUE(web->Ready());
    }
    static void TearDownTestSuite()
    {
        delete web;
        web = nullptr;
    }
    void SetUp() override
    {
        folder = app_test::MakeProgramFolder(dir);
        std::filesystem::create_directories(folder + "/skins/ui");
        std::ofstream(folder + "/usersetting.ini", std::ios::binary) << "\xFF\xFE";
        Sql("UPDATE config SET value = '" + Url("/update") + "' WHERE key = 'UPDATE_CONFIG_XML_URL'");
        Sql("UPDATE client_settings SET value = '" + Url("/logo/loginlogo.gif") +
            "' WHERE field = 'login_logo_image_url'");
        Sql("UPDATE client_settings SET value = '" + Url("/logo/loginlogo.htm") +
            "' WHERE field = 'login_logo_page_url'");
        SetLogoFlag(0);
        SetDigest(Md5Sum(kPayload));
        plat::SetModuleFolder(folder);
        InitClientSettings();
        g_serverLines.Clear();
        g_nCheckStatus = 0;
        g_bCheckDone = 0;
        ASSERT_TRUE(LoadConfigDb());
        requestsBefore = static_cast<int>(web->Requests().size());
    }
    void TearDown() override
    {
        Res_UnInitializeResMrg();
        plat::SetModuleFolder({});
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(web->Port()) + path; }
    void Sql(const std::string& sql) { ASSERT_TRUE(app_test::ExecSql(folder + "/resource/config.db", sql)) << sql; }
    void SetLogoFlag(int flag)
    {
        Sql("UPDATE client_settings SET value = " + std::to_string(flag) + " WHERE field = 'login_logo_flag'");
    }
    void SetDigest(const std::string& digest)
    {
        Sql("UPDATE client_settings SET value = '" + digest + "' WHERE field = 'updater_md5'");
    }
    void PutUpdater(const std::string& from) const
    {
        std::filesystem::copy_file(from, folder + "/OMupdate.exe", std::filesystem::copy_options::overwrite_existing);
    }
    // Paths asked since this test began, in order.
    std::vector<QString> PathsAsked() const
    {
        std::vector<QString> out;
        const auto all = web->Requests();
        for (std::size_t i = static_cast<std::size_t>(requestsBefore); i < all.size(); ++i) out.push_back(all[i].path);
        return out;
    }
    int Asked(const QString& path) const
    {
        int n = 0;
        for (const QString& p : PathsAsked()) n += p == path ? 1 : 0;
        return n;
    }

    static inline CommunityWeb* web = nullptr;
    app_test::TempDir dir;
    std::string folder;
    int requestsBefore = 0;
};

}  // namespace check_test
