// Shared set-up of the standard controls' tests: a logging parent window, the notifications the
// parent heard, real input on a control's widget, and the check that every test leaves no window
// and no GDI object behind.
#pragma once

#include "../ui_test_util.h"

#include "platform/ui/framework_controls.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// fontconfig (and, on a real X server, the X libraries) keep one-time caches for the life of the
// process; they are not ours to free. (Each control's test program is one file, which includes
// this header once; a program may name more libraries before including it.)
#ifndef ORMA_TEST_LSAN_SUPPRESSIONS
#define ORMA_TEST_LSAN_SUPPRESSIONS "leak:libfontconfig\n"
#endif
extern "C" const char* __lsan_default_suppressions() { return ORMA_TEST_LSAN_SUPPRESSIONS; }

inline HMENU IdOf(int id) { return reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)); }
inline LPARAM Str(const char16_t* s) { return reinterpret_cast<LPARAM>(s); }

// The WM_COMMAND notification codes `parent` got from `control`, in order.
inline std::vector<WORD> Notifications(HWND parent, HWND control)
{
    std::vector<WORD> out;
    for (const LoggedMsg& m : Log()) {
        if (m.hwnd == parent && m.msg == WM_COMMAND && reinterpret_cast<HWND>(m.lp) == control) {
            out.push_back(HIWORD(m.wp));
        }
    }
    return out;
}

inline std::u16string WindowText(HWND h)
{
    const int n = GetWindowTextLengthW(h);
    std::u16string s(static_cast<std::size_t>(n) + 1, u'\0');
    const int got = GetWindowTextW(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return s;
}

// A COLORREF as the opaque pixel of a grabbed picture.
inline QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }

// How many pixels of a picture are not `rgb`.
inline int PixelsOtherThan(const QImage& img, QRgb rgb)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) != (rgb & 0xFFFFFF);
    return n;
}

// The first and last columns where pixels of `rgb` show (lo > hi: none).
inline std::pair<int, int> InkColumns(const QImage& img, QRgb rgb)
{
    int lo = img.width(), hi = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    return {lo, hi};
}

// The pointer moving over a widget with no button down (QTest moves the real cursor instead,
// whose event goes to whatever window the platform finds there).
inline void HoverTo(QWidget* w, QPoint at)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Lets queued messages, timers and Qt events run.
inline void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        plat::ui::PumpMessages();
    }
}

// Stock objects live for the process: they are made before counting.
inline void MakeStockObjects()
{
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) GetStockObject(i);
    for (int i = 0; i < 32; ++i) GetSysColorBrush(i);
}

class ControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        Log().clear();
        CurrentHandler() = nullptr;
        MakeStockObjects();
        for (int t = 0; t < kKinds; ++t) before_[t] = plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t));
        windowsBefore_ = plat::ui::LiveWindowCount();
        parent_ = CreateWindowExW(0, LogClass(true), u"parent", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override
    {
        CurrentHandler() = nullptr;
        if (IsWindow(parent_)) DestroyWindow(parent_);
        Settle();
        plat::ui::FlushDestroyedWidgets();
        EXPECT_EQ(plat::ui::LiveWindowCount(), windowsBefore_) << "a window was left behind";
        for (int t = 0; t < kKinds; ++t) {
            EXPECT_EQ(plat::GdiLiveObjects(static_cast<plat::GdiObjectType>(t)), before_[t]) << "GDI object kind " << t;
        }
    }
    HWND Child(const char16_t* cls, const char16_t* text, DWORD style, int x, int y, int w, int h, int id,
               DWORD exStyle = 0)
    {
        return CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_, IdOf(id),
                               nullptr, nullptr);
    }
    static QWidget* Widget(HWND h) { return plat::ui::WidgetForWindow(h); }
    static QPoint Centre(HWND h)
    {
        RECT r{};
        GetClientRect(h, &r);
        return QPoint(r.right / 2, r.bottom / 2);
    }

    static constexpr int kKinds = static_cast<int>(plat::GdiObjectType::Count);
    long before_[kKinds] = {};
    int windowsBefore_ = 0;
    HWND parent_ = nullptr;
};

// A subclassing procedure for one window while the object lives (`fn` answers a message by
// returning true; the rest goes to the window's previous procedure).
class Subclass {
public:
    using Fn = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
    Subclass(HWND h, Fn fn) : hwnd_(h), fn_(std::move(fn))
    {
        old_ = SubclassWindowProc(h, [this](HWND hh, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            LRESULT r = 0;
            if (fn_ && fn_(hh, m, w, l, &r)) return r;
            return CallWindowProcW(old_, hh, m, w, l);
        });
    }
    ~Subclass()
    {
        if (IsWindow(hwnd_)) SubclassWindowProc(hwnd_, old_);
    }
    Subclass(const Subclass&) = delete;
    Subclass& operator=(const Subclass&) = delete;
    LRESULT Default(HWND h, UINT m, WPARAM w, LPARAM l) { return CallWindowProcW(old_, h, m, w, l); }

private:
    HWND hwnd_;
    Fn fn_;
    WNDPROC old_;
};
