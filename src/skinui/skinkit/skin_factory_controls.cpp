// The creators of the control types of the skinned windows: push button, check box, radio
// button, edit, combo box, static text and the self-drawn scroll bar.
#include "skinui/skinkit/skin_base_wnd.h"
#include "skinui/skinkit/skin_button.h"
#include "skinui/skinkit/skin_combo_box.h"
#include "skinui/skinkit/skin_draw.h"
#include "skinui/skinkit/skin_edit.h"
#include "skinui/skinkit/skin_factory.h"
#include "skinui/skinkit/skin_loader.h"
#include "skinui/skinkit/skin_scroll_bar_ex.h"
#include "skinui/skinkit/skin_static.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace SkinKit {

namespace {

// Builds child controls from skin records; the three button types share one template, while the
// edit, combo box, static text and scroll bar have creators of their own. A record of the wrong
// type or with an edge out of range gives an empty result before a window exists. The window is
// created ahead of the images and fonts, so a failed Create has none of them to free. After that
// the bitmaps go to the control, the fonts are also noted in the result's `owned` list, and the
// control itself is moved into the result once it is set up.
bool InRange(const RECT& r)
{
    for (LONG v : {r.left, r.top, r.right, r.bottom}) {
        if (v < -kMaxControlCoordinate || v > kMaxControlCoordinate) return false;
    }
    return true;
}

// Notes the font in `made` before handing it out, so each caller can pass the result straight to a
// setter without tracking it. When creation fails nothing is noted and the setter receives null.
HFONT NewFont(const LOGFONTW& font, CreatedControl& made)
{
    HFONT f = CreateFontIndirectW(&font);
    if (f) made.owned.push_back(f);
    return f;
}

// The settings every button type takes from its record after its images.
template <typename Record>
void ApplyButtonSettings(CSkinButton& button, const Record& r, int looks, CreatedControl& made)
{
    // The window's shape without the mask bitmap's magenta pixels.
    if (!r.maskBmp.empty()) SetWindowRgnFromBitmapFile(&button, GetSkinFolder() + r.maskBmp, kMaskBmpColour);
    // The order is normal, highlighted, selected, disabled, the same as in the colour table and
    // the image arrays. A set "same" flag only chooses which description is read; NewFont still
    // makes a separate object for that look.
    const LOGFONTW* fonts[4] = {&r.fontN, r.isHSameNFont ? &r.fontN : &r.fontH, r.isSSameNFont ? &r.fontN : &r.fontS,
                                r.isDSameNFont ? &r.fontN : &r.fontD};
    const COLORREF colours[4] = {static_cast<COLORREF>(r.colorN),
                                 static_cast<COLORREF>(r.isHSameNColor ? r.colorN : r.colorH),
                                 static_cast<COLORREF>(r.isSSameNColor ? r.colorN : r.colorS),
                                 static_cast<COLORREF>(r.isDSameNColor ? r.colorN : r.colorD)};
    const int offsetX = SkinTextToInt(r.horAlig);
    const int offsetY = SkinTextToInt(r.verAlig);
    // Looks 4 to 7 are the checked ones and reuse the four table entries through look % 4: look 6,
    // checked and selected, takes entry 2.
    for (int look = 0; look < looks; ++look) {
        // Every look has a font object of its own, the checked ones too.
        button.SetLookFont(look, NewFont(*fonts[look % 4], made));
        button.SetLookTextColor(look, colours[look % 4]);
        button.SetTextOffset(look, offsetX, offsetY);
        button.SetLookAlignment(look, r.horAlignMode, r.verAlignMode);
    }
    if (r.useToolTip) button.SetToolTips(r.toolTips.c_str());
    button.SetTag(r.tag);
}

// Where a type's state images come from: its record's image keys, the window's backgrounds for
// mode 1 and the rectangle they are cut at.
template <typename Record>
StateImageSource SourceOf(const Record& r, const HBITMAP* backgrounds, std::vector<const std::u16string*> separate)
{
    // The result holds pointers into the record and to the caller's background array, so it must
    // be used while both are alive. cutHeight stays at -1, and a caller that needs another height
    // sets it afterwards, as CreateComboBox does.
    StateImageSource source;
    source.isSpecifyImages = r.isSpecifyImages;
    source.isCombineImages = r.isCombineImages;
    source.combined = &r.bkCombine;
    source.separate = std::move(separate);
    source.backgrounds = backgrounds;
    source.rect = r.rect;
    return source;
}

// The eight images of a check box or radio button by its image mode: the four unchecked ones as
// every type takes them, the four checked ones always from their files except when combined.
template <typename Record>
void CheckImages(const Record& r, const SkinBackgrounds& b, HBITMAP* images)
{
    const HBITMAP backgrounds[4] = {b.normal, b.highlight, b.selected, b.disabled};
    if (r.isSpecifyImages && r.isCombineImages) {
        // Entries 0 to 3 are the unchecked states and 4 to 7 the checked ones. With a combined
        // bitmap 160 wide each slice is 20 wide, and the checked highlighted one, entry 5, starts
        // at x = 100.
        LoadCombinedImages(r.bkCombine, 8, images);
        return;
    }
    if (r.isSpecifyImages) {
        LoadSeparateImages({&r.bkN, &r.bkH, &r.bkS, &r.bkD, &r.bkCN, &r.bkCH, &r.bkCS, &r.bkCD}, images);
        return;
    }
    // The window has a background for each of the four states but none for a checked control, so
    // cutting can fill only the first half. The second half, from images + 4, is filled from the
    // files.
    CutParentBackgrounds(backgrounds, 4, r.rect, r.rect.bottom - r.rect.top, images);
    LoadSeparateImages({&r.bkCN, &r.bkCH, &r.bkCS, &r.bkCD}, images + 4);
}

// `looks` must fit the record: 4 for the push button, 8 for the check box and radio button. It
// decides both whether the checked images are handed over and how many looks get a font and a
// colour.
template <typename Record>
CreatedControl MakeButton(const Record& r, DWORD style, CSkinBaseWnd* parent, const SkinBackgrounds& b, int looks)
{
    if (!InRange(r.rect)) return {};
    CreatedControl made;
    auto button = std::make_unique<CSkinButton>();
    // The later steps need a live window: the mask bitmap, for one, sets the window's region. On
    // failure the unique_ptr destroys the button object, and no bitmap or font has been made yet.
    if (!button->Create(r.caption.c_str(), style | WS_CHILD, r.rect, parent, static_cast<UINT>(ControlIdOf(r.ids))))
        return {};
    HBITMAP images[8] = {};
    // The choice is made at compile time, so CheckImages, which reads bkCN to bkCD, is never
    // instantiated for the push button record.
    if constexpr (!std::is_same_v<Record, SkinPushButtonRecord>) {
        CheckImages(r, b, images);
    } else {
        const HBITMAP backgrounds[4] = {b.normal, b.highlight, b.selected, b.disabled};
        LoadStateImages(SourceOf(r, backgrounds, {&r.bkN, &r.bkH, &r.bkS, &r.bkD}), 4, images);
    }
    button->SetBitmaps(images[0], images[1], images[2], images[3]);
    // With 4 looks, entries 4 to 7 were never filled and are still null, so nothing is left behind
    // by not handing them over.
    if (looks == 8) button->SetCheckedBitmaps(images[4], images[5], images[6], images[7]);
    ApplyButtonSettings(*button, r, looks, made);
    made.control = std::move(button);
    return made;
}

}  // namespace

