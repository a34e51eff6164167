// The resize layout of a skinned window's controls: each control is anchored to the window's
// edges by the window's resize point, so where it goes depends only on its design rectangle and
// the window's current size. Also the layout record the creation pass keeps per control.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CWnd;

namespace SkinKit {

// How the layout treats a control, from its section keyword (compared without regard to case).
enum class LayoutKind {
    Anchored,   // per dimension: stays before the resize point, stretches across it, moves after it
    ComboBox,   // "COMBOBOX": anchored, with the height of its window as it is (its list's, not the skin's)
    FixedSize,  // "SPIN", "IPADDRESS": anchored, at its design size
};
LayoutKind LayoutKindOf(std::u16string_view keyword);

// The window's side of the layout: its design size (the background bitmap's, also its minimum
// size) and the resize point of its skin section.
struct LayoutFrame {
    int designWidth = 0;
    int designHeight = 0;
    int pointX = 0;
    int pointY = 0;
};

// The control's rectangle (client coordinates) for a client area of clientWidth x clientHeight,
// each raised to the design size first. `currentHeight` is the control's window height now, which
// a combo box keeps; other kinds ignore it. Results that would leave the int range are clamped.
RECT LayoutControlRect(const RECT& design, LayoutKind kind, const LayoutFrame& frame, int clientWidth, int clientHeight,
                       int currentHeight = 0);

// One control made by the creation pass. It owns the control's window object and the GDI objects
// handed to it that the control itself does not free (the fonts made for it, for instance).
// Release destroys the control's window first and frees those objects after it, so that nothing
// the window still uses while it is destroyed (its font, its images) is freed under it.
class SkinLayoutRecord {
public:
    // The keyword is kept as the skin wrote it, cut to 31 characters as the record's fixed field.
    static constexpr std::size_t kKeywordCapacity = 31;

    SkinLayoutRecord(std::unique_ptr<CWnd> control, const RECT& design, std::u16string_view keyword);
    ~SkinLayoutRecord();
    SkinLayoutRecord(SkinLayoutRecord&& other) noexcept;
    SkinLayoutRecord& operator=(SkinLayoutRecord&& other) noexcept;
    SkinLayoutRecord(const SkinLayoutRecord&) = delete;
    SkinLayoutRecord& operator=(const SkinLayoutRecord&) = delete;

    CWnd* Control() const { return control_.get(); }
    // The control's window; null once released or when it has none.
    HWND Window() const;
    const RECT& DesignRect() const { return design_; }
    const std::u16string& Keyword() const { return keyword_; }
    LayoutKind Kind() const { return LayoutKindOf(keyword_); }

    // Takes a GDI object the control uses; it is deleted at release, after the window is gone.
    void Own(HGDIOBJ object);
    // Destroys the control's window, deletes its object, then the owned GDI objects. The control
    // object must not delete itself when its window goes (PostNcDestroy). Safe to call twice.
    void Release();

private:
    std::unique_ptr<CWnd> control_;
    RECT design_{0, 0, 0, 0};
    std::u16string keyword_;
    std::vector<HGDIOBJ> owned_;
};

}  // namespace SkinKit
