// The data object over the Qt data of the drag it is attached to.
#include "platform/ui/ole_data_object.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/ole_internal.h"

#include <QByteArray>
#include <QMimeData>
#include <QString>

#include <cstring>

namespace {

QString MimeOf(UINT format) { return QString::fromStdString(plat::ui::ClipboardFormatMimeType(format)); }

}  // namespace

BOOL COleDataObject::IsDataAvailable(UINT format) const
{
    const QMimeData* data = plat::ui::detail::DataObjectAccess::Data(*this);
    if (!data) return FALSE;
    const QString mime = MimeOf(format);
    return !mime.isEmpty() && data->hasFormat(mime) ? TRUE : FALSE;
}

HGLOBAL COleDataObject::GetGlobalData(UINT format) const
{
    if (!IsDataAvailable(format)) return nullptr;
    const QByteArray bytes = plat::ui::detail::DataObjectAccess::Data(*this)->data(MimeOf(format));
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<std::size_t>(bytes.size()));
    if (!block || bytes.isEmpty()) return block;
    void* p = GlobalLock(block);
    std::memcpy(p, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    GlobalUnlock(block);
    return block;
}

void COleDataObject::Release() { data_ = nullptr; }

namespace plat::ui::detail {

Qt::DropActions ToDropActions(DROPEFFECT effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY) actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK) actions |= Qt::LinkAction;
    return actions;
}

DROPEFFECT FromDropActions(Qt::DropActions actions)
{
    DROPEFFECT effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction) effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction) effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction) effects |= DROPEFFECT_LINK;
    return effects;
}

Qt::DropAction SingleDropAction(DROPEFFECT effects)
{
    if (effects & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effects & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effects & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace plat::ui::detail