CreatedControl CreatePushButton(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                const SkinBackgrounds& backgrounds)
{
    const auto* r = dynamic_cast<const SkinPushButtonRecord*>(&record);
    if (!r) return {};
    CreatedControl made = MakeButton(*r, PushButtonStyle(*r), parent, backgrounds, 4);
    // MakeButton can come back empty, so the result is tested first. The downcast is valid because
    // MakeButton stores nothing but a CSkinButton.
    if (made) static_cast<CSkinButton*>(made.control.get())->SetEndEllipsis(r->isEndEllipsis);
    return made;
}

CreatedControl CreateCheckBox(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& backgrounds)
{
    const auto* r = dynamic_cast<const SkinCheckRecord*>(&record);
    // Eight looks: the four unchecked states followed by the four checked ones.
    return r ? MakeButton(*r, CheckBoxStyle(*r), parent, backgrounds, 8) : CreatedControl{};
}

CreatedControl CreateRadioButton(const SkinControlRecord& record, CSkinBaseWnd* parent,
                                 const SkinBackgrounds& backgrounds)
{
    const auto* r = dynamic_cast<const SkinRadioRecord*>(&record);
    return r ? MakeButton(*r, RadioButtonStyle(*r), parent, backgrounds, 8) : CreatedControl{};
}

