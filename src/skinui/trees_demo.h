// The trees demo (skinviewer --demo trees): a skinned tree of the lobby's rooms that grows the
// skin's scroll bars when its rows overflow (collapse its groups and they go), a tree list of
// members with three columns under a skinned header, and a thumbnail view of kPictures pictures
// the demo draws itself, which a band drag selects and a drag of the selected cells reorders, the
// insertion mark showing in the gap where they will go. The header's, the bars' and the cells'
// images come from the loaded skin's files (without a skin the controls paint the plain way).
//
// Which thread calls: the UI thread.
#pragma once

#include "skinui/skin_wnd.h"
#include "skinui/skinkit/skin_thumbnail_ctrl.h"
#include "skinui/skinkit/skin_tree_ctrl.h"
#include "skinui/skinkit/skin_tree_list_ctrl.h"

class CTreesDemo : public CSkinWnd {
public:
    // Ids of the demo's windows.
    static constexpr UINT kDemoId = 4300;
    static constexpr UINT kTreeId = 4301;
    static constexpr UINT kTreeListId = 4302;
    static constexpr UINT kThumbnailId = 4303;
    static constexpr int kPictures = 40;
    // The pictures' size: the picture rectangle of the skin's default cell.
    static constexpr int kPictureWidth = 92;
    static constexpr int kPictureHeight = 79;
    // The skin's cells.
    static constexpr int kCellWidth = 100;
    static constexpr int kCellHeight = 120;
    // The widths of the three parts, left to right (the thumbnail view takes the rest).
    static constexpr int kTreeWidth = 200;
    static constexpr int kTreeListWidth = 280;

    ~CTreesDemo() override;

    SkinKit::CSkinTreeCtrl& Tree() { return m_tree; }
    SkinKit::CTreeListCtrl& TreeList() { return m_treeList; }
    SkinKit::CThumbnailCtrl& Thumbnails() { return m_thumbnails; }

    void OnDraw(CDC* dc, const CRect& clip) override;
    void OnLayout() override;

    // Picture `index` (0 .. kPictures - 1) as the demo draws it: a new bitmap the caller owns.
    static HBITMAP DrawPicture(int index);

protected:
    void PostNcDestroy() override;

private:
    template <class Demo>
    friend Demo* BuildDemoWindow(HWND parent);
    // Made on the heap by BuildTreesDemo only: the demo deletes itself with its window.
    CTreesDemo();
    BOOL Build(CWnd* parent);
    BOOL BuildTree();
    BOOL BuildTreeList();
    BOOL BuildThumbnails();

    SkinKit::CSkinTreeCtrl m_tree;
    SkinKit::CTreeListCtrl m_treeList;
    SkinKit::CThumbnailCtrl m_thumbnails;
    HIMAGELIST m_icons = nullptr;
    HFONT m_font = nullptr;
};

// Builds the trees demo into `parent` (a window of the caller's), over its whole client area; the
// demo goes with that window. Null when it cannot be made.
CTreesDemo* BuildTreesDemo(HWND parent);
