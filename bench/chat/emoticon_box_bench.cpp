// emoticon_box_build_ms: building the chat input bar's emoticon picker at its creation, over the
// generated pack (185 emoticons in three categories): the catalogue read, the box and its pages
// made, every picture loaded and the edit's picture table filled. Offscreen; prints `name value`
// lines, the median of the runs in milliseconds.
#include "chat/chat_edit_ctrl.h"
#include "chat/emotion_picker.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/respack/resource_mrg.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/ui_loop.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::ui::InstallMessagePump();

    const std::string run = ORMA_RUN_DIR;
    plat::SetModuleFolder(run);
    const std::u16string config = plat::Utf8ToUtf16(run + "/config.db");
    const std::u16string resource = plat::Utf8ToUtf16(run + "/resource");
    if (!Res_InitializeConfigfile(config.c_str(), resource.c_str())) {
        std::fprintf(stderr, "cannot read the pack: %s\n", Res_LastError().c_str());
        return 1;
    }
    g_pResourceMrg.store(Res_GetResMrgInstance());

    CWnd owner;
    owner.CreateEx(0, nullptr, u"bar", WS_POPUP | WS_VISIBLE, 100, 400, 400, 80, nullptr, 0);
    std::vector<double> runs;
    std::size_t entries = 0;
    for (int i = 0; i < 15; ++i) {
        CChatEditCtrl edit;
        edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(3, 30, 320, 60), &owner, 1000);
        auto box = std::make_unique<CEmotionGatherBox>();
        const auto t0 = std::chrono::steady_clock::now();
        const EmotionPickerBuild built = BuildEmotionPicker(*box, &owner, &edit);
        runs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (built != EmotionPickerBuild::Built) {
            std::fprintf(stderr, "the picker was not built\n");
            return 1;
        }
        entries = edit.PictureTable().size();
        box.reset();
        edit.DestroyWindow();
        plat::ui::PumpMessages();
    }
    if (entries != 185) {
        std::fprintf(stderr, "%zu emoticons in the table, not 185\n", entries);
        return 1;
    }
    std::sort(runs.begin(), runs.end());
    std::printf("emoticon_box_build_ms %.2f\n", runs[runs.size() / 2]);
    owner.DestroyWindow();
    Res_UnInitializeResMrg();
    return 0;
}
