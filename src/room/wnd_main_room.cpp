// The room window: creation, layout, timers and commands.
#include "room/wnd_main_room.h"

#include "app/config_values.h"
#include "app/crash_report.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_output_view.h"
#include "chat/chat_window.h"
#include "chat/wnd_user_list.h"
#include "chat/wnd_chat_input.h"
#include "platform/base/clock.h"
#include "platform/base/files.h"
#include "platform/base/text.h"
#include "foundation/util/net_utils.h"
#include "platform/respack/resource_mrg.h"
#include "platform/sys/process.h"
#include "room/room_effects.h"
#include "room/wnd_media_set.h"
#include "room/wnd_props_package.h"
#include "room/wnd_room_present.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"
#include "skinui/skin_wnd.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr char16_t kNoInfoRight[] = u"<font color=green>您没有权限设置个人信息！</font>";

// The digits of to_string are plain ASCII, so the UTF-8 conversion cannot change them; a negative
// value keeps its minus sign.
std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

bool Granted(int level, int right, int* value = nullptr)
{
    // A right counts as granted only when the check succeeds and the value it yields is not 0. The
    // value goes out in either case, so a caller that needs a range, as OnCreate does for right
    // 67, tests both the result and the number.
    int v = 0;
    const bool granted = CheckUserRight(level, 0, right, &v) && v != 0;
    if (value) *value = v;
    return granted;
}

// Null while there is no client application, so each caller tests the result before it sends.
CClientInputMsg* Requests() { return g_pClientApp ? g_pClientApp->InputMsg() : nullptr; }

