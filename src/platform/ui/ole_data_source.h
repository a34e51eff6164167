// The giving side of data exchange: a data source holds global blocks by format and starts a drag
// with them. DoDragDrop runs a nested loop until the drop or the cancel (Esc, or the button let go
// where no target takes the data); the layer's posted messages, sends from other threads and
// window timers keep being served inside it, so windows go on painting and timing while the
// pointer carries the data. The data travels under the MIME types of its formats
// (plat::ui::ClipboardFormatMimeType), so windows of this process and other programs can take it.
// On a display that cannot drag (Qt's offscreen platform) DoDragDrop comes back at once with
// DROPEFFECT_NONE.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/base/global_memory.h"
#include "platform/base/wintypes.h"
#include "platform/ui/cobject.h"
#include "platform/ui/ole_data_object.h"

#include <utility>
#include <vector>

class COleDataSource : public CObject {
public:
    COleDataSource() = default;
    ~COleDataSource() override;

    // Takes `block` over: the source frees it (when emptied, destroyed, or given another block
    // of the same format, which replaces it). A null block or a stale handle is not kept.
    void CacheGlobalData(UINT format, HGLOBAL block);
    // Frees every block the source holds.
    void Empty();
    // Runs a drag of the cached data, allowing the effects in `allowed` (DROPEFFECT_COPY, _MOVE,
    // _LINK). Returns the effect the target answered for the drop, DROPEFFECT_NONE when the drag
    // was cancelled, nothing was cached, or a drag is already running. The source keeps its blocks.
    DROPEFFECT DoDragDrop(DROPEFFECT allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);

private:
    std::vector<std::pair<UINT, HGLOBAL>> cache_;
};