CreatedControl CreateEdit(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinEditRecord*>(&record);
    // The null test has to come first, because a failed dynamic_cast leaves no rectangle to check.
    if (!r || !InRange(r->rect)) return {};
    CreatedControl made;
    auto edit = std::make_unique<CSkinEdit>();
    if (!edit->Create(EditStyle(*r) | WS_CHILD, r->rect, parent, static_cast<UINT>(ControlIdOf(r->ids)))) return {};
    const HBITMAP backgrounds[4] = {b.normal, b.highlight, b.selected, b.disabled};
    HBITMAP images[4] = {};
    LoadStateImages(SourceOf(*r, backgrounds, {&r->bkN, &r->bkH, &r->bkS, &r->bkD}), 4, images);
    // Hands over the four bitmaps, so they must not be deleted here. The edit makes its background
    // brush from the normal one at its current size, which is why the window has to exist by now.
    edit->SetBitmaps(images[0], images[1], images[2], images[3]);
    edit->SetFont(NewFont(r->fontN, made), TRUE);
    edit->SetMargins(SkinTextToInt(r->horAlig), SkinTextToInt(r->verAlig));
    edit->SetTag(r->tag);
    made.control = std::move(edit);
    return made;
}

CreatedControl CreateComboBox(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinComboBoxRecord*>(&record);
    if (!r || !InRange(r->rect)) return {};
    CreatedControl made;
    auto combo = std::make_unique<CSkinComboBox>();
    // Taller by the dropped list's height.
    RECT created = r->rect;
    // For a rectangle from 100 to 124 and a list height of "120" the window is asked for with its
    // bottom at 244. The system reads this height as closed box plus list for the drop-down types.
    created.bottom = created.top + ComboBoxCreateHeight(*r);
    if (!combo->Create(ComboBoxStyle(*r) | WS_CHILD, created, parent, static_cast<UINT>(ControlIdOf(r->ids))))
        return {};
    // The images are cut at the closed box's height, the window's as made.
    RECT window{};
    combo->GetWindowRect(&window);
    const HBITMAP backgrounds[4] = {b.normal, b.highlight, b.selected, b.disabled};
    StateImageSource source = SourceOf(*r, backgrounds, {&r->bkN, &r->bkH, &r->bkS, &r->bkD});
    // GetWindowRect gives screen coordinates, so only the difference of the edges is used; the
    // position and width of the cut still come from the record's rectangle. The height matters
    // only when the images are cut from the window's backgrounds.
    source.cutHeight = window.bottom - window.top;
    HBITMAP images[4] = {};
    LoadStateImages(source, 4, images);
    combo->SetBitmaps(images[0], images[1], images[2], images[3]);
    // One font object serves both the skin's own text and the system control. It is noted in
    // `made` once, so it is also freed once; calling NewFont for each setter would make a second
    // object.
    HFONT font = NewFont(r->fontN, made);
    combo->SetTextFont(font);
    combo->SetFont(font, TRUE);
    combo->SetTextOffset(SkinTextToInt(r->horAlig), SkinTextToInt(r->verAlig));
    combo->SetButtonWidth(SkinTextToInt(r->btnWidth));
    combo->SetTag(r->tag);
    made.control = std::move(combo);
    return made;
}