// The room list's hook: each user of the room goes into the room window's list.
void AddUserToRoomList(CRefPtr<CUserObject> user, std::uint32_t status, void* context)
{
    // The context is the window that RefreshUserList passes to ForEachUser; the hook itself is a
    // plain function and knows no window.
    auto* room = static_cast<CWndMainRoom*>(context);
    if (room && user) room->UpdateUserInList(status, user);
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndMainRoom, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_SHOWWINDOW()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_COMMAND(1014, OnShowLobby)
ON_COMMAND(1015, OnSetMyInfo)
ON_COMMAND(1016, OnMyCost)
ON_COMMAND(1017, OnMyRight)
ON_COMMAND(1018, OnMinimize)
ON_COMMAND(1019, OnLeave)
ON_COMMAND(1020, OnMaximize)
END_MESSAGE_MAP()

CWndMainRoom::CWndMainRoom(CClientRoomObject* room, std::uint32_t roomId, IFrameHost* frame, IRoomHost* host)
    : m_roomControl(this), m_setMyInfo(this), m_myCost(this), m_myRight(this), m_smoke(this), m_horn(this),
      m_userDefineReply(this), m_roomId(roomId), m_roomObject(room), m_effects(std::make_unique<CRoomEffects>(this)),
      m_frame(frame), m_host(host)
{
    // Both locks have to exist before the first timer tick or queued event, as StepItemQueue,
    // QueueItemAnnouncement and PlayFireworks enter them.
    InitializeCriticalSection(&m_itemLock);
    InitializeCriticalSection(&m_fireworksLock);
    m_startTime = plat_time(nullptr);
}

CWndMainRoom::~CWndMainRoom()
{
    // The video windows go first, while the room window they are children of still stands.
    m_videoManager.DestroyAll();
    // Destroying the window here ends its timers, so no tick reaches the children deleted below or
    // the locks deleted last.
    if (GetSafeHwnd()) DestroyWindow();
    // After CloseRoom these pointers are null and the loop does nothing. It matters when the
    // window goes without CloseRoom, or when CreateChildren stopped half way and left some
    // children made.
    for (CWnd* child :
         {static_cast<CWnd*>(m_siegeView), static_cast<CWnd*>(m_bannerView), static_cast<CWnd*>(m_broadcastView),
          static_cast<CWnd*>(m_mediaSet), static_cast<CWnd*>(m_userList), static_cast<CWnd*>(m_chatWindow),
          static_cast<CWnd*>(m_giftWindow), static_cast<CWnd*>(m_propsWindow)}) {
        delete child;
    }
    DeleteCriticalSection(&m_itemLock);
    DeleteCriticalSection(&m_fireworksLock);
}

// ---- creation -------------------------------------------------------------------------------------

int CWndMainRoom::OnCreate(CREATESTRUCTW* cs)
{
    // The structure gives a position and a size, the rectangle wants edges: x 10 with cx 800
    // becomes left 10 and right 810.
    if (cs) m_creationRect = RECT{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // Fetched before anything else uses it: the right checks below, the chat views and the user
    // list all take the member from this field. It may be null, and the later code tests for that.
    m_ownUser = SessionOwnUser();

    // The value of right 67 is the number of video windows allowed. Only 7 to 24 is taken; with 6
    // or 25 the manager keeps the count it has. It is set before LayoutSlots, so that the slots
    // are laid out for the right number.
    int allowed = 0;
    if (m_ownUser && Granted(m_ownUser->level, 67, &allowed) && allowed >= 7 && allowed <= 24) {
        m_videoManager.SetAllowedCount(allowed);
    }
    // Returning -1 makes the creation of the window fail. Past this point the child pointers set
    // in CreateChildren are not null, which the next line relies on.
    if (!CreateChildren()) return -1;
    m_propsWindow->ShowWindow(SW_HIDE);
    m_videoManager.SetOwner(this);
    m_videoManager.LayoutSlots();

    m_titleControl = GetDlgItem(kTitleControl);
    if (m_titleControl) {
        if (m_roomObject) m_titleControl->SetWindowText(m_roomObject->name.c_str());
        // The room's name is part of the band that moves the frame: a press on it reaches the
        // room window as a press on the band beside it does.
        m_titleControl->ModifyStyle(SS_NOTIFY, 0);
        m_maxButton = GetDlgItem(kMaximizeButton);
    }

    // OnTimer kills the 105C, notices, settle and crash report timers at their first tick, so
    // those intervals are delays. The others repeat: the item queue moves every 40 ms, the room
    // notice comes back every 600000 ms, which is ten minutes.
    SetTimer(kTimerKeepAlive, 10000);
    SetTimer(kTimer105C, 1000);
    SetTimer(kTimerNotices, 1500);
    SetTimer(kTimerItemQueue, 40);
    SetTimer(kTimerFireworks, 1000);
    SetTimer(kTimerDailyBox, 1000);
    SetTimer(kTimerSettle, 3000);
    SetTimer(kTimerRoomNotice, 600000);
    SetTimer(kTimerCrashReport, 10000);

    // The level-timed coin notice: every N minutes, T / N times.
    const int period = static_cast<int>(g_clientSettings.levelNoticePeriod);
    // A period below 1 is refused before the division, and one longer than the total would give a
    // count of 0. The division drops the remainder: a period of 10 with a total of 35 gives 3. The
    // amount shown at each notice is the period itself.
    const int total = static_cast<int>(g_clientSettings.levelNoticeTotal);
    if (m_ownUser && period >= 1 && period <= total && Granted(m_ownUser->userlevel, 16)) {
        m_levelNoticeCount = total / period;
        m_levelNoticeAmount = period;
        SetTimer(kTimerLevelNotice, static_cast<UINT>(period) * 60000u);
    }

    if (CClientInputMsg* requests = Requests()) requests->SendMsg1074(m_roomId);
    return 0;
}

bool CWndMainRoom::CreateChildren()
{
    // The children are made with an empty rectangle, since Windows sends WM_SIZE after WM_CREATE
    // and LayoutChildren places them then.
    const RECT none{0, 0, 0, 0};
    // The siege and banner bars fill their views exactly: those pages have no margin and never
    // scroll.
    auto makeView = [&](UINT id) -> CChatOutputView* {
        // The flag, the room and the host are set before Create, so the view has them while it is
        // being made. A view that fails is deleted here and its member stays null; the other
        // children are stored first, and after a failure the destructor deletes them.
        auto* view = new CChatOutputView();
        view->SetHeadFlag(id == kSiegeViewId || id == kBannerViewId);
        view->SetRoomContext(m_roomObject, m_ownUser);
        view->SetRoomHost(m_host);
        if (!view->Create(kChildWindowStyle, none, this, id)) {
            delete view;
            return nullptr;
        }
        return view;
    };
    if (!(m_broadcastView = makeView(kBroadcastViewId))) return false;
    if (!(m_bannerView = makeView(kBannerViewId))) return false;
    if (!(m_siegeView = makeView(kSiegeViewId))) return false;

    m_chatWindow = new CWndChatWindow();
    m_chatWindow->SetHosts(m_frame, m_host);
    if (!m_chatWindow->Create(this, kChatWindowId)) return false;
    // This has to follow the chat window's Create, as it needs the input bar.
    UntickWhisperForShortLevels();
    if (!m_roomControl.Create(nullptr, nullptr, kChildWindowStyle, none, this, kRoomControlId)) return false;
    m_mediaSet = new CWndMediaSet(m_frame);
    if (!m_mediaSet->Create(this, kMediaSetId)) return false;
    // The user list, like the chat window, knows the member and the room before it is made.
    m_userList = new CWndUserList(m_host);
    m_userList->SetOwnUser(m_ownUser);
    m_userList->SetRoom(m_roomObject);
    if (!m_userList->Create(nullptr, nullptr, kChildWindowStyle, none, this, kUserListId)) return false;
    m_giftWindow = new CWndRoomPresent(m_host);
    if (!m_giftWindow->Create(this, kGiftWindowId)) return false;
    m_propsWindow = new CWndPropsPackage(m_host);
    m_propsWindow->SetOwner(this);
    m_propsWindow->SetRoom(m_roomObject, m_roomId);
    if (!m_propsWindow->Create()) return false;
    return true;
}

// Levels 1000 and 2000 start with the chat bar's private box unticked.
void CWndMainRoom::UntickWhisperForShortLevels()
{
    CWndChatInput* bar = m_chatWindow ? m_chatWindow->GetChatInput() : nullptr;
    // Only the exact levels 1000 and 2000 match; 1001 keeps its tick. A missing bar or member
    // leaves everything as it was.
    if (bar && m_ownUser && (m_ownUser->level == 1000 || m_ownUser->level == 2000)) bar->ClearWhisperCheck();
}

// ---- layout ---------------------------------------------------------------------------------------

void CWndMainRoom::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // The layout uses the client area read back after the base class has handled the size, not the
    // cx and cy of the message.
    RECT client{};
    GetClientRect(&client);
    LayoutChildren(client.right - client.left, client.bottom - client.top);
}

void CWndMainRoom::LayoutChildren(int W, int H)
{
    // A size message can come while children are not made yet or are already gone, so a null
    // pointer or a missing window is skipped.
    auto place = [](CWnd* child, int x, int y, int w, int h) {
        if (child && child->GetSafeHwnd()) child->MoveWindow(x, y, w, h, TRUE);
    };
    place(m_mediaSet, 4, H - 56, 192, 53);
    if (m_roomControl.GetSafeHwnd()) place(&m_roomControl, W - 219, H - 100, 210, 93);
    // The right column hangs from the bottom edge and the user list takes what is left. With H at
    // 700 the list runs from 72 to 291, the gift window from 294 to 460, the broadcast view from
    // 485 to 596 and the room control from 600 to 693. Below H 482 the list gets size 0 instead of
    // a negative height.
    const bool listFits = H - 481 >= 1;
    place(m_userList, W - 219, 72, listFits ? 210 : 0, listFits ? H - 481 : 0);
    place(m_giftWindow, W - 219, H - 406, 210, 166);
    place(m_broadcastView, W - 218, H - 215, 208, 111);
    // The middle column ends just short of the right one: at W 1000 the siege bar runs from 405 to
    // 777, the banner and the chat from 205 to 778, and the right column starts at 781. Each
    // collapses to 0 by 0 when its width would not be positive, the siege bar from W 628 down, the
    // other two from W 427 down.
    const bool siegeFits = W - 628 >= 1;
    place(m_siegeView, 405, 31, siegeFits ? W - 628 : 0, siegeFits ? 30 : 0);
    const bool bannerFits = W - 427 >= 1;
    place(m_bannerView, 205, 71, bannerFits ? W - 427 : 0, bannerFits ? 46 : 0);
    const bool chatFits = W - 427 > 0 && H - 127 > 0;
    place(m_chatWindow, 205, 121, chatFits ? W - 427 : 0, chatFits ? H - 127 : 0);
}

void CWndMainRoom::OnShowWindow(BOOL show, UINT status)
{
    CSkinBaseWnd::OnShowWindow(show, status);
    m_videoManager.ShowAll(show);
}

void CWndMainRoom::OnLButtonDown(UINT flags, CPoint point)
{
    // The band under the top edge moves the frame.
    if (point.y < 24 && m_frame) m_frame->DragFrame(point);
    CSkinBaseWnd::OnLButtonDown(flags, point);
}

void CWndMainRoom::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (point.y < 24 && m_frame) m_frame->ToggleMaximize();
    CSkinBaseWnd::OnLButtonDblClk(flags, point);
}

