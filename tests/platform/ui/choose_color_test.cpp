// The colour dialog: the real QColorDialog answered by a person's OK or Cancel (found as the
// application's modal widget while it runs), and the hook that answers in its place.
#include "platform/ui/choose_color.h"

#include "ui_test_util.h"

#include <QColor>
#include <QColorDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace {

class ChooseColorTest : public ::testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { plat::ui::SetChooseColorHook({}); }

    // Runs ChooseColorW with `flags` and `start`; `answer` acts on the dialog once it shows and
    // records the colour it started from.
    BOOL Run(DWORD flags, COLORREF start, const std::function<void(QColorDialog&)>& answer, COLORREF& result,
             QColor& shown)
    {
        bool answered = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
            if (!dialog || answered) return;
            answered = true;
            shown = dialog->currentColor();
            answer(*dialog);
        });
        poll.start();
        CHOOSECOLORW cc{};
        cc.lStructSize = sizeof cc;
        cc.rgbResult = start;
        cc.Flags = flags;
        const BOOL chosen = ChooseColorW(&cc);
        poll.stop();
        EXPECT_TRUE(answered);
        result = cc.rgbResult;
        return chosen;
    }
};

// OK takes the chosen colour (as 0x00BBGGRR); Cancel leaves the record as it was. The dialog
// starts from the record's colour with CC_RGBINIT, from black without.
TEST_F(ChooseColorTest, TheDialogGivesTheChosenColourOrLeavesTheRecord)
{
    struct Row {
        const char* what;
        DWORD flags;
        COLORREF start;
        bool ok;
        QColor shown;
        BOOL chosen;
        COLORREF result;
    };
    const Row rows[] = {
        {"OK from the record's colour", CC_RGBINIT, RGB(10, 20, 30), true, QColor(10, 20, 30), TRUE, RGB(200, 100, 50)},
        {"OK from black", 0, RGB(10, 20, 30), true, QColor(0, 0, 0), TRUE, RGB(200, 100, 50)},
        {"Cancel", CC_RGBINIT, RGB(10, 20, 30), false, QColor(10, 20, 30), FALSE, RGB(10, 20, 30)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        COLORREF result = 0;
        QColor shown;
        const BOOL chosen = Run(
            row.flags, row.start,
            [&](QColorDialog& d) {
                d.setCurrentColor(QColor(200, 100, 50));
                if (row.ok)
                    d.accept();
                else
                    d.reject();
            },
            result, shown);
        EXPECT_EQ(chosen, row.chosen);
        EXPECT_EQ(result, row.result);
        EXPECT_EQ(shown, row.shown);
    }
}

// The hook answers instead of the dialog; what it wrote before cancelling is not kept.
TEST_F(ChooseColorTest, TheHookAnswersAndItsCancelChangesNothing)
{
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        plat::ui::SetChooseColorHook([ok](CHOOSECOLORW& cc) {
            cc.rgbResult = RGB(1, 2, 3);
            return ok;
        });
        CHOOSECOLORW cc{};
        cc.rgbResult = RGB(9, 9, 9);
        EXPECT_EQ(ChooseColorW(&cc), ok ? TRUE : FALSE);
        EXPECT_EQ(cc.rgbResult, ok ? RGB(1, 2, 3) : RGB(9, 9, 9));
    }
    EXPECT_EQ(ChooseColorW(nullptr), FALSE);
}

}  // namespace