CreatedControl CreateStatic(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds& b)
{
    const auto* r = dynamic_cast<const SkinStaticRecord*>(&record);
    if (!r || !InRange(r->rect)) return {};
    CreatedControl made;
    auto label = std::make_unique<CSkinStatic>();
    if (!label->Create(r->caption.c_str(), StaticStyle(*r) | WS_CHILD, r->rect, parent,
                       static_cast<UINT>(ControlIdOf(r->ids)))) {
        return {};
    }
    // A static text has just two states, so only the normal and the disabled background are
    // offered. Their order must match the two names given to SourceOf and the arguments of
    // SetBitmaps.
    const HBITMAP backgrounds[2] = {b.normal, b.disabled};
    HBITMAP images[2] = {};
    LoadStateImages(SourceOf(*r, backgrounds, {&r->bkN, &r->bkD}), 2, images);
    label->SetBitmaps(images[0], images[1]);
    const int offsetX = SkinTextToInt(r->horAlig);
    const int offsetY = SkinTextToInt(r->verAlig);
    // The record has one placement for both states, so the enabled and the disabled set get the
    // same values; fonts and colours differ and are set one by one below.
    for (int set : {CSkinStatic::kEnabled, CSkinStatic::kDisabled}) {
        label->SetAlignment(set, r->horAlignMode, r->verAlignMode);
        label->SetTextOffset(set, offsetX, offsetY);
    }
    label->SetSingleLine(r->nowrap);
    label->SetPathEllipsis(r->isPathEllipsis);
    if (r->useToolTip) label->SetToolTips(r->toolTips.c_str());
    label->SetTextFont(CSkinStatic::kEnabled, NewFont(r->fontN, made));
    // A second font object is made even when the disabled text shares the normal description, so
    // each set has a handle of its own in the `owned` list.
    label->SetTextFont(CSkinStatic::kDisabled, NewFont(r->isDSameNFont ? r->fontN : r->fontD, made));
    label->SetTextColor(CSkinStatic::kEnabled, static_cast<COLORREF>(r->colorN));
    label->SetTextColor(CSkinStatic::kDisabled, static_cast<COLORREF>(r->isDSameNColor ? r->colorN : r->colorD));
    made.control = std::move(label);
    return made;
}

CreatedControl CreateScrollBarEx(const SkinControlRecord& record, CSkinBaseWnd* parent, const SkinBackgrounds&)
{
    const auto* r = dynamic_cast<const SkinScrollBarRecord*>(&record);
    if (!r || !InRange(r->rect)) return {};
    CreatedControl made;
    auto bar = std::make_unique<CScrollBarEx>();
    // ScrollBarStyle already contains WS_CHILD, so it is not ORed in here as the other creators
    // do.
    if (!bar->Create(ScrollBarStyle(*r), r->rect, parent, static_cast<UINT>(ControlIdOf(r->ids)))) return {};
    // The bar takes no set without its normal image; what it did not take is freed here.
    auto hand = [&](const std::u16string* const(&names)[4], bool thumbs) {
        HBITMAP images[4] = {};
        for (int i = 0; i < 4; ++i) images[i] = LoadSkinImage(*names[i]);
        HBITMAP held[4] = {};
        if (thumbs) {
            bar->SetThumbBitmaps(images[0], images[1], images[2], images[3]);
            // Reading the handles back shows what the bar really took. With a missing normal image
            // it refuses the whole set, the other loaded handles then differ from the held ones,
            // and the loop below deletes them. A handle the bar does hold must be left alone,
            // since the bar owns it.
            bar->GetThumbBitmaps(&held[0], &held[1], &held[2], &held[3]);
        } else {
            bar->SetBkBitmaps(images[0], images[1], images[2], images[3]);
            bar->GetBkBitmaps(&held[0], &held[1], &held[2], &held[3]);
        }
        for (int i = 0; i < 4; ++i)
            if (images[i] && images[i] != held[i]) DeleteObject(images[i]);
    };
    hand({&r->thumbN, &r->thumbH, &r->thumbS, &r->thumbD}, true);
    hand({&r->bkN, &r->bkH, &r->bkS, &r->bkD}, false);
    // The arrow points are texts in the record, so one that does not start with a number counts as
    // 0.
    bar->m_arrow1Source = POINT{SkinTextToInt(r->ltUpX), SkinTextToInt(r->ltUpY)};
    bar->m_arrow2Source = POINT{SkinTextToInt(r->rtDnX), SkinTextToInt(r->rtDnY)};
    made.control = std::move(bar);
    return made;
}

}  // namespace SkinKit