// ---- commands -------------------------------------------------------------------------------------

void CWndMainRoom::OnShowLobby()
{
    if (m_frame) m_frame->ShowLobby();
}

void CWndMainRoom::OnSetMyInfo()
{
    if (!m_ownUser) return;
    // Either right 72 or a non-empty decocolorendtime opens the dialog. Without both, the member
    // gets the refusal as a system line in his private pane.
    if (Granted(m_ownUser->level, 72) || !m_ownUser->decocolorendtime.empty()) {
        m_setMyInfo.DoModal();
    } else if (m_chatWindow) {
        m_chatWindow->AppendChatLine(kNoInfoRight, GetSafeHwnd(), chatlines::kSystemLine, chatlines::kPrivatePane);
    }
}

void CWndMainRoom::OnMyCost() { m_myCost.DoModal(); }

void CWndMainRoom::OnMyRight() { m_myRight.DoModal(); }

// As the lobby's minimise button: the frame is minimised.
void CWndMainRoom::OnMinimize()
{
    if (m_frame) m_frame->MinimizeFrame();
}

void CWndMainRoom::OnLeave()
{
    if (m_frame) m_frame->LeaveRoomOrClose();
}

void CWndMainRoom::OnMaximize()
{
    if (m_frame) m_frame->ToggleMaximize();
}

