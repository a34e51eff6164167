// Shared set-up of the skinned window tests: one offscreen QApplication, a window class over the
// skinned base whose behaviour each test sets, tiny skins written into a temporary folder, real
// mouse input at screen points, and a fixture that proves every test gives back each window, GDI
// object, image list and icon it made.
#pragma once

#include "platform/base/files.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/cwnd.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_loader.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace skinwin {

QApplication& App();

// A window class of the tests: its skin window id is given to the constructor; it turns drag
// resizing on in its creation handler (unless told not to), can keep controls in place, and
// hands every message to an optional hook first.
class TestSkinWnd : public SkinKit::CSkinBaseWnd {
public:
    explicit TestSkinWnd(int id, CWnd* parent = nullptr) : CSkinBaseWnd(parent), m_id(id) { }
    void SetSkinWindowID() override { m_skinWindowId = m_id; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    bool dragResize = true;
    // Answers WM_CAN_MOVE_CHILD for a control; null: the base's answer.
    std::function<bool(HWND control)> canMove;
    // Runs at the end of the window class's WM_CREATE handler.
    std::function<void(TestSkinWnd*)> onCreate;
    // Sees every message first; true with *result to answer it without the base.
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;
    // Every WM_COMMAND, WM_NOTIFY and child message received (message, wParam, lParam).
    std::vector<MSG> received;

protected:
    int OnCreate(CREATESTRUCTW* cs);
    LRESULT OnCanMoveChild(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    int m_id;
};

// A skin written into a temporary folder: section lines (UTF-8, joined with CRLF and written
// UTF-16LE with its mark), "Resource.h" defines and bitmaps.
class TinySkin {
public:
    TinySkin();
    ~TinySkin();
    TinySkin(const TinySkin&) = delete;
    TinySkin& operator=(const TinySkin&) = delete;

    void Define(const std::string& name, int value) { m_defines.emplace_back(name, value); }
    void Image(const std::string& name, const QImage& image) { m_images[name] = image; }
    void Raw(const std::string& name, const std::string& bytes) { m_raw[name] = bytes; }
    void Lines(const std::vector<std::string>& lines) { m_lines.insert(m_lines.end(), lines.begin(), lines.end()); }
    // A window section with four state images of width x height drawn by `paint(state)`.
    void Window(const std::string& ids, int id, const std::vector<std::string>& extraKeys = {});
    // Writes the files and loads the skin: SkinKit::LoadSkinFile's result.
    int Load();
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::vector<std::string> m_lines;
    std::vector<std::pair<std::string, int>> m_defines;
    std::map<std::string, QImage> m_images;
    std::map<std::string, std::string> m_raw;
};

// A picture of width x height whose pixel (x, y) holds x in red, y in green and `blue` in blue:
// every cut-out can be checked against where it came from.
QImage CoordinateImage(int width, int height, int blue);
// A plain picture.
QImage FilledImage(int width, int height, QRgb colour);

// The pixels of a bitmap (RGB32), and of a window's client area as it shows with its children.
QImage BitmapImage(HBITMAP bitmap);
QImage WindowPicture(HWND hwnd);

// Left-button input at a screen point, sent to the window's widget as Qt events.
void LeftPress(HWND hwnd, POINT screen);
void MouseMoveTo(HWND hwnd, POINT screen, bool leftDown = false);
void LeftRelease(HWND hwnd, POINT screen);
// A click on a window at a client point.
void ClickAt(HWND hwnd, POINT client);
POINT ScreenOf(HWND hwnd, POINT client);
RECT WindowRectOf(HWND hwnd);
RECT ClientRectIn(HWND parent, HWND child);

// Counts every kind of GDI object, the live windows, image lists and icons before a test and
// checks they are back to those counts after it.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

private:
    long m_gdi[static_cast<int>(plat::GdiObjectType::Count)] = {};
    int m_windows = 0;
    int m_imageLists = 0;
    int m_icons = 0;
};

// The run folder's generated skins.
std::u16string GeneratedSkin();
std::u16string GallerySkin();

}  // namespace skinwin
