// What the drag-and-drop tests share: a drop target that records every callback with what it
// was given and answers as the test sets it, the 9-byte payload, blocks made from bytes.
#pragma once

#include "platform/base/global_memory.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/ole_data_object.h"
#include "platform/ui/ole_drop_target.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ole_test {

// Lets a test play the receiving side of a drag and afterwards see what it was told.
// RecordingTarget appends a Call for each drag callback, in order of arrival, and returns the
// answer stored in its matching field, so tests change fields beforehand and read `calls`
// afterwards. BlockOf builds the memory a data source offers, and Read copies it back out on a
// drop. The payload's ninth byte is its terminating zero, so comparisons must give the length 9.
inline const char kPayload[9] = {'D', 'r', 'a', 'g', 'I', 't', 'e', 'm', '\0'};

// Returns a new block that the caller must free or hand on. With n of 0 nothing is locked or
// copied.
inline HGLOBAL BlockOf(const void* bytes, std::size_t n)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, n);
    if (n) {
        std::memcpy(GlobalLock(h), bytes, n);
        GlobalUnlock(h);
    }
    return h;
}

inline QString MimeOf(UINT format) { return QString::fromStdString(plat::ui::ClipboardFormatMimeType(format)); }

// The callbacks fill this by position, so reordering fields would break them. What a callback is
// not given stays zero or empty, such as `keys` for the two drop calls.
struct Call {
    std::string what;
    DWORD keys = 0;
    CPoint point;
    DROPEFFECT effect = 0;  // OnDrop's effect, OnDropEx's default
    DROPEFFECT list = 0;    // OnDropEx's list
    bool offered = false;   // the data object had the format
    std::string data;       // what GetGlobalData gave (drops)
};

class RecordingTarget : public COleDropTarget {
public:
    UINT format = RegisterClipboardFormatW(u"DragItem");
    DROPEFFECT enterAnswer = DROPEFFECT_COPY;
    DROPEFFECT overAnswer = DROPEFFECT_COPY;
    DROPEFFECT scrollAnswer = DROPEFFECT_NONE;
    // -1 tells the framework that OnDropEx did not handle the drop, so OnDrop is called next. Any
    // other value is taken as the drop's result.
    DROPEFFECT dropExAnswer = static_cast<DROPEFFECT>(-1);
    BOOL dropAnswer = TRUE;
    std::vector<Call> calls;
    CWnd* seenWnd = nullptr;

    std::vector<std::string> Names() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls) out.push_back(c.what);
        return out;
    }
    DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keys, CPoint point) override
    {
        seenWnd = wnd;
        calls.push_back({"enter", keys, point, 0, 0, data->IsDataAvailable(format) != FALSE, {}});
        return enterAnswer;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* data, DWORD keys, CPoint point) override
    {
        calls.push_back({"over", keys, point, 0, 0, data->IsDataAvailable(format) != FALSE, {}});
        return overAnswer;
    }
    DROPEFFECT OnDragScroll(CWnd*, DWORD keys, CPoint point) override
    {
        // No data object comes with a scroll, so `offered` is false here whatever the source
        // holds.
        calls.push_back({"scroll", keys, point, 0, 0, false, {}});
        return scrollAnswer;
    }
    DROPEFFECT OnDropEx(CWnd*, COleDataObject* data, DROPEFFECT dropDefault, DROPEFFECT list, CPoint point) override
    {
        calls.push_back({"dropex", 0, point, dropDefault, list, data->IsDataAvailable(format) != FALSE, Read(data)});
        return dropExAnswer;
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DROPEFFECT effect, CPoint point) override
    {
        calls.push_back({"drop", 0, point, effect, 0, data->IsDataAvailable(format) != FALSE, Read(data)});
        return dropAnswer;
    }
    void OnDragLeave(CWnd*) override { calls.push_back({"leave", 0, CPoint(), 0, 0, false, {}}); }

    std::string Read(COleDataObject* data) const
    {
        HGLOBAL h = data->GetGlobalData(format);
        if (!h) return "<none>";
        const std::size_t n = GlobalSize(h);
        std::string s = n ? std::string(static_cast<const char*>(GlobalLock(h)), n) : std::string();
        if (n) GlobalUnlock(h);
        // GlobalFree returns null on success.
        EXPECT_EQ(GlobalFree(h), nullptr);
        return s;
    }
};

}  // namespace ole_test
