// The user list tests' fixture: a program folder of the test's own (the run folder's skins linked
// in, a copy of the generated pack with the ranking levels below), a plain top-level window that
// holds the real user list pane, the frame's hosts writing down what the list asks, a room record
// and the own member, on a manual clock.
//
// Levels added to the pack (none has a right):
//   11  sort order 5          12  sort order 4
//   14  sort order 0xFFFF (as the rank half: -1)
//   15  sort order 65537 (the level half wraps: 65537 * 65536 is 65536 modulo 2^32)
// The generated ones: 2 member (no right 15, 65, 76 or 79), 4 manager (rights 15, 65, 76, 79).
//
// Which thread calls: the test's main thread.
#pragma once

#include "client_start.h"
#include "recording_hosts.h"

#include "app/config_values.h"
#include "app/skin_colors.h"
#include "chat/wnd_user_list.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace userlisttest {

inline const std::string kRunDir = ORMA_RUN_DIR;

inline bool ExecSql(const std::string& db, const char* sql)
{
    sqlite3* h = nullptr;
    if (sqlite3_open(db.c_str(), &h) != SQLITE_OK) {
        sqlite3_close(h);
        return false;
    }
    const bool ok = sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// The ranking levels of the table above.
inline const char* RankingLevelsSql()
{
    return "INSERT INTO levels VALUES(11, 'r11', 'r11', 5, 0, 0, '', 'resource/level/2_1.bmp', '');"
           "INSERT INTO levels VALUES(12, 'r12', 'r12', 4, 0, 0, '', 'resource/level/3_1.bmp', '');"
           "INSERT INTO levels VALUES(14, 'r14', 'r14', 65535, 0, 0, '', '', 'resource/level/4_2.bmp');"
           "INSERT INTO levels VALUES(15, 'r15', 'r15', 65537, 0, 0, '', '', '');";
}

// A window that stands in for the room window: the pane's parent, and the frame the hosts send
// the member actions to (it answers them 0).
class StandInRoom : public CWnd { };

class UserListTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(testsupport::StartSkinnedQt("user-list-test", true));
        namespace fs = std::filesystem;
        std::string tmpl = "/tmp/orma-user-list-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        s_folder = tmpl;
        std::error_code ec;
        for (const char* name : {"skins", "Skins"})
            fs::create_directory_symlink(kRunDir + "/" + name, s_folder + "/" + name, ec);
        fs::create_directories(s_folder + "/resource", ec);
        for (const auto& entry : fs::directory_iterator(kRunDir + "/resource", ec))
            if (entry.path().filename() != "config.db")
                fs::create_symlink(entry.path(), s_folder + "/resource/" + entry.path().filename().string(), ec);
        const std::string pack = s_folder + "/resource/config.db";
        fs::copy_file(kRunDir + "/resource/config.db", pack, fs::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec);
        ASSERT_TRUE(ExecSql(pack, RankingLevelsSql()));
        plat::SetModuleFolder(s_folder);
        const std::u16string folder = plat::Utf8ToUtf16(s_folder);
        ASSERT_TRUE(Res_InitializeResMrg(folder.c_str(), (folder + u"/resource/config.db").c_str(),
                                         (folder + u"/resource").c_str(), u"", 0));
        g_pResourceMrg.store(Res_GetResMrgInstance());
        InitClientSettings();
        g_pResourceMrg.load()->GetClientSettings(g_clientSettings);
        LoadSkinColorsFromResMrg();
    }
    static void TearDownTestSuite()
    {
        Res_UnInitializeResMrg();
        g_pResourceMrg.store(nullptr);
        plat::SetModuleFolder("");
        std::error_code ec;
        std::filesystem::remove_all(s_folder, ec);
    }

    void SetUp() override
    {
        m_own = CRefPtr<CUserObject>(new CUserObject(1001));
        m_own->nickname = u"爱丽丝";
        m_own->password = "secret";
        m_own->level = 2;
        m_room = std::make_unique<CClientRoomObject>(3001, nullptr);
        ASSERT_TRUE(m_window.CreateEx(0, nullptr, u"room", WS_OVERLAPPED | WS_VISIBLE | WS_CLIPCHILDREN, 100, 100, 700,
                                      560, nullptr, 0));
        m_hosts.SetWindow(m_window.GetSafeHwnd());
        MakeList();
    }
    void TearDown() override
    {
        m_list.reset();
        if (m_window.GetSafeHwnd()) m_window.DestroyWindow();
        plat::ui::PumpMessages();
    }

    // The pane in the stand-in room at (400, 60), 210 x 400, with the own member and the room.
    void MakeList()
    {
        m_list = std::make_unique<CWndUserList>(&m_hosts);
        m_list->SetOwnUser(m_own.Get());
        m_list->SetRoom(m_room.get());
        ASSERT_TRUE(m_list->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                   RECT{0, 0, 0, 0}, &m_window, 20008));
        m_list->MoveWindow(400, 60, 210, 400, TRUE);
        plat::ui::PumpMessages();
    }

    // A member in the room's table (as the session keeps them) with its record.
    CRefPtr<CUserObject> Member(std::int32_t id, const std::u16string& nick, int level, std::uint32_t status = 0)
    {
        CRefPtr<CUserObject> user(new CUserObject(id));
        user->nickname = nick;
        user->level = level;
        m_room->AddUser(status, user);
        return user;
    }

    CSkinUserListCtrl& AllControl() { return m_list->AllList().List(); }
    CSkinUserListCtrl& ManagersControl() { return m_list->ManagersList().List(); }

    // The ids the list shows, top to bottom, read from its id column.
    static std::vector<std::u16string> Ids(CSkinUserListCtrl& list)
    {
        std::vector<std::u16string> out;
        for (int row = 0; row < list.GetItemCount(); ++row) out.push_back(list.GetItemText(row, 3));
        return out;
    }
    std::u16string Caption(UINT tab) const
    {
        char16_t text[64] = {};
        GetWindowTextW(::GetDlgItem(m_list->GetSafeHwnd(), static_cast<int>(tab)), text, 64);
        return text;
    }

    // The centre of a row in the list control's client coordinates.
    static QPoint RowCentre(CSkinUserListCtrl& list, int row, int column = 2)
    {
        RECT r{};
        list.GetSubItemRect(row, column, LVIR_BOUNDS, r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static QWidget* Widget(CWnd& window) { return plat::ui::WidgetForWindow(window.GetSafeHwnd()); }

    // Moves the clock in 10 ms steps, serving the timers at each.
    void Advance(std::uint64_t ms)
    {
        for (std::uint64_t done = 0; done < ms; done += 10) {
            m_clock.Advance(10);
            plat::ui::PumpMessages();
        }
    }

    static inline std::string s_folder;
    plat::ManualClock m_clock{1000000, 1700000000000LL};
    plat::ScopedClock m_scoped{m_clock};
    StandInRoom m_window;
    testsupport::RecordingHosts m_hosts;
    CRefPtr<CUserObject> m_own;
    std::unique_ptr<CClientRoomObject> m_room;
    std::unique_ptr<CWndUserList> m_list;
};

}  // namespace userlisttest