int CWndMainRoom::ToggleCoinSound()
{
    // LevelNoticeTick reads this flag before it plays the coin sound. The result tells the caller
    // the new state: 1 is blocked, 2 is audible.
    m_coinSoundBlocked = m_coinSoundBlocked ? 0 : 1;
    return m_coinSoundBlocked ? 1 : 2;
}

// ---- timers ---------------------------------------------------------------------------------------

void CWndMainRoom::OnTimer(UINT_PTR id)
{
    CClientInputMsg* requests = Requests();
    switch (id) {
    case kTimerKeepAlive:
        // The keep-alive is the enter-room request sent again for the same room every ten seconds;
        // it stops once CloseRoom has dropped the room object.
        if (requests && m_roomObject) requests->SendEnterRoom(m_roomId);
        break;
    case kTimer105C:
        KillTimer(id);
        if (requests && m_roomObject && m_ownUser) requests->SendMsg105C(m_roomId);
        break;
    case kTimerNotices:
        KillTimer(id);
        // This waits for the first tick, 1.5 seconds after creation, and runs once. Without a room
        // or a member nothing is shown or asked, and the timer is gone all the same.
        if (m_roomObject && m_ownUser) {
            if (requests) requests->SendMsg1008();
            if (m_chatWindow) {
                m_chatWindow->ShowSystemNotices();
                m_chatWindow->ShowRoomNotice();
                m_chatWindow->ShowWhisperToSelf();
            }
            if (requests) requests->SendMsg104A(m_roomId, static_cast<std::uint32_t>(m_ownUser->userid), 3);
        }
        break;
    case kTimerSettle: KillTimer(id); break;
    case kTimerRoomNotice:
        if (m_chatWindow && m_roomObject) m_chatWindow->ShowRoomNotice();
        break;
    case kTimerUserList:
        KillTimer(id);
        // The flag is down while the lists are rebuilt and up again afterwards. A tick that finds
        // it down only kills the timer.
        if (m_refreshUserList) {
            m_refreshUserList = false;
            RefreshUserList();
            m_refreshUserList = true;
        }
        break;
    case kTimerItemQueue: StepItemQueue(); break;
    case kTimerFireworks: CheckFireworks(); break;
    case kTimerDailyBox:
        // The first tick comes a second after creation. Setting a timer with the same id replaces
        // its interval, so from then on it fires every 3600000 ms, once an hour. The right is
        // checked at each tick, so a change of level counts from the next one.
        if (m_dailyBoxFirstRun) {
            m_dailyBoxFirstRun = false;
            SetTimer(kTimerDailyBox, 3600000);
        }
        if (m_ownUser && Granted(m_ownUser->level, 66)) SendDailyBoxRequest();
        break;
    case kTimerLevelNotice: LevelNoticeTick(); break;
    case kTimerCrashReport:
        KillTimer(id);
        FillCrashReport();
        break;
    default: break;
    }
    CSkinBaseWnd::OnTimer(id);
}

