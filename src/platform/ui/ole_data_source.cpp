// The data source: its blocks copied into a QDrag's data under their formats' MIME types, and
// QDrag's own nested loop, inside which the message pump goes on serving the layer's queue.
#include "platform/ui/ole_data_source.h"

#include "platform/ui/clipboard.h"
#include "platform/ui/ole_internal.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/window_internal.h"

#include <QByteArray>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>

namespace {

bool g_dragging = false;

}  // namespace

COleDataSource::~COleDataSource() { Empty(); }

void COleDataSource::CacheGlobalData(UINT format, HGLOBAL block)
{
    if (!block || (GlobalFlags(block) & GMEM_INVALID_HANDLE)) return;
    for (auto& entry : cache_) {
        if (entry.first == format) {
            if (entry.second != block) GlobalFree(entry.second);
            entry.second = block;
            return;
        }
    }
    cache_.emplace_back(format, block);
}

void COleDataSource::Empty()
{
    for (auto& entry : cache_) GlobalFree(entry.second);
    cache_.clear();
}

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed)
{
    const Qt::DropActions actions = plat::ui::detail::ToDropActions(allowed);
    if (cache_.empty() || g_dragging || !actions) return DROPEFFECT_NONE;

    auto* data = new QMimeData;
    for (const auto& [format, block] : cache_) {
        const std::string mime = plat::ui::ClipboardFormatMimeType(format);
        if (mime.empty()) continue;
        QByteArray bytes;
        if (const std::size_t size = GlobalSize(block)) {
            const void* p = GlobalLock(block);
            bytes = QByteArray(static_cast<const char*>(p), static_cast<qsizetype>(size));
            GlobalUnlock(block);
        }
        data->setData(QString::fromStdString(mime), bytes);
    }

    plat::ui::InstallMessagePump();
    // The drag takes the pointer: the window that held it is told it lost it.
    if (GetCapture()) ReleaseCapture();

    g_dragging = true;
    QObject owner;  // the drag goes with it, however Qt ends the drag
    QPointer<QDrag> drag = new QDrag(&owner);
    drag->setMimeData(data);
    const Qt::DropAction done = drag->exec(actions, plat::ui::detail::SingleDropAction(allowed));
    g_dragging = false;

    // The button was let go inside the drag, where no window saw it.
    plat::ui::detail::NoteInputState(QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    return plat::ui::detail::FromDropActions(done) & allowed;
}
