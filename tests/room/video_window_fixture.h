// The video window's tests' fixture: the skinned client started once per program (no browser
// engine), the own member 1001 at level 2 with the rights of the generated resource pack, a
// stand-in frame window behind the recording hosts, a real media manager (not started unless a
// test starts it) over the wave file backend, and the room marked connected. Windows are made
// as the video-window manager makes them: created under the frame window, self flag, then user.
#pragma once

#include "qt_start.h"
#include "upload_folder_lock.h"
#include "recording_hosts.h"

#include "app/config_values.h"
#include "app/decoded_picture_handoff.h"
#include "app/frame_messages.h"
#include "app/room_connected.h"
#include "app/skin_colors.h"
#include "media/display/video_show_wnd.h"
#include "media/manager/client_media_manager.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/media/audio_backend.h"
#include "platform/media/wave_file_backend.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/menu.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "room/wnd_video.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reads what the window keeps for its pictures (the frame buffer the snapshot is taken from).
struct VideoWindowProbe {
    static std::vector<BYTE> FrameBuffer(CWndVideo& w)
    {
        plat::CritLock lock(w.m_bufferLock);
        if (!w.m_frameBuffer) return {};
        return std::vector<BYTE>(w.m_frameBuffer, w.m_frameBuffer + CWndVideo::kFrameBufferBytes);
    }
};

namespace videotest {

namespace fs = std::filesystem;

constexpr std::int32_t kOwnId = 1001;
constexpr std::int32_t kBobId = 1002;

class VideoWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testsupport::StartQt("video-window-test");
        ASSERT_EQ(SkinKit::SetSkinPath(), 0);
        CClientApplication* session = CClientApplication::GetInstance();
        ASSERT_NE(session, nullptr);
        session->Init();
        ASSERT_NE(session->OwnUser(), nullptr);
        // The rights and the settings as the login leaves them.
        const std::u16string folder = plat::ModuleFolderW();
        ASSERT_TRUE(Res_InitializeConfigfile((folder + u"/config.db").c_str(), (folder + u"/resource").c_str()))
            << Res_LastError();
        g_pResourceMrg.store(Res_GetResMrgInstance());
        ASSERT_NE(g_pResourceMrg.load(), nullptr);
        g_pResourceMrg.load()->GetClientSettings(g_clientSettings);
        // The menus' colours.
        ASSERT_TRUE(LoadSkinColorsFromResMrg());
    }
    static void TearDownTestSuite() { testsupport::ShutdownHoldingUploadLock(*CClientApplication::GetInstance()); }

    void SetUp() override
    {
        CUserObject* own = CClientApplication::GetInstance()->OwnUser();
        own->userid = kOwnId;
        own->nickname = u"爱丽丝";
        own->level = 2;
        g_clientSettings.ownAudioSending = 1;
        g_bRoomConnected = 1;
        m_useAudio.emplace(m_audio);
        m_frameWindow = MakeFrameWindow();
        ASSERT_NE(m_frameWindow, nullptr);
        m_hosts.SetWindow(m_frameWindow);
        m_media = std::make_unique<CClientMediaManager>();
        m_media->SetOwnUserId(kOwnId);
        m_media->SetAudioLevelCallback(&CWndVideo::FeedLevelSamples);
        // Streams are taken while the stream manager runs, as in an entered room.
        m_media->Streams()->StartThread();
        m_hosts.mediaManager = m_media.get();
        m_frameParent.Attach(m_frameWindow);
        ::unsetenv("ORMA_MSGBOX_SCRIPT");
        ::unsetenv("ORMA_MSGBOX_LOG");
    }
    void TearDown() override
    {
        m_windows.clear();
        m_hosts.mediaManager = nullptr;
        m_media.reset();
        m_frameParent.Detach();
        if (m_frameWindow) DestroyWindow(m_frameWindow);
        plat::ui::PumpMessages();
        m_useAudio.reset();
        g_bRoomConnected = 0;
    }

    // A plain top-level window standing in for the frame: the parent of the video windows and
    // the receiver of the member actions.
    static HWND MakeFrameWindow()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.lpszClassName = u"VideoTestFrame";
        AfxRegisterClass(&wc);
        HWND h = CreateWindowExW(0, u"VideoTestFrame", u"frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                 nullptr, nullptr, nullptr, nullptr);
        plat::ui::PumpMessages();
        return h;
    }

    // A window as the manager makes one, at (x, y) of the frame; `userId` 0 leaves it empty.
    CWndVideo* MakeWindow(std::int32_t userId, const std::u16string& name, bool self = false, int x = 10, int y = 10)
    {
        auto window = std::make_unique<CWndVideo>(nullptr, &m_hosts, &m_hosts);
        if (!window->Create(&m_frameParent)) return nullptr;
        window->SetUser(0, u"");
        window->SetWindowPos(nullptr, x, y, CWndVideo::kWidth, CWndVideo::kHeight, SWP_NOZORDER);
        if (userId != 0) {
            window->SetSelf(self ? TRUE : FALSE);
            window->SetUser(userId, name);
        }
        plat::ui::PumpMessages();
        m_windows.push_back(std::move(window));
        return m_windows.back().get();
    }

    static std::u16string Title(CWndVideo& w)
    {
        CWnd* title = w.GetDlgItem(CWndVideo::kTitle);
        if (!title) return u"<none>";
        char16_t text[256] = {};
        GetWindowTextW(title->GetSafeHwnd(), text, 256);
        return text;
    }

    static QWidget* Widget(HWND h) { return plat::ui::WidgetForWindow(h); }
    static QWidget* Control(CWndVideo& w, int id) { return Widget(GetDlgItem(w.GetSafeHwnd(), id)); }

    static void Click(CWndVideo& w, int id)
    {
        QWidget* c = Control(w, id);
        ASSERT_NE(c, nullptr) << id;
        QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
        plat::ui::PumpMessages();
    }

    static bool Checked(CWndVideo& w, int id)
    {
        return SendMessageW(GetDlgItem(w.GetSafeHwnd(), id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    static SIZE WindowSize(CWndVideo& w)
    {
        RECT r{};
        GetWindowRect(w.GetSafeHwnd(), &r);
        return SIZE{r.right - r.left, r.bottom - r.top};
    }

    static int MeterPos(CWndVideo& w)
    {
        return static_cast<int>(SendMessageW(GetDlgItem(w.GetSafeHwnd(), CWndVideo::kLevelMeter), PBM_GETPOS, 0, 0));
    }

    // 512 samples as the level buffer holds them (16-bit little-endian).
    static std::vector<BYTE> SampleBytes(const std::vector<std::int16_t>& samples)
    {
        std::vector<BYTE> out(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            out[2 * i] = static_cast<BYTE>(samples[i] & 0xFF);
            out[2 * i + 1] = static_cast<BYTE>((samples[i] >> 8) & 0xFF);
        }
        return out;
    }

    plat::WaveFileBackend m_audio;
    std::optional<plat::ScopedAudioBackend> m_useAudio;
    HWND m_frameWindow = nullptr;
    CWnd m_frameParent;
    testsupport::RecordingHosts m_hosts;
    std::unique_ptr<CClientMediaManager> m_media;
    std::vector<std::unique_ptr<CWndVideo>> m_windows;
};

}  // namespace videotest