void CWndMainRoom::LevelNoticeTick()
{
    if (m_levelNoticeCount-- <= 0) KillTimer(kTimerLevelNotice);
    // Blocking the sound silences only the sound; the blinking frame, the rising text and the
    // balance change below still happen.
    if (!m_coinSoundBlocked) {
        std::u16string sound;
        IResourceMrg* res = g_pResourceMrg.load();
        if (res && res->GetSoundPath(sound, 1)) m_effects->PlayCoinSound(sound);
    }
    CWnd* field = m_roomControl.GetSafeHwnd() ? m_roomControl.GetDlgItem(CWndRoomControl::kMoneyField) : nullptr;
    if (field) {
        RECT r{};
        // The field sits inside the room control, so its rectangle goes through screen coordinates
        // into those of this window, where the effects draw. A field at 100,200 to 180,220 gives a
        // frame of 65,197 to 182,219, and the text starts in the box 108,117 to 158,197 right
        // above it.
        field->GetWindowRect(&r);
        ScreenToClient(&r);
        r.left -= 35;
        r.top -= 3;
        r.right += 2;
        r.bottom -= 1;
        m_effects->BlinkFrame(r);
        const RECT start{r.left + 43, r.top - 80, r.left + 93, r.top};
        m_effects->RiseText(u"+" + Decimal(m_levelNoticeAmount), start, 24);
    }
    // The host gets the same amount as the rising text shows, even when the money field does not
    // exist.
    if (m_host) m_host->BalanceChanged(m_levelNoticeAmount);
}

