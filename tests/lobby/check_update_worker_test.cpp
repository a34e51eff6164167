// The update check's steps without their window, against the community web fixture in a private
// program folder: the updater kept when its digest matches, downloaded (as data) when it does
// not, the two failure statuses, the bounded stalled download, the logo files, and the worker
// run on its own thread while this one polls the status as the window's timer does.
#include "check_update_support.h"

#include "lobby/check_update_worker.h"
#include "lobby/wnd_check_update.h"

#include <sys/stat.h>

#include <thread>

namespace {

using check_test::Md5Sum;

class CheckWorker : public check_test::ProgramFolderTest { };

TEST_F(CheckWorker, MatchingUpdaterIsKeptAndNothingDownloaded)
{
    PutUpdater(check_test::kPayload);
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(g_bCheckDone.load(), 1);
    EXPECT_EQ(Asked(check_test::kUpdaterPath), 0);
    // The settings step ran: the room counters and the preference byte.
    for (LONG counter : g_clientSettings.roomCounters) EXPECT_EQ(counter, -1);
    EXPECT_EQ(g_clientSettings.preference17650, 1);
}

TEST_F(CheckWorker, MismatchDownloadsThePayloadAsData)
{
    PutUpdater(check_test::kLogoHtm);  // some other file
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(Asked(check_test::kUpdaterPath), 1);
    const std::string updater = folder + "/OMupdate.exe";
    EXPECT_EQ(Md5Sum(updater), Md5Sum(check_test::kPayload));
    struct stat st { };
    ASSERT_EQ(::stat(updater.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(CheckWorker, MissingUpdaterIsDownloaded)
{
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(Md5Sum(folder + "/OMupdate.exe"), Md5Sum(check_test::kPayload));
}

TEST_F(CheckWorker, FailedOrStalledDownloadFailsAndKeepsTheOldUpdater)
{
    struct Row {
        const char* name;
        const char* route;
    };
    for (const Row row : {Row{"not found", R"({"status": 404})"}, Row{"stalled", R"({"stall": true})"},
                          Row{"cut", R"({"fixture_file": "community/updater_payload.bin", "cut": 10})"}}) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(web->Route("/update\\OMupdate.exe", row.route));
        PutUpdater(check_test::kLogoHtm);
        g_nCheckStatus = 0;
        g_bCheckDone = 0;
        CheckUpdateWorker::Limits limits;
        limits.updaterTimeoutMs = 1500;  // the stalled server: the bound ends the wait
        CheckUpdateWorker(u"ok", limits).Run();
        EXPECT_EQ(g_nCheckStatus.load(), kCheckUpdaterFailed);
        EXPECT_EQ(g_bCheckDone.load(), 1);
        EXPECT_EQ(Md5Sum(folder + "/OMupdate.exe"), Md5Sum(check_test::kLogoHtm));
        Res_UnInitializeResMrg();
    }
}

TEST_F(CheckWorker, ResourceManagerFailure)
{
    ASSERT_TRUE(app_test::ExecSql(folder + "/resource/config.db", "DROP TABLE levels"));
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckResourceFailed);
    EXPECT_EQ(g_bCheckDone.load(), 1);
    EXPECT_TRUE(PathsAsked().empty());
}

TEST_F(CheckWorker, LogoFlagFetchesImageThenPage)
{
    PutUpdater(check_test::kPayload);
    SetLogoFlag(1);
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(PathsAsked(), (std::vector<QString>{"/logo/loginlogo.gif", "/logo/loginlogo.htm"}));
    EXPECT_EQ(app_test::ReadText(folder + "/skins/ui/loginlogo.gif"), app_test::ReadText(check_test::kLogoGif));
    EXPECT_EQ(app_test::ReadText(folder + "/skins/ui/loginlogo.htm"), app_test::ReadText(check_test::kLogoHtm));
}

TEST_F(CheckWorker, LogoFailuresAreSilent)
{
    PutUpdater(check_test::kPayload);
    SetLogoFlag(1);
    ASSERT_TRUE(web->Route("/logo/loginlogo.gif", R"({"status": 500})"));
    std::ofstream(folder + "/skins/ui/loginlogo.htm") << "kept";
    CheckUpdateWorker(u"ok").Run();
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    // The page is fetched only after the image arrived.
    EXPECT_EQ(PathsAsked(), (std::vector<QString>{"/logo/loginlogo.gif"}));
    EXPECT_EQ(app_test::ReadText(folder + "/skins/ui/loginlogo.htm"), "kept");
    EXPECT_FALSE(std::filesystem::exists(folder + "/skins/ui/loginlogo.gif"));
}

// As the window runs it: the steps on a thread of their own, the status polled from this one
// until the done flag; the final status is then the one the steps left (run under TSan).
TEST_F(CheckWorker, ThreadReportsThroughTheFlags)
{
    SetLogoFlag(1);
    std::thread worker(&CWndCheckUpdate::CheckThread, std::u16string(u"ok"), CheckUpdateWorker::Limits{});
    int seen = 0;
    while (g_bCheckDone.load() == 0) seen = g_nCheckStatus.load();
    worker.join();
    EXPECT_TRUE(seen == kCheckRunning || seen == kCheckSucceeded) << seen;
    EXPECT_EQ(g_nCheckStatus.load(), kCheckSucceeded);
    EXPECT_EQ(Md5Sum(folder + "/OMupdate.exe"), Md5Sum(check_test::kPayload));
}

}  // namespace
