// The session singleton: its interface slots, the image-upload calls (through a recording
// client) and the shut-down's folder deletion, which never leaves the upload folder.
#include "session_test_support.h"

#include "platform/base/files.h"
#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/client_room_manager.h"
#include "session/image_relay.h"
#include "session/user_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace sessiontest {
namespace {

// One recorded call on the image client, with what naming the method and the arguments packed into
// the rest. For init, a is the folder and b the numbers and kind joined by commas; for upload, a
// is kind, name and flag joined by bars, b the host and n the port. Tests read these by index, so
// the order of entries matters as much as their content.
struct Call {
    std::string what;
    std::string a, b;
    unsigned long n = 0;
};
// Kept outside the client because its destructor also writes here: the log has to outlive the
// object it describes.
std::vector<Call> g_calls;
// What get_imagefile_name answers. With 0 the application goes on to upload, with
// kImageAlreadyNamed it reports success without uploading, and with -1 it fails.
int g_nameResult = 0;

class RecordingRelay : public CImageRelayInterface {
public:
    // Recorded so that a test can tell when the application deletes the client, and that fini came
    // first.
    ~RecordingRelay() override { g_calls.push_back(Call{"destroy", "", "", 0}); }
    int init(const char16_t* folder, unsigned int a, unsigned int b, unsigned int c, int d, int e,
             const char* kind) override
    {
        // The numbers become one string, so a single comparison checks each value and its
        // position.
        g_calls.push_back({"init", plat::Utf16ToUtf8(folder),
                           std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
                               std::to_string(d) + "," + std::to_string(e) + "," + kind,
                           0});
        return 0;
    }
    int get_imagefile_name(const char16_t* path, char* name, char flag) override
    {
        // Adding the flag to '0' gives a readable digit only for 0 to 9.
        g_calls.push_back({"name", plat::Utf16ToUtf8(path), std::string(1, static_cast<char>('0' + flag)), 0});
        // Writes 10 bytes with the terminator into the caller's buffer, whatever result is
        // returned next.
        std::strcpy(name, "pic-1.jpg");
        return g_nameResult;
    }
    int upload_imagefile(const char* kind, const char* name, char flag, const char* host, std::uint16_t port) override
    {
        // to_string takes the char as a number, so flag 1 is logged as "1" and not as the
        // character with code 1.
        g_calls.push_back({"upload", std::string(kind) + "|" + name + "|" + std::to_string(flag), host, port});
        return 0;
    }
    int fini() override
    {
        g_calls.push_back(Call{"fini", "", "", 0});
        return 0;
    }
};

// Returns a new object on each call; the application deletes it, which the "destroy" entries show.
CImageRelayInterface* MakeRecording() { return new RecordingRelay; }

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log and the name result are globals shared by the tests of this process, so each
        // test starts by resetting them.
        g_calls.clear();
        g_nameResult = 0;
        SetImageRelayFactory(MakeRecording);
        char tmpl[] = "/tmp/orma_app_XXXXXX";
        // mkdtemp overwrites the X characters in place, which is why tmpl is a writable array and
        // not a pointer to a literal.
        m_dir = ::mkdtemp(tmpl);
        // The application builds its upload folder below the module folder, so the files a test
        // makes stay inside this temporary directory.
        plat::SetModuleFolder(m_dir);
    }
    void TearDown() override
    {
        SetImageRelayFactory(nullptr);
        plat::SetModuleFolder("");
        std::filesystem::remove_all(m_dir);
    }
    std::string m_dir;
};

TEST_F(ApplicationTest, SlotsBeforeAndAfterInit)
{
    CClientApplication app;
    EXPECT_STREQ(app.GetVersion(), "1.0.01");
    EXPECT_EQ(app.GetInputMsg(), nullptr);
    EXPECT_EQ(app.GetUserManager(), nullptr);
    EXPECT_EQ(app.GetRoomManager(), nullptr);
    EXPECT_EQ(app.GetReservedPointer(), nullptr);
    EXPECT_EQ(app.GetReservedValue(), 0u);
    EXPECT_EQ(app.Reserved5(), 0);
    EXPECT_EQ(app.Reserved7(3), 0);
    EXPECT_EQ(app.LoginSession().state, 0u);
    ASSERT_TRUE(app.Init());
    EXPECT_NE(app.GetInputMsg(), nullptr);
    EXPECT_EQ(app.GetInputMsg()->Check(), 1);
    EXPECT_EQ(app.GetUserManager()->GetUserCount(), 0);
    EXPECT_EQ(app.GetRoomManager()->Check(), 1);
    EXPECT_NE(app.LoginConnection(), app.RoomConnection());
    EXPECT_STREQ(app.GetVersion(), "1.0.01");
    app.Shutdown();
    EXPECT_EQ(app.GetInputMsg(), nullptr);
    EXPECT_EQ(app.LoginConnection(), nullptr);
    app.Shutdown();  // twice is harmless
}