void CWndMainRoom::FillCrashReport()
{
    CrashReportInfo& info = GetCrashReportInfo();
    info.SetProcessId();
    info.SetField1(u"tolve001.exe");
    info.SetField2(u"3.6");
    info.SetField3(u"1.8");
    // Without a member, fields 5 and 6 are left as they are; the rest is filled regardless.
    if (m_ownUser) {
        info.SetField5(Decimal(m_ownUser->userid));
        info.SetField6(Decimal(m_ownUser->level));
    }
    info.SetField7(Decimal(m_roomId));
    info.SetField10(u"0");
    info.SetField11(plat::Utf8ToUtf16(kCrashUploadAddress));
    info.SetField12(plat::Utf8ToUtf16(kCrashTestAddress));
}

// ---- item announcements ---------------------------------------------------------------------------

void CWndMainRoom::QueueItemAnnouncement(const UserEventRecord& record)
{
    ItemAnnouncement entry;
    entry.record = record;
    // Word 4 is the number of queue steps the entry may live. StepItemQueue reads the other words:
    // 2 is the receiver, 3 the item and 6 the count a first announcement starts from.
    entry.steps = static_cast<std::int32_t>(record.words[4]);
    // The entry is built before the lock is taken, so the lock covers just the insertion.
    plat::CritLock lock(m_itemLock);
    m_itemQueue.push_back(entry);
}

namespace {

void ReplaceAll(std::u16string& text, std::u16string_view what, const std::u16string& with)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, or the loop would match
    // forever.
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

}  // namespace

void CWndMainRoom::AddBroadcastMessage(std::uint32_t, const std::u16string& text)
{
    std::u16string line = text;
    // Emoticon codes are replaced before the image markers, so the folder path put in below is
    // never searched for codes.
    ReplaceEmoticonCodesWithImages(line);
    line = plat::TrimWide(line);
    // A message of nothing but white space ends here, before the frame flashes.
    if (line.empty()) return;
    if (HWND frame = ::GetParent(GetSafeHwnd())) ::FlashWindow(frame, TRUE);
    const std::u16string folder = GetModuleDirectory();
    ReplaceAll(line, u"<{image_horn}>", u"<img src=\"" + folder + u"\\skins\\ui\\horn.gif\"></img>");
    ReplaceAll(line, u"<{image_gift}>", u"<img src=\"" + folder + u"\\skins\\ui\\box.gif\"></img>");
    line = u"<span style=\"FONT-SIZE:12px\">" + line + u"</span>";
    if (m_broadcastView && m_broadcastView->GetSafeHwnd()) m_broadcastView->AppendLine(line);
}

void CWndMainRoom::StepItemQueue()
{
    ChatTemplate* formatter = GetChatTemplateFormatter();
    if (!m_ownUser || !formatter) return;
    // While gifts are blocked the queue is emptied, not paused: what was waiting is neither shown
    // nor counted later.
    if (g_blockGifts) {
        plat::CritLock lock(m_itemLock);
        m_itemQueue.clear();
        return;
    }
    IResourceMrg* res = g_pResourceMrg.load();
    const ChatTemplateRoom context{m_roomObject, m_roomObject ? m_roomObject->name : std::u16string(), m_ownUser};
    // Held for the whole pass, because the loop keeps an iterator into the queue and erases
    // through it.
    plat::CritLock lock(m_itemLock);
    for (auto it = m_itemQueue.begin(); it != m_itemQueue.end();) {
        // Every pass uses up a step, also one in which the entry only waits. With 3 steps, counted
        // from 0, it can give lines in passes 1 to 3 and is erased in pass 4. At 40 ms a pass, a
        // receiver who comes in later than that gets no line.
        if (++it->stepsDone > it->steps) {
            it = m_itemQueue.erase(it);
            continue;
        }
        // The receiver counts the item; the line waits while he is not (yet) in the room or the
        // event has no line.
        const UserEventRecord& record = it->record;
        CRefPtr<CUserObject> user =
            m_roomObject ? m_roomObject->GetUser(static_cast<std::int32_t>(record.words[2])) : CRefPtr<CUserObject>();
        std::u16string text;
        formatter->FormatUserEvent(text, &record, 1, &context);
        if (text.empty() || !user) {
            ++it;
            continue;
        }
        const auto item = static_cast<std::int32_t>(record.words[3]);
        std::int32_t count = user->GetItemCount(item);
        int kind = 0;
        if (!m_roomObject || !res || !res->GetGiftKind(kind, item)) return;
        // Items of kinds 1, 2, 3, 4 and 6 stay queued and give a line at each step, with the count
        // going up by one. Kind 5 gives a single line and leaves. Any other kind stays silent
        // until its steps run out.
        const bool stays = kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6;
        if (!stays && kind != 5) {
            ++it;
            continue;
        }
        // Only a receiver who has none of the item starts from word 6. With 10 there, he is given
        // 10 and then 1 more, and the first line says 11. If he already has 4, word 6 is ignored
        // and the line says 5.
        if (stays && count == 0) {
            const auto firstStep = static_cast<std::int32_t>(record.words[6]);
            user->AddItemCount(item, firstStep);
            count = firstStep;
        }
        ++count;
        user->AddItemCount(item, 1);
        if (m_chatWindow) {
            const std::u16string line = u"<font face=Verdana color=green> " + text +
                                        u"，共 <font face=Verdana color=#FF0066><b>" + Decimal(count) +
                                        u"</b></font> " + GetResMrgString(item) + u" </font>";
            m_chatWindow->AppendChatLine(line, GetSafeHwnd(), 2, 1);
        }
        it = stays ? std::next(it) : m_itemQueue.erase(it);
    }
}

