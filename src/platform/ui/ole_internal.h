// What the drop target and the data source share inside the layer: a data object attached to a
// drag's Qt data, and the translation of drop effects to Qt's drop actions.
#pragma once

#include "platform/ui/ole_data_object.h"

#include <Qt>

class QMimeData;

namespace plat::ui::detail {

struct DataObjectAccess {
    static void Attach(COleDataObject& object, const QMimeData* data) { object.data_ = data; }
    static const QMimeData* Data(const COleDataObject& object) { return static_cast<const QMimeData*>(object.data_); }
};

// The copy, move and link bits of `effects` as Qt's actions, and back.
Qt::DropActions ToDropActions(DROPEFFECT effects);
DROPEFFECT FromDropActions(Qt::DropActions actions);
// One action for an answer that names several effects: move, else copy, else link.
Qt::DropAction SingleDropAction(DROPEFFECT effects);

}  // namespace plat::ui::detail
