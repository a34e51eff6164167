// Drop effects as Qt's drop actions, for the data source and the drop target.
#include "platform/ui/ole_internal.h"

namespace plat::ui::detail {

// Tests copy, move and link bit by bit in both directions, so any other bit, such as
// DROPEFFECT_SCROLL, is lost on the way; with none of the three set the result is an empty set, or
// Qt::IgnoreAction where one action is wanted.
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
    // The order of the tests is the priority: copy with link gives Qt::CopyAction.
    if (effects & DROPEFFECT_MOVE) return Qt::MoveAction;
    if (effects & DROPEFFECT_COPY) return Qt::CopyAction;
    if (effects & DROPEFFECT_LINK) return Qt::LinkAction;
    return Qt::IgnoreAction;
}

}  // namespace plat::ui::detail
