// chat_test_host: one member's client for the two-member chat tests, the real client as start-up
// makes it (tests/support/client_start.h) over the chat test pack as its program folder
// (chat_test_pack.h): it logs in through the real session against the fake login server, makes
// the real main frame the receiver of the session's events and enters room 3001 with the frame's
// own EnterRoom. Everything the member does goes through the real room window with real input
// events. A driver talks to it over its standard input and output with the commands of
// tests/support/client_commands.h, and one of its own:
//
//   later <ms>                 -> "ok": the wall clock (which the send rules read) moves on
//
// Usage: chat_test_host --account NAME --password PW --login-port N --room-port N
//                       [--media] [--tone HZ] [--played FOLDER]
//   --media    the member's network line is 0, so the room's first media servers carry his
//              audio and video (the camera is the one ORMA_CAMERA names)
//   --tone     the microphone plays a sine of that frequency, at a real microphone's pace
//   --played   sound is played into files: each playback writes "FOLDER/play-<n>.wav" when it
//              is closed
#include "chat_test_clock.h"
#include "upload_folder_lock.h"
#include "chat_test_pack.h"
#include "client_commands.h"
#include "client_start.h"
#include "media_manager_support.h"
#include "session_test_support.h"

#include "chat/chat_input_text.h"
#include "platform/base/text.h"
#include "platform/media/audio_backend.h"
#include "platform/media/wave_file_backend.h"
#include "platform/ui/ui_loop.h"
#include "session/client_application.h"
#include "session/user_object.h"
#include "shell/frame/main_frame.h"

#include <QApplication>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr DWORD kRoom = 3001;
constexpr DWORD kLoopbackHostOrder = 0x7F000001;

chattest::SteppedWallClock g_clock;

class Host {
public:
    Host(std::string account, std::string password, int loginPort, int roomPort, bool media)
        : m_account(std::move(account)), m_password(std::move(password)), m_loginPort(loginPort), m_roomPort(roomPort),
          m_media(media)
    { }

    bool Start()
    {
        if (!m_folder.Load()) return false;
        // The room font as the login reads it (nothing saved yet: the defaults).
        chatinput::ReadRoomFont(plat::Utf8ToUtf16(m_folder.IniFile()), g_clientSettings.roomFont);
        CClientApplication* session = CClientApplication::GetInstance();
        if (!sessiontest::LogIn(session, m_loginPort, plat::Utf8ToUtf16(m_account), m_password,
                                [](const std::function<bool()>& done) { return plat::ui::PumpUntil(done, 30000); }))
            return false;
        // No navigation download: the tests have no web server for it.
        session->OwnUser()->nettype = 2;
        m_frame = std::make_unique<CMainFrame>();
        if (!m_frame->Create(128, 0x860B0000, nullptr)) return false;
        // The menu's download has started (or not) with the frame: from here on the line only
        // chooses the room's media servers.
        if (m_media) session->OwnUser()->nettype = 0;
        m_frame->ShowWindow(SW_SHOW);
        plat::ui::SetMainWindow(m_frame->GetSafeHwnd());
        session->SetReceiverWindow(m_frame->GetSafeHwnd());
        static_cast<IFrameHost&>(*m_frame).EnterRoom(kRoom, 0, kLoopbackHostOrder, static_cast<WORD>(m_roomPort), u"");
        return true;
    }

    void Stop()
    {
        CClientApplication* session = CClientApplication::GetInstance();
        if (m_frame && m_frame->GetSafeHwnd()) m_frame->DestroyWindow();
        m_frame.reset();
        session->SetReceiverWindow(nullptr);
        testsupport::ShutdownHoldingUploadLock(*session);
        m_folder.Unload();
    }

    CMainFrame* Frame() const { return m_frame.get(); }

private:
    chattest::ProgramFolder m_folder;
    std::string m_account, m_password;
    int m_loginPort, m_roomPort;
    bool m_media;
    std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string account, password, played;
    int loginPort = 0, roomPort = 0;
    double tone = 0;
    bool media = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--media") {
            media = true;
            continue;
        }
        if (i + 1 >= argc) break;
        if (a == "--account") account = argv[++i];
        if (a == "--password") password = argv[++i];
        if (a == "--login-port") loginPort = std::atoi(argv[++i]);
        if (a == "--room-port") roomPort = std::atoi(argv[++i]);
        if (a == "--tone") tone = std::atof(argv[++i]);
        if (a == "--played") played = argv[++i];
    }
    // Sound through files when asked: a paced tone as the microphone (ten minutes of it), the
    // playback kept and written out.
    plat::WaveFileBackend playback;
    std::unique_ptr<mediatest::PacedCaptureBackend> microphone;
    std::unique_ptr<plat::ScopedAudioBackend> useAudio;
    if (tone > 0 || !played.empty()) {
        if (!played.empty()) playback.SetOutputFolder(played);
        microphone = std::make_unique<mediatest::PacedCaptureBackend>(
            playback, mediatest::Tone(tone > 0 ? tone : 1000.0, tone > 0 ? 600 * 22050 : 0));
        useAudio = std::make_unique<plat::ScopedAudioBackend>(*microphone);
    }
    plat::SetClock(&g_clock);
    if (!testsupport::StartClient("chat_test_host")) {
        clientchannel::Answer("fail start");
        return 1;
    }
    Host host(account, password, loginPort, roomPort, media);
    if (!host.Start()) {
        clientchannel::Answer("fail start");
        host.Stop();
        return 1;
    }
    clientchannel::ClientCommands commands([&host] { return host.Frame(); });
    commands.Add("later", [](const std::string& arg) {
        g_clock.Later(std::stoll(arg));
        clientchannel::Answer("ok");
    });
    // "quit" ends the loop without asking the windows to close (the frame would only hide).
    clientchannel::ServeStandardInput(commands, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    host.Stop();
    plat::SetClock(nullptr);
    return 0;
}
