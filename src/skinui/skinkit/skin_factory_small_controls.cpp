// The creators of the sliders, the spin, the progress bar, the hot key and the IP address field.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_hot_key_ctrl.h"
#include "skinui/skinkit/skin_ip_address_ctrl.h"
#include "skinui/skinkit/skin_progress_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl.h"
#include "skinui/skinkit/skin_slider_ctrl_ex.h"
#include "skinui/skinkit/skin_spin_button_ctrl.h"

#include <memory>
#include <utility>
#include <vector>

namespace SkinKit {

namespace {

UINT IdOf(const SkinControlRecord& r) { return static_cast<UINT>(ControlIdOf(r.ids)); }

// The state images of a type by its record's image mode: `backgrounds` are the window's pictures
// it cuts from in mode 1, `separate` the keys of its files in mode 3.
template <typename Record>
void ImagesOf(const Record& r, std::vector<HBITMAP> backgrounds, std::vector<const std::u16string*> separate,
              HBITMAP* images)
{
    StateImageSource source;
    source.isSpecifyImages = r.isSpecifyImages;
    source.isCombineImages = r.isCombineImages;
    source.combined = &r.bkCombine;
    source.separate = std::move(separate);
    // The pointer refers to this function's own copy of the vector, which lives until the return,
    // so it may be used only within the LoadStateImages call below.
    source.backgrounds = backgrounds.data();
    source.rect = r.rect;
    // The number of states comes from `backgrounds`, not from `images` or `separate`. A caller
    // must therefore pass an array with at least that many slots, and list its file keys in the
    // same order as its backgrounds: state 1 takes backgrounds[1] or separate[1].
    LoadStateImages(source, static_cast<int>(backgrounds.size()), images);
}

// The handle goes to the caller and, if the font could be made, also into made.owned, so it
// travels with the control it was made for. A failed creation returns null and records nothing,
// which keeps null handles out of that list.
HFONT NewFont(const LOGFONTW& font, CreatedControl& made)
{
    HFONT f = CreateFontIndirectW(&font);
    if (f) made.owned.push_back(f);
    return f;
}

}  // namespace

// A record of another type makes the dynamic_cast null, and like a rectangle out of range it
// yields an empty CreatedControl before any window exists. Images are loaded only once Create has
// succeeded, so a failed creation has no bitmaps to release and the unique_ptr drops the object.
// The other creators here keep the same order.
CreatedControl CreateSlider(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinSliderRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto slider = std::make_unique<CSkinSliderCtrl>();
    if (!slider->Create(SliderStyle(*r), r->rect, parent, IdOf(*r))) return {};
    TellCrossesResizingPoint(parent, slider.get(), r->rect);
    HBITMAP images[2] = {};
    ImagesOf(*r, {b.normal, b.disabled}, {&r->bkN, &r->bkD}, images);
    slider->SetBitmaps(images[0], images[1]);
    CreatedControl made;
    // The move empties `slider`, so whatever needs the control through that pointer has to come
    // before it.
    made.control = std::move(slider);
    return made;
}

CreatedControl CreateSliderEx(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinSliderRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto slider = std::make_unique<CSliderCtrlEx>();
    if (!slider->Create(SliderExStyle(*r), r->rect, parent, IdOf(*r))) return {};
    TellCrossesResizingPoint(parent, slider.get(), r->rect);
    // Normal channel, normal mark, disabled mark, disabled channel: in mode 1 cut from the
    // window's normal, highlighted, selected and disabled pictures.
    HBITMAP images[4] = {};
    // The two lists pair up by index, and SetBitmaps takes the results in that same order: the
    // highlighted picture goes with markBkN, the selected one with markBkD. Reordering one list
    // alone would put the wrong image on a mark in one of the modes.
    ImagesOf(*r, {b.normal, b.highlight, b.selected, b.disabled}, {&r->bkN, &r->markBkN, &r->markBkD, &r->bkD}, images);
    slider->SetBitmaps(images[0], images[1], images[2], images[3]);
    // The thumb's four pictures stand outside the image mode's lists and come from their own keys.
    // With isSpecifyImages set, SetThumbBitmaps is not called at all.
    if (!r->isSpecifyImages) {
        slider->SetThumbBitmaps(LoadSkinImage(r->thumbN), LoadSkinImage(r->thumbH), LoadSkinImage(r->thumbS),
                                LoadSkinImage(r->thumbD));
    }
    CreatedControl made;
    made.control = std::move(slider);
    return made;
}

CreatedControl CreateSpin(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinSpinRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto spin = std::make_unique<CSkinSpinButtonCtrl>();
    if (!spin->Create(SpinStyle(*r), r->rect, parent, IdOf(*r))) return {};
    HBITMAP images[4] = {};
    // Here the four backgrounds match the states by name, so images[0] to images[3] are normal,
    // highlighted, selected and disabled.
    ImagesOf(*r, {b.normal, b.highlight, b.selected, b.disabled}, {&r->bkN, &r->bkH, &r->bkS, &r->bkD}, images);
    spin->SetBitmaps(images[0], images[1], images[2], images[3]);
    CreatedControl made;
    made.control = std::move(spin);
    return made;
}

CreatedControl CreateProgress(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinProgressRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto bar = std::make_unique<CSkinProgressCtrl>();
    if (!bar->Create(ProgressStyle(*r), r->rect, parent, IdOf(*r))) return {};
    TellCrossesResizingPoint(parent, bar.get(), r->rect);
    HBITMAP images[2] = {};
    ImagesOf(*r, {b.normal, b.disabled}, {&r->bkN, &r->bkD}, images);
    bar->SetBitmaps(images[0], images[1]);
    // One copy of the bar picture per state.
    bar->SetBarBitmaps(LoadSkinImage(r->thumb), LoadSkinImage(r->thumb));
    bar->SetShowText(r->isShowText);
    CreatedControl made;
    // `made` has to exist before this call, because NewFont records the font in it. If the font
    // can't be made, the bar is given null and nothing is recorded.
    bar->SetTextFont(CSkinProgressCtrl::kEnabled, NewFont(r->fontN, made));
    bar->SetTextFont(CSkinProgressCtrl::kDisabled, nullptr);
    made.control = std::move(bar);
    return made;
}

CreatedControl CreateHotKey(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinHotKeyRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto field = std::make_unique<CSkinHotKeyCtrl>();
    if (!field->Create(HotKeyStyle(*r), r->rect, parent, IdOf(*r))) return {};
    TellCrossesResizingPoint(parent, field.get(), r->rect);
    HBITMAP images[2] = {};
    ImagesOf(*r, {b.normal, b.disabled}, {&r->bkN, &r->bkD}, images);
    field->SetBitmaps(images[0], images[1]);
    CreatedControl made;
    made.control = std::move(field);
    return made;
}

CreatedControl CreateIPAddress(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    // The address field has no record type of its own: it reads the hot key's record and takes its
    // style from HotKeyStyle, so a change to either affects both controls.
    const auto* r = dynamic_cast<const SkinHotKeyRecord*>(&record);
    if (!r || !ControlRectInRange(r->rect)) return {};
    auto address = std::make_unique<CSkinIPAddressCtrl>();
    if (!address->Create(HotKeyStyle(*r), r->rect, parent, IdOf(*r))) return {};
    HBITMAP images[2] = {};
    ImagesOf(*r, {b.normal, b.disabled}, {&r->bkN, &r->bkD}, images);
    address->SetBitmaps(images[0], images[1]);
    CreatedControl made;
    made.control = std::move(address);
    return made;
}

}  // namespace SkinKit