// ---- fireworks ------------------------------------------------------------------------------------

std::string CWndMainRoom::FireworksPlayer()
{
    // An empty variable counts as unset, and the player next to the program is used.
    if (const char* configured = std::getenv("ORMA_FIREWORKS_PLAYER"); configured && *configured) return configured;
    return plat::ModuleFolder() + "/OMFlash";
}

void CWndMainRoom::PlayFireworks(int index, const std::u16string& senderAlias, std::int32_t senderId,
                                 const std::u16string& text)
{
    IResourceMrg* res = g_pResourceMrg.load();
    std::u16string show;
    // The index counts from 1 and the resource table from 0, so show 1 is path 0. A show without a
    // path is dropped before it is queued.
    if (!res || !res->GetFlashPath(show, index - 1) || show.empty()) return;
    // The show, its caption and the text go to the player as arguments of their own: joined into
    // one query a "&" or "?" in the alias or the text would cut it.
    const std::u16string caption = senderAlias + u"(" + Decimal(senderId) + u") 的烟花";
    plat::CritLock lock(m_fireworksLock);
    m_fireworksQueue.push_back({plat::Utf16ToUtf8(show), plat::Utf16ToUtf8(caption), plat::Utf16ToUtf8(text)});
}

void CWndMainRoom::CheckFireworks()
{
    // One show at a time: the next starts once the player has gone.
    if (m_playerPid > 0) {
        // The player is a process of its own, so the timer polls it once a second; a result of 1
        // keeps the queue waiting.
        if (plat::PollProcess(m_playerPid) == 1) return;
        m_playerPid = -1;
    }
    while (!m_fireworksQueue.empty()) {
        const std::vector<std::string> show = m_fireworksQueue.front();
        m_fireworksQueue.pop_front();
        // Shows that come up while fireworks are blocked or the frame is minimised are dropped,
        // and the loop goes straight on to the next one. They do not play later.
        if (g_blockFireworks || (m_frame && m_frame->IsFrameMinimized())) continue;
        m_playerPid = plat::StartProcess(FireworksPlayer(), show);
        break;
    }
}

// ---- leaving --------------------------------------------------------------------------------------

