// The room's user list (offscreen, the generated skin and resource pack):
//   user_list_add_1000_ms   1,000 members added one by one to the pane, each insertion re-sorting
//                           the list (the managers among them into the managers' list too)
//   user_list_paint_ms      one full paint of the all-members list control holding 1,000 rows
// Prints `name value` lines: the median of the runs, in milliseconds. Runs from the build's run
// folder, beside the skin and the pack.
#include "app/config_values.h"
#include "app/skin_colors.h"
#include "chat/wnd_user_list.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/web_engine.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMembers = 1000;
constexpr int kRuns = 5;
constexpr int kLevels[] = {1, 2, 3, 4, 5, 6, 9, 1000, 2000};

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

class Room : public CWnd { };

int Fail(const char* what)
{
    std::fprintf(stderr, "user_list_bench: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    plat::ui::web::PrepareWebEngine();
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();
    if (SkinKit::SetSkinPath() != 0) return Fail("no skin beside the program (run it from the run folder)");
    const std::u16string folder = plat::ModuleFolderW();
    if (!Res_InitializeConfigfile((folder + u"/resource/config.db").c_str(), (folder + u"/resource").c_str()))
        return Fail("no resource pack beside the program");
    g_pResourceMrg.store(Res_GetResMrgInstance());
    LoadSkinColorsFromResMrg();

    CRefPtr<CUserObject> own(new CUserObject(1));
    own->level = 4;
    CClientRoomObject roomRecord(3001, nullptr);
    std::vector<CRefPtr<CUserObject>> members;
    for (int i = 0; i < kMembers; ++i) {
        CRefPtr<CUserObject> user(new CUserObject(100000 + (i * 7919) % 900000));
        user->nickname = u"会员" + plat::Utf8ToUtf16(std::to_string(i));
        user->level = kLevels[i % std::size(kLevels)];
        user->decocolor = (i * 2654435761u) & 0xFFFFFF;
        members.push_back(user);
    }

    Room room;
    if (!room.CreateEx(0, nullptr, u"room", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 700, 1100, nullptr, 0))
        return Fail("the room window was not made");
    std::vector<double> adds, paints;
    for (int run = 0; run < kRuns; ++run) {
        auto list = std::make_unique<CWndUserList>();
        list->SetOwnUser(own.Get());
        list->SetRoom(&roomRecord);
        if (!list->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &room, 20008))
            return Fail("the user list was not made");
        list->MoveWindow(0, 0, 210, 1000, TRUE);
        plat::ui::PumpMessages();
        const auto start = Clock::now();
        for (const auto& user : members) list->AddUser(user, 0, 0);
        adds.push_back(Ms(start, Clock::now()));
        if (list->AllList().List().GetItemCount() != kMembers) return Fail("the list does not hold every member");

        // A full paint: the control's own paint into its window, made valid again each time.
        CWnd& control = list->AllList().List();
        for (int i = 0; i < 10; ++i) {
            control.Invalidate(FALSE);
            const auto paintStart = Clock::now();
            control.UpdateWindow();
            paints.push_back(Ms(paintStart, Clock::now()));
        }
        list->DestroyWindow();
        plat::ui::PumpMessages();
    }
    std::printf("user_list_add_1000_ms %.2f\n", Median(adds));
    std::printf("user_list_paint_ms %.2f\n", Median(paints));
    room.DestroyWindow();
    Res_UnInitializeResMrg();
    return 0;
}
