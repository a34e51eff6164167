// The receiving side of data exchange: a data object stands for the data a drag offers to a drop
// target. While a drop target's callback runs, the object it is handed is attached to the drag's
// data; it answers which formats are there and copies the data of one of them into a new global
// block. After the callback the object is released and offers nothing.
//
// The drop effects (what a drop does to the data) are here because the data source, the drop
// target and the windows that answer for targets all speak them.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/global_memory.h"
#include "platform/base/wintypes.h"

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000u;

namespace plat::ui::detail {
struct DataObjectAccess;
}

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject() { Release(); }
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    // Whether the attached data offers `format` (a registered format's number, see
    // RegisterClipboardFormatW). FALSE when nothing is attached.
    BOOL IsDataAvailable(UINT format) const;
    // A new movable, shareable block holding a copy of the data of `format`, as many bytes as
    // the data has (a block of 0 bytes for empty data). The caller owns it and frees it with
    // GlobalFree. Null when the format is not offered or nothing is attached.
    HGLOBAL GetGlobalData(UINT format) const;
    // Lets go of the data; the object offers nothing afterwards.
    void Release();
    // Whether the object stands for data at the moment.
    BOOL IsAttached() const { return data_ != nullptr ? TRUE : FALSE; }

private:
    friend struct plat::ui::detail::DataObjectAccess;
    const void* data_ = nullptr;  // the drag's data (kept out of this header), not owned
};
