// The skins the build generates into the run folder: the default skin loads, every window the
// program creates finds its record and bitmaps through its skin window id, and the gallery skin
// holds one control of each section type.
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "skinui/skinkit/skin_keys.h"
#include "skinui/skinkit/skin_loader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace SkinKit;

namespace {

// The skin window ids of the program's window classes.
const int kWindowIds[] = {1000, 1001, 1012, 1021, 1038, 1042, 1050, 1051, 1058, 1062, 1067, 1075,
                          1077, 1092, 1094, 1102, 1111, 1113, 1124, 1127, 1134, 1142, 1145, 1157,
                          1164, 1169, 1174, 1178, 1184, 1193, 1198, 1204, 1206, 1216, 1221, 1224};

const LOGFONTW* FontOf(const SkinControlEntry& e)
{
    // The normal font of the types that draw text.
    const SkinControlRecord* r = e.record.get();
    if (auto* p = dynamic_cast<const SkinPushButtonRecord*>(r)) return &p->fontN;
    if (auto* p = dynamic_cast<const SkinCheckRecord*>(r)) return &p->fontN;
    if (auto* p = dynamic_cast<const SkinRadioRecord*>(r)) return &p->fontN;
    if (auto* p = dynamic_cast<const SkinStaticRecord*>(r)) return &p->fontN;
    if (auto* p = dynamic_cast<const SkinEditRecord*>(r)) return &p->fontN;
    if (auto* p = dynamic_cast<const SkinComboBoxRecord*>(r)) return &p->fontN;
    return nullptr;
}

TEST(GeneratedSkin, EveryWindowFindsItsRecordBitmapsAndControls)
{
    ASSERT_EQ(SetSkinPath(), kSkinOk) << "the default skin beside the executable";
    EXPECT_EQ(GetWindowRecords().size(), std::size(kWindowIds));
    EXPECT_EQ(GetDesignResolutionX(), 96);
    const long bitmapsBefore = plat::GdiLiveObjects(plat::GdiObjectType::Bitmap);
    std::size_t controls = 0;
    for (int id : kWindowIds) {
        SCOPED_TRACE(id);
        const SkinWindowRecord* w = FindWindowRecord(GetResourceName(id));
        ASSERT_NE(w, nullptr);
        int width = 0, height = 0;
        for (const std::u16string* name : {&w->bkN, &w->bkH, &w->bkS, &w->bkD}) {
            ASSERT_FALSE(name->empty());
            HBITMAP bmp = LoadBitmapFile(GetSkinFolder() + *name);
            ASSERT_NE(bmp, nullptr) << plat::Utf16ToUtf8(*name);
            int bw = 0, bh = 0;
            EXPECT_EQ(GetBitmapSize(bmp, &bw, &bh), 0);
            if (width) {
                EXPECT_EQ(bw, width);
                EXPECT_EQ(bh, height);
            }
            width = bw;
            height = bh;
            DeleteObject(bmp);
        }
        if (w->isUseMaskColor) {
            EXPECT_EQ(w->maskColor, RGB(255, 0, 255));
        }
        if (w->isResizing) {
            EXPECT_TRUE(w->resizingPtX > 0 && w->resizingPtX < width && w->resizingPtY > 0 && w->resizingPtY < height);
        }
        for (const auto& e : w->controls) {
            ++controls;
            ASSERT_NE(e->record, nullptr);
            const SkinControlRecord& r = *e->record;
            if (!r.ids.empty()) {
                EXPECT_GT(GetResourceValue(r.ids), 0) << plat::Utf16ToUtf8(r.ids);
            }
            EXPECT_TRUE(r.rect.left >= 0 && r.rect.left < r.rect.right && r.rect.right <= width)
                << plat::Utf16ToUtf8(r.ids);
            EXPECT_TRUE(r.rect.top >= 0 && r.rect.top < r.rect.bottom && r.rect.bottom <= height)
                << plat::Utf16ToUtf8(r.ids);
            if (const LOGFONTW* f = FontOf(*e)) {
                EXPECT_LT(f->lfHeight, 0) << "font of " << plat::Utf16ToUtf8(r.ids) << " read with its checksum";
            }
        }
    }
    EXPECT_GT(controls, 150u);
    EXPECT_EQ(plat::GdiLiveObjects(plat::GdiObjectType::Bitmap), bitmapsBefore);
    // The video window's bitmaps carry the names start-up moves into the skin folder.
    const SkinWindowRecord* video = FindWindowRecord(GetResourceName(1067));
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->bkN, u"IDW_WND_VIDEO_N.bmp");
    EXPECT_EQ(video->bkH, u"IDW_WND_VIDEO_H.bmp");
    // Shared control ids keep one name: the close button of many windows.
    EXPECT_EQ(GetResourceValue(u"IDC_BTN_CLOSE"), 1063);
    ReleaseSkin();
}

