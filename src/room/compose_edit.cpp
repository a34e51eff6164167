/*
 * Creates the rich edit and hands emoticon picks on to it. The font travels through the caller's
 * handle, so later calls can reuse it. Each pick arrives as a heap record in wParam.
 */
#include "room/compose_edit.h"

#include "chat/chat_edit_ctrl.h"
#include "chat/emotion_gather_box.h"
#include "chat/emotion_picker.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/richedit.h"

#include <algorithm>
#include <string_view>

namespace {

HFONT MakeArial10()
{
    LOGFONTW lf{};
    // 10 points at 96 dots an inch.
    lf.lfHeight = -13;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    const std::u16string_view face = u"Arial";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

}  // namespace

std::unique_ptr<CChatEditCtrl> CreateComposeEdit(CWnd* parent, UINT id, HFONT& font)
{
    auto edit = std::make_unique<CChatEditCtrl>();
    if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | ES_MULTILINE |
                          ES_WANTRETURN,
                      RECT{12, 55, 287, 193}, parent, id))
        return nullptr;
    // Reached only once the window exists, so a failed creation leaves `font` untouched.
    if (!font) font = MakeArial10();
    edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    edit->SendMessage(EM_AUTOURLDETECT, 1);
    edit->SendMessage(EM_EXLIMITTEXT, 0, 0);
    return edit;
}

LRESULT TakeEmotionPicked(CEmotionGatherBox* box, CChatEditCtrl* edit, WPARAM wParam)
{
    if (!box) {
        // With no box to pass it to, the record would leak unless deleted here.
        delete reinterpret_cast<EmotionPickedRecord*>(wParam);
        return 0;
    }
    return HandleEmotionPicked(*box, edit, wParam);
}
