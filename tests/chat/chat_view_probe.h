// What the chat tests read of a pane's page: waits until the pane's view has written everything
// handed to it, then reads the page through the view's isolated script world (the browser's own
// parse, not the program's).
//
// Which thread calls: the UI thread.
#pragma once

#include "chat/chat_panes.h"
#include "platform/base/text.h"
#include "platform/ui/ui_loop.h"
#include "platform/ui/web/chat_view_internal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace chattest {

struct PageDiv {
    std::string html;  // innerHTML
    std::string text;  // textContent
};

// The readers below take a pane or a view of its own (the room's broadcast view).
inline CChatOutputView& ViewOf(CChatOutputPane& pane) { return pane.View(); }
inline CChatOutputView& ViewOf(CChatOutputView& view) { return view; }

template <typename Page>
bool PaneReady(Page& pane)
{
    return ViewOf(pane).GetSafeHwnd() && ViewOf(pane).IsReady();
}
inline HWND PaneViewWindow(CChatOutputPane& pane) { return pane.View().GetSafeHwnd(); }

// Every write handed to the pane has reached its page (bounded real time; false when not).
template <typename Page>
bool WaitIdle(Page& pane, int boundMs = 30000)
{
    CChatOutputView& view = ViewOf(pane);
    return plat::ui::PumpUntil([&view] { return view.GetSafeHwnd() && view.IsIdle(); }, boundMs);
}

// A script's value in the pane's page (empty when it gave none).
template <typename Page>
std::u16string RunInPane(Page& pane, const std::u16string& script)
{
    std::u16string out;
    if (!WaitIdle(pane)) return out;
    plat::ui::web::detail::ChatViewRunScriptSync(ViewOf(pane).GetBrowserWindow(), script.c_str(), &out, 30000);
    return out;
}

inline std::vector<PageDiv> Rows(const std::u16string& json)
{
    std::vector<PageDiv> out;
    const QJsonArray rows = QJsonDocument::fromJson(QString::fromStdU16String(json).toUtf8()).array();
    for (const auto& r : rows) {
        const QJsonArray row = r.toArray();
        out.push_back(PageDiv{row.at(0).toString().toStdString(), row.at(1).toString().toStdString()});
    }
    return out;
}

// The DIVs of the page's body, in order.
template <typename Page>
std::vector<PageDiv> PaneDivs(Page& pane)
{
    return Rows(RunInPane(pane,
                          u"(function(){var d=document.body?document.body.getElementsByTagName('div'):[];var o=[];"
                          u"for(var i=0;i<d.length;i++)o.push([d[i].innerHTML,d[i].textContent]);"
                          u"return JSON.stringify(o);})()"));
}

// The page's whole body.
template <typename Page>
PageDiv PaneBody(Page& pane)
{
    const auto rows = Rows(RunInPane(pane, u"JSON.stringify([[document.body?document.body.innerHTML:'',"
                                           u"document.body?document.body.textContent:'']])"));
    return rows.empty() ? PageDiv{} : rows[0];
}

// The element names under the page's body, sorted, joined by ",".
template <typename Page>
std::string PaneElementNames(Page& pane)
{
    return plat::Utf16ToUtf8(
        RunInPane(pane, u"(function(){var s={};var a=document.body?document.body.getElementsByTagName('*'):[];"
                        u"for(var i=0;i<a.length;i++)s[a[i].localName]=1;return Object.keys(s).sort().join(',');})()"));
}

template <typename Page>
std::string PaneTitle(Page& pane)
{
    return plat::Utf16ToUtf8(RunInPane(pane, u"document.title"));
}

// What the browser makes of `html` when parsed inside an element of the page.
inline std::string ParseInPane(CChatOutputPane& pane, const std::u16string& html)
{
    const QByteArray json = QJsonDocument(QJsonArray{QString::fromStdU16String(html)}).toJson(QJsonDocument::Compact);
    const std::u16string literal = QString::fromUtf8(json).toStdU16String();
    return plat::Utf16ToUtf8(RunInPane(pane, u"(function(){var t=document.createElement('div');t.innerHTML=" + literal +
                                                 u"[0];return t.innerHTML;})()"));
}

// A fresh page in the pane, ready for lines.
inline bool ResetPane(CChatOutputPane& pane)
{
    pane.ResetPage();
    return WaitIdle(pane);
}

inline std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace chattest