// Places the program's window code gives its windows and children, which the skin has to fit:
// a window's size, a control's rectangle, or an area (a browser or a page placed by code) that no
// skin control may overlap.
TEST(GeneratedSkin, FitsThePlacesTheWindowCodeGives)
{
    ASSERT_EQ(SetSkinPath(), kSkinOk);
    struct Row {
        const char* what;
        int window;
        int control;  // 0: the window itself; -1: an area kept free of controls
        RECT expect;  // size as {0, 0, w, h}, or a rectangle in client coordinates
    };
    const Row rows[] = {
        {"video window at its unenlarged size", 1067, 0, {0, 0, 190, 198}},
        {"video picture", 1067, 1074, {7, 27, 183, 171}},
        {"member-lists page", 1134, 0, {0, 0, 330, 251}},
        {"property page", 1145, 0, {0, 0, 330, 251}},
        {"notice page", 1142, 0, {0, 0, 329, 250}},
        {"automatic-chat page", 1174, 0, {0, 0, 329, 250}},
        {"pages inside the room manager", 1127, -1, {7, 57, 338, 309}},
        {"property page web pane", 1145, -1, {30, 204, 310, 249}},
        {"user information browser", 1058, -1, {7, 30, 293, 288}},
        {"rights browser", 1092, -1, {7, 30, 293, 288}},
        {"icon explanation browser", 1111, -1, {7, 30, 293, 288}},
        {"props package browser", 1169, -1, {10, 80, 270, 280}},
        {"gift panel browser", 1157, -1, {1, 31, 209, 165}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const SkinWindowRecord* w = FindWindowRecord(GetResourceName(r.window));
        ASSERT_NE(w, nullptr);
        HBITMAP bmp = LoadBitmapFile(GetSkinFolder() + w->bkN);
        int width = 0, height = 0;
        GetBitmapSize(bmp, &width, &height);
        DeleteObject(bmp);
        if (r.control == 0) {
            EXPECT_EQ(width, r.expect.right);
            EXPECT_EQ(height, r.expect.bottom);
            continue;
        }
        if (r.control < 0) {
            EXPECT_TRUE(r.expect.right <= width && r.expect.bottom <= height) << "the area fits the window";
        }
        bool found = false;
        for (const auto& e : w->controls) {
            const SkinControlRecord& c = *e->record;
            if (r.control > 0) {
                if (GetResourceValue(c.ids) != r.control) continue;
                found = true;
                EXPECT_EQ(c.rect.left, r.expect.left);
                EXPECT_EQ(c.rect.top, r.expect.top);
                EXPECT_EQ(c.rect.right, r.expect.right);
                EXPECT_EQ(c.rect.bottom, r.expect.bottom);
            } else {
                const bool overlaps = c.rect.left < r.expect.right && r.expect.left < c.rect.right &&
                                      c.rect.top < r.expect.bottom && r.expect.top < c.rect.bottom;
                EXPECT_FALSE(overlaps) << plat::Utf16ToUtf8(c.ids) << " lies under the area";
            }
        }
        if (r.control > 0) {
            EXPECT_TRUE(found);
        }
    }
    // Enlarging the video window to 366 x 342 stretches the picture to 352 x 288: the resize point
    // lies inside the picture.
    const SkinWindowRecord* video = FindWindowRecord(GetResourceName(1067));
    ASSERT_NE(video, nullptr);
    EXPECT_NE(video->isResizing, 0);
    EXPECT_TRUE(video->resizingPtX >= 7 && video->resizingPtX < 183 && video->resizingPtY >= 27 &&
                video->resizingPtY < 171);
    ReleaseSkin();
}

TEST(GeneratedSkin, ColourFileHoldsTheTwentyThreeColours)
{
    std::string text;
    ASSERT_TRUE(plat::ReadFile(plat::ResolvePath(std::string_view("\\skins\\color.ini")), text));
    EXPECT_EQ(text.rfind("[WNDCOLOR]\r\n", 0), 0u);
    std::size_t keys = 0;
    for (std::size_t p = text.find('='); p != std::string::npos; p = text.find('=', p + 1)) ++keys;
    EXPECT_EQ(keys, 23u);
    EXPECT_NE(text.find("\r\nCHAT_WND_BG=16777215\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nSCROLLBAR_BACKGRROUND="), std::string::npos);
}

TEST(GallerySkin, OneControlOfEachSectionType)
{
    const std::u16string path = plat::ModuleFolderW() + u"/skin-gallery/Skins/Orma/main.skin";
    ASSERT_EQ(LoadSkinFile(path), kSkinOk);
    // The first window holds one control of each type; the second shows the image modes.
    ASSERT_EQ(GetWindowRecords().size(), 2u);
    EXPECT_EQ(GetWindowRecords()[0].ids, u"IDW_GALLERY");
    EXPECT_EQ(GetWindowRecords()[1].ids, u"IDW_GALLERY_IMAGES");
    std::set<std::u16string> keywords;
    for (const auto& e : GetWindowRecords()[0].controls) keywords.insert(e->keyword);
    std::set<std::u16string> all;
    for (const SkinControlType& t : ControlTypes()) all.insert(std::u16string(t.sectionKeyword));
    EXPECT_EQ(all.size(), 19u);
    for (const std::u16string& k : all) EXPECT_TRUE(keywords.count(k)) << plat::Utf16ToUtf8(k);
    ReleaseSkin();
}

}  // namespace
