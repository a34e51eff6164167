// The data object over the Qt data of the drag it is attached to.
#include "platform/ui/ole_data_object.h"

#include "platform/ui/clipboard.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstring>

namespace {

// Looks up a clipboard format's MIME type in the attached drag data, both to tell whether it is
// offered and to copy its bytes into a global block.
QString MimeOf(UINT format) { return QString::fromStdString(plat::ui::ClipboardFormatMimeType(format)); }

}  // namespace

BOOL COleDataObject::IsDataAvailable(UINT format) const
{
    const QMimeData* data = static_cast<const QMimeData*>(data_);
    if (!data) return FALSE;
    const QString mime = MimeOf(format);
    // A format without a MIME type counts as not offered.
    return !mime.isEmpty() && data->hasFormat(mime) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(UINT format) const
{
    if (!IsDataAvailable(format)) return nullptr;
    const QByteArray bytes = static_cast<const QMimeData*>(data_)->data(MimeOf(format));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<std::size_t>(bytes.size()));
    // A failed allocation returns null here, and an empty block needs no copying.
    if (!block || bytes.isEmpty()) return block;
    void* p = GlobalLock(block);
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
}

// Only forgets the pointer, so a second call, as from the destructor, changes nothing.
void COleDataObject::Release() { data_ = nullptr; }