void CWndMainRoom::SendLeaveRoom(int sendLeave)
{
    if (m_roomId == 0) return;
    // A reply dialog still open is ended first, even when there is no member and the rest is
    // skipped.
    if (m_userDefineReply.GetSafeHwnd()) m_userDefineReply.EndWithZero();
    if (!m_ownUser) return;
    // With sendLeave 0 the server is told nothing, but the user list is still cleared. The state
    // is set to 1 before the message goes out, so the session no longer counts as logged in to the
    // room by then.
    if (sendLeave && g_pClientApp && g_pClientApp->RoomSession().state == kSessionStateLoggedIn) {
        g_pClientApp->RoomSession().state = 1;
        if (CClientInputMsg* requests = Requests()) requests->SendLeaveRoom(m_roomId);
    }
    if (m_userList && m_userList->GetSafeHwnd()) m_userList->ClearLists();
}

void CWndMainRoom::CloseRoom()
{
    // The pointer is nulled after the delete, so a second CloseRoom, the layout and the destructor
    // all pass over the child.
    auto destroy = [](auto*& child) {
        if (!child) return;
        if (child->GetSafeHwnd()) child->DestroyWindow();
        delete child;
        child = nullptr;
    };
    destroy(m_siegeView);
    destroy(m_bannerView);
    destroy(m_broadcastView);
    destroy(m_mediaSet);
    destroy(m_userList);
    if (m_chatWindow) m_chatWindow->DestroyPanes();
    destroy(m_chatWindow);
    destroy(m_giftWindow);
    destroy(m_propsWindow);
    if (GetSafeHwnd()) {
        KillTimer(kTimerKeepAlive);
        KillTimer(kTimerFireworks);
        KillTimer(kTimerDailyBox);
        KillTimer(kTimerRoomNotice);
    }
    // The room is reset only now, when the views, the user list and the props window that were
    // given a pointer to it are gone.
    if (m_roomObject) m_roomObject->Reset();
    m_roomObject = nullptr;
    // Timers not killed above may still tick until the window goes; their handlers test these two
    // pointers and do nothing for a null one.
    m_ownUser = nullptr;
    // A management dialog still in its modal run ends it with 0 and goes once the run returns.
    m_roomControl.ForgetRoomManager();
    if (m_roomControl.GetSafeHwnd()) m_roomControl.DestroyWindow();
    EndEmbeddedDialogs();
}

void CWndMainRoom::EndEmbeddedDialogs()
{
    // These dialogs are members of the room window, so their modal runs have to end before it can
    // be deleted.
    for (CRoomDialog* dialog : std::initializer_list<CRoomDialog*>{&m_setMyInfo, &m_myCost, &m_myRight, &m_smoke,
                                                                   &m_horn, &m_userDefineReply}) {
        dialog->EndWithZero();
    }
}

void CWndMainRoom::RefreshUserList()
{
    if (!m_roomObject) return;
    if (m_userList && m_userList->GetSafeHwnd()) {
        // Cleared first, so users who have left do not stay listed. Redrawing is off while the
        // users go in one by one, and a single repaint follows at the end.
        m_userList->ClearLists();
        m_userList->SendMessage(WM_SETREDRAW, FALSE);
    }
    // The hook is shared by the whole class, so it is set before each walk; passing this window as
    // the context sends the users to its own list.
    CClientRoomObject::SetAddUserToRoomList(&AddUserToRoomList);
    m_roomObject->ForEachUser(this);
    if (m_userList && m_userList->GetSafeHwnd()) {
        m_userList->SendMessage(WM_SETREDRAW, TRUE);
        m_userList->Invalidate();
    }
}

// The treasure-box state of the day: levels 16 and 128 ask for kind 2.
void CWndMainRoom::SendDailyBoxRequest()
{
    CClientInputMsg* requests = Requests();
    if (!requests || !m_ownUser) return;
    // Only the low byte of the level is compared: 272 is 256 + 16 and asks for kind 2 as 16 does,
    // while 1000 has a low byte of 232 and asks for kind 1.
    const int low = m_ownUser->level & 0xFF;
    requests->SendMsg104F(m_roomId, low == 16 || low == 128 ? 2 : 1);
}