TEST_F(ApplicationTest, GetInstanceIsOneObject)
{
    // The instance is fetched before g_pClientApp is compared, so the test does not say whether
    // the pointer is set earlier.
    CClientApplication* a = CClientApplication::GetInstance();
    EXPECT_EQ(a, CClientApplication::GetInstance());
    EXPECT_EQ(a, g_pClientApp);
}

TEST_F(ApplicationTest, UploadBeforeInitCallsNothing)
{
    CClientApplication app;
    // Init alone makes no image client; that takes InitImageTransfer, which is left out here.
    ASSERT_TRUE(app.Init());
    std::u16string name;
    EXPECT_FALSE(app.UploadImageFile(u"/tmp/x.jpg", name));
    EXPECT_TRUE(g_calls.empty());
    app.Shutdown();
}

TEST_F(ApplicationTest, ImageTransferCallsInOrder)
{
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    // The user id becomes part of the folder name, here "1001temp", so it is set before the
    // transfer is initialised.
    app.OwnUser()->userid = 1001;
    app.Settings().imageServerHost = u"img.example";
    app.Settings().imageServerPort = 8081;
    ASSERT_TRUE(app.InitImageTransfer());
    const std::string folder = m_dir + "/skins/Orma/UpLoad/1001temp";
    EXPECT_TRUE(plat::DirectoryExists(folder));
    // Asserted, not just expected, because the next lines index into the log.
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].a, folder + "/");
    EXPECT_EQ(g_calls[0].b, "4194304,300000,4096,0,5,image");

    // A second initialisation finishes and replaces the first client before making the next.
    ASSERT_TRUE(app.InitImageTransfer());
    // One entry from the first initialisation plus fini, destroy and init from the second.
    ASSERT_EQ(g_calls.size(), 4u);
    EXPECT_EQ(g_calls[1].what, "fini");
    EXPECT_EQ(g_calls[2].what, "destroy");
    EXPECT_EQ(g_calls[3].what, "init");

    std::u16string name;
    EXPECT_TRUE(app.UploadImageFile(u"/tmp/shot.jpg", name));
    EXPECT_EQ(name, u"pic-1.jpg");
    ASSERT_EQ(g_calls.size(), 6u);
    EXPECT_EQ(g_calls[4].a, "/tmp/shot.jpg");
    // The name the client returned at entry 4 is the one handed to the upload at entry 5.
    EXPECT_EQ(g_calls[5].a, "kpfo|pic-1.jpg|1");
    EXPECT_EQ(g_calls[5].b, "img.example");
    EXPECT_EQ(g_calls[5].n, 8081u);

    // A picture the server already has: success with its name, no upload.
    g_nameResult = kImageAlreadyNamed;
    // Emptied so that the check below proves this call filled the name, not the earlier one.
    name.clear();
    EXPECT_TRUE(app.UploadImageFile(u"/tmp/shot.jpg", name));
    EXPECT_EQ(name, u"pic-1.jpg");
    EXPECT_EQ(g_calls.back().what, "name");
    g_nameResult = -1;
    EXPECT_FALSE(app.UploadImageFile(u"/tmp/shot.jpg", name));
    EXPECT_FALSE(app.UploadImageFile(u"", name));
    app.Shutdown();
}

TEST_F(ApplicationTest, ShutdownDeletesOnlyTheTwoWorkFolders)
{
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    app.OwnUser()->userid = 7;
    ASSERT_TRUE(app.InitImageTransfer());
    const std::string upload = m_dir + "/skins/Orma/UpLoad";
    ASSERT_TRUE(plat::CreateDirectories(upload + "/7src"));
    ASSERT_TRUE(plat::CreateDirectories(upload + "/8temp"));
    // A file inside makes the folder non-empty, so a plain removal of an empty directory would not
    // be enough.
    std::ofstream(upload + "/7temp/a.jpg") << "x";
    app.Shutdown();
    EXPECT_FALSE(plat::DirectoryExists(upload + "/7temp"));
    EXPECT_FALSE(plat::DirectoryExists(upload + "/7src"));
    // Belongs to user 8, while the application is logged in as 7: only folders with its own id may
    // go.
    EXPECT_TRUE(plat::DirectoryExists(upload + "/8temp"));
    EXPECT_EQ(g_calls.back().what, "destroy");
}

TEST_F(ApplicationTest, WithoutAModuleFolderNothingIsCreatedOrDeleted)
{
    // With the root as module folder UploadFolder gives an empty path, so InitImageTransfer fails
    // instead of working directly under "/".
    plat::SetModuleFolder("/");
    CClientApplication app;
    ASSERT_TRUE(app.Init());
    EXPECT_EQ(app.UploadFolder("temp"), "");
    EXPECT_FALSE(app.InitImageTransfer());
    app.Shutdown();
}

}  // namespace
}  // namespace sessiontest
