// The chat input bar: creation, layout, keys, the target list, the lines it sends (typed lines,
// moods, action emoticons), dice and the room font. Its menus are in wnd_chat_input_menus.cpp.
#include "chat/wnd_chat_input.h"

#include "app/config_values.h"
#include "app/frame_messages.h"
#include "app/room_host.h"
#include "chat/chat_edit_ctrl.h"
#include "chat/chat_input_text.h"
#include "chat/chat_lines.h"
#include "chat/chat_markup.h"
#include "chat/chat_send_rules.h"
#include "chat/chat_window.h"
#include "platform/base/clock.h"
#include "foundation/util/net_utils.h"
#include "platform/base/random.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/choose_font.h"
#include "platform/ui/controls/richedit.h"
#include "platform/ui/framework_controls.h"
#include "session/client_application.h"
#include "session/client_input_msg.h"
#include "session/room_object.h"
#include "session/user_object.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

constexpr char16_t kTooMuch[] = u"<font color=green>您发送的文字或表情太多!</font>";
constexpr char16_t kChooseTarget[] = u"<font color=green>请先选择您要聊天的用户!</font>";
constexpr char16_t kChooseMoodTarget[] = u"<font color=green>请先选择您要送出心情的用户!</font>";
constexpr char16_t kChooseActTarget[] = u"<font color=green>请先选择您要送出动一下表情的用户!</font>";
constexpr char16_t kVipOnly[] = u"<font color=green>【系统】对不起,只有VIP会员才有此功能.</font>";
constexpr char16_t kBlueOnly[] = u"<font color=green>【系统】对不起,只有蓝色超级至尊以上才有此功能.</font>";
constexpr char16_t kVipFont[] = u"<font color=green>【系统】对不起,只有VIP会员才可使用字体！！</font>";
constexpr char16_t kActTooOften[] = u"<font color=green>您发送动一下表情过于频繁，请稍后再发!</font>";
constexpr char16_t kNoDiceRight[] = u"<font color=green>您没有权力使用掷色子功能!</font>";
constexpr char16_t kEveryone[] = u"所有人";

// The weighted length a line may have.
constexpr int kMaxWeightedLength = 450;
// Five pictures still pass; the sixth refuses the line.
constexpr int kMaxPictures = 5;
// The list is emptied before a member is added to more than this many entries.
constexpr int kMaxTargets = 10;
// Room flag: private chat forbidden.
constexpr std::uint32_t kRoomNoPrivate = 0x4000;
// The largest room font, in twips, and the character set it is written in.
constexpr LONG kMaxFontTwips = 320;
constexpr BYTE kGb2312 = 134;

std::u16string Decimal(long long value) { return plat::Utf8ToUtf16(std::to_string(value)); }

std::tm LocalNow()
{
    const std::time_t now = static_cast<std::time_t>(plat_time(nullptr));
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The negative heights passed in ask for a character height in pixels rather than a cell height.
// The face name must stay below 32 units, so that the zeroed structure still ends it. The caller
// owns the font and has to delete it.
HFONT MakeFont(LONG height, const char16_t* face)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

// The stored record is a CHARFORMATW byte for byte; the assertion stops the build should the two
// sizes part.
CHARFORMATW FormatOfRoomFont(const RoomFontRecord& font)
{
    CHARFORMATW cf{};
    static_assert(sizeof cf == sizeof font);
    std::memcpy(&cf, &font, sizeof cf);
    return cf;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWndChatInput, SkinKit::CSkinBaseWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_COMMAND(CWndChatInput::kEmotionButton, OnEmotion)
ON_COMMAND(CWndChatInput::kMoodButton, OnMood)
ON_COMMAND(CWndChatInput::kFontButton, OnFont)
ON_COMMAND(CWndChatInput::kBlockButton, OnBlockMenu)
ON_COMMAND(CWndChatInput::kClearButton, OnClearMenu)
ON_COMMAND(CWndChatInput::kSmokeButton, OnSmoke)
ON_COMMAND(CWndChatInput::kSendButton, OnSend)
ON_COMMAND(CWndChatInput::kAutoScrollCheck, OnAutoScroll)
ON_COMMAND(CWndChatInput::kShakeButton, OnShake)
ON_COMMAND(CWndChatInput::kNoticeButton, OnNoticeMenu)
ON_COMMAND(CWndChatInput::kAutoReplyButton, OnAutoReplyMenu)
ON_COMMAND(CWndChatInput::kDiceButton, OnDice)
ON_COMMAND(CWndChatInput::kPropsButton, OnProps)
ON_COMMAND(CWndChatInput::kActionButton, OnActionButton)
ON_COMMAND_RANGE(CWndChatInput::kBlockPublic, CWndChatInput::kBlockFireworks, OnBlockCommand)
ON_COMMAND_RANGE(CWndChatInput::kBlockGuests, CWndChatInput::kBlockMoodBars, OnBlockCommand)
ON_COMMAND_RANGE(CWndChatInput::kClearPublic, CWndChatInput::kClearBoth, OnClearCommand)
ON_COMMAND_RANGE(CWndChatInput::kEditCut, CWndChatInput::kEditPaste, OnEditCommand)
ON_COMMAND_RANGE(CWndChatInput::kReplyFirst, CWndChatInput::kReplyCustom, OnReplyCommand)
ON_COMMAND_RANGE(CWndChatInput::kRoomNotice, CWndChatInput::kSystemNotice, OnNoticeCommand)
ON_COMMAND_RANGE(CWndChatInput::kEditPhrases, CWndChatInput::kFirstPhrase + 19, OnPhraseCommand)
ON_MESSAGE(WM_GETMINMAXINFO, OnMinMaxInfo)
ON_MESSAGE(WM_AUTO_REPLY, OnAutoReply)
ON_MESSAGE(CWndChatInput::kActEmotionPicked, OnActEmotionPicked)
ON_MESSAGE(WM_EMOTION_PICKED, OnEmotionPicked)
END_MESSAGE_MAP()

ChatInputBarParts CreateChatInputBar(CWnd* parent, UINT id)
{
    // Until the release a failed Create frees the object by itself. Afterwards the caller owns it
    // and must end it with DestroyChatInputBar; the three parts returned are one and the same
    // object, to be destroyed once.
    auto bar = std::make_unique<CWndChatInput>();
    if (!bar->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, RECT{0, 0, 0, 0}, parent, id))
        return {};
    CWndChatInput* made = bar.release();
    return ChatInputBarParts{made, made, made};
}

void DestroyChatInputBar(CWndChatInput* bar)
{
    // The parts go first, then the window, then the object. Destroying the window reaches
    // OnDestroy, which calls DestroyParts a second time, so DestroyParts and what it calls must
    // bear being run twice.
    if (!bar) return;
    bar->DestroyParts();
    if (bar->GetSafeHwnd()) bar->DestroyWindow();
    delete bar;
}

CWndChatInput::CWndChatInput() = default;

CWndChatInput::~CWndChatInput()
{
    // WM_SETFONT doesn't hand the font over to the control, so the bar deletes both itself, and
    // does it here because DestroyChatInputBar has by then destroyed the windows that used them.
    for (HFONT font : {m_comboFont, m_editFont})
        if (font) DeleteObject(font);
}

// ---- what the bar works with ------------------------------------------------------------------------

CWndChatWindow* CWndChatInput::Chat() const { return dynamic_cast<CWndChatWindow*>(GetParent()); }

CUserObject* CWndChatInput::OwnUser() const
{
    CWndChatWindow* chat = Chat();
    return chat ? chat->OwnUser() : nullptr;
}

CClientRoomObject* CWndChatInput::Room() const
{
    CWndChatWindow* chat = Chat();
    return chat ? chat->Room() : nullptr;
}

IRoomHost* CWndChatInput::Host() const
{
    CWndChatWindow* chat = Chat();
    return chat ? chat->RoomHost() : nullptr;
}

bool CWndChatInput::OwnRight(int right) const
{
    CUserObject* own = OwnUser();
    int value = 0;
    // The query has to succeed and yield a value other than 0; without an own user each right
    // counts as missing.
    return own && CheckUserRight(own->level, 0, right, &value) && value != 0;
}

DWORD CWndChatInput::Ask(UINT question) const
{
    IRoomHost* host = Host();
    // Without a host the answer is 0, which the callers here read as a refusal.
    return host ? host->AskFrame(question, 0) : 0;
}

LRESULT CWndChatInput::ToFrame(UINT message, WPARAM wParam, LPARAM lParam) const
{
    IRoomHost* host = Host();
    return host ? host->UserCommand(message, wParam, lParam) : 0;
}

CComboBox* CWndChatInput::Targets() const { return dynamic_cast<CComboBox*>(GetDlgItem(kTargetCombo)); }

bool CWndChatInput::PrivateTicked() const
{
    auto* box = dynamic_cast<CButton*>(GetDlgItem(kPrivateCheck));
    return box && box->GetCheck() == BST_CHECKED;
}

bool CWndChatInput::SelectedTarget(std::int32_t& userId) const
{
    CComboBox* targets = Targets();
    if (!targets) return false;
    const int selection = targets->GetCurSel();
    if (selection < 0) return false;
    // The id is written only on success. False means that no row is selected, which differs from
    // id 0, the row for everyone.
    userId = static_cast<std::int32_t>(targets->GetItemData(selection));
    return true;
}

void CWndChatInput::ShowLine(const std::u16string& html, int kind)
{
    // The pane is fixed: notices of the bar go to the private pane whatever target is selected,
    // and `kind` changes just the sort of line.
    if (CWndChatWindow* chat = Chat()) chat->AppendChatLine(html, GetSafeHwnd(), kind, chatlines::kPrivatePane);
}

void CWndChatInput::ClearAndFocusEdit()
{
    if (!m_edit || !m_edit->GetSafeHwnd()) return;
    m_edit->ClearAll();
    m_edit->SetFocus();
}

void CWndChatInput::PlaceAtButton(UINT button, SIZE size, RECT& place) const
{
    // Without the button the place stays at the screen's origin with the asked size.
    place = RECT{0, 0, size.cx, size.cy};
    CWnd* control = GetDlgItem(button);
    if (!control) return;
    RECT r{};
    control->GetWindowRect(&r);
    place.left = r.left;
    // Above the button when there is room, else below it.
    place.top = r.top >= size.cy ? r.top - size.cy : r.bottom;
    // The place is held within the primary screen's width: a menu 200 wide at a button whose left
    // edge is 1900 moves to 1720 on a screen 1920 wide.
    if (place.left < 0) {
        place.left = 0;
    } else if (place.left + size.cx > GetSystemMetrics(SM_CXSCREEN)) {
        place.left = GetSystemMetrics(SM_CXSCREEN) - size.cx;
    }
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
}

// ---- creation and layout ------------------------------------------------------------------------------

int CWndChatInput::OnCreate(CREATESTRUCTW* cs)
{
    if (CSkinBaseWnd::OnCreate(cs) == -1) return -1;
    // Both boxes start ticked, so a line to a selected member goes privately until the private box
    // is cleared.
    for (UINT box : {kPrivateCheck, kAutoScrollCheck})
        if (auto* check = dynamic_cast<CButton*>(GetDlgItem(box))) check->SetCheck(BST_CHECKED);
    m_comboFont = MakeFont(-11, u"Tahoma");
    if (CComboBox* targets = Targets()) targets->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_comboFont), TRUE);
    BuildMenus();
    // The rights below are asked through the chat window, so a bar under any other parent refuses
    // to be created.
    if (!Chat()) return -1;

    // Right 66 settles the clipboard in three places that must agree: the edit's constructor
    // argument, its context menu and its block flags.
    const bool clipboard = OwnRight(66);
    m_edit = std::make_unique<CChatEditCtrl>(clipboard ? 0 : 1);
    if (!m_edit->Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | ES_WANTRETURN |
                            ES_MULTILINE,
                        RECT{0, 0, 0, 0}, this, kEditId)) {
        // Dropping the object leaves m_edit null, the state the other methods test for.
        m_edit.reset();
        return -1;
    }
    // Tahoma, 10 points.
    m_editFont = MakeFont(-13, u"Tahoma");
    m_edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_editFont), TRUE);
    m_edit->SendMessage(EM_AUTOURLDETECT, 1);
    // Zero asks a rich edit for its default limit; how long a line may really be is judged in
    // OnSend, by weight.
    m_edit->LimitText(0);
    if (clipboard) {
        // BuildMenus must have run before this. Detach takes the handle away from m_editMenu,
        // which no longer destroys it afterwards.
        m_edit->SetContextMenu(m_editMenu.Detach(), GetSafeHwnd());
        m_edit->SetBlockFlags(0, 0);
    } else {
        m_edit->SetBlockFlags(1, 1);
    }
    // The same right decides in OnSend whether a line carries the font, so the edit shows the room
    // font to those whose lines will have it.
    if (OwnRight(5)) {
        const CHARFORMATW cf = FormatOfRoomFont(g_clientSettings.roomFont);
        m_edit->SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    }
    RECT client{};
    GetClientRect(&client);
    // The edit didn't exist for any earlier size message, so the layout is run once by hand to
    // give it its place.
    OnSize(0, client.right, client.bottom);
    ResetChatTargets();
    OnEmotion();
    return 0;
}

void CWndChatInput::OnDestroy()
{
    // The parts are taken down before the base handles the message, while the bar's own window
    // still exists.
    DestroyParts();
    CSkinBaseWnd::OnDestroy();
}

void CWndChatInput::DestroyParts()
{
    DestroyMenus();
    // The window is destroyed before its object; the reset then makes a second call skip the edit.
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->DestroyWindow();
    m_edit.reset();
    DestroyPickers();
}

void CWndChatInput::OnSize(UINT type, int cx, int cy)
{
    CSkinBaseWnd::OnSize(type, cx, cy);
    // The row above takes 30 pixels and the strip at the right 80, with 3 left free at the left
    // edge and at the bottom. A bar of 500 by 120 gives an edit of 417 by 87, ending at x 420.
    if (m_edit && m_edit->GetSafeHwnd()) m_edit->MoveWindow(3, 30, cx - 83, cy - 33);
    PlaceRightControls(cx, cy);
}

// The check boxes close the row above the edit at the bar's right edge; the target combo and the
// send button stand in the strip right of the edit, the send button at the bottom. Each keeps its
// size, so the bar reads the same at any width it is given.
void CWndChatInput::PlaceRightControls(int cx, int cy)
{
    // A missing control gives null and leaves `size` alone, so its place is skipped and the rest
    // are still laid out.
    auto sizeOf = [this](UINT id, SIZE& size) {
        CWnd* control = GetDlgItem(id);
        if (!control) return static_cast<CWnd*>(nullptr);
        RECT r{};
        control->GetWindowRect(&r);
        size = SIZE{r.right - r.left, r.bottom - r.top};
        return control;
    };
    auto put = [](CWnd* control, int x, int y) {
        control->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    SIZE size{};
    int right = cx - 2;
    // Placed from the right edge inwards, so the auto-scroll box is outermost. In a bar 500 wide a
    // box of 70 goes to x 428, and the next one must end at 426.
    for (UINT id : {kAutoScrollCheck, kPrivateCheck}) {
        if (CWnd* box = sizeOf(id, size)) {
            put(box, right - size.cx, 4);
            right -= size.cx + 2;
        }
    }
    // The value for a missing combo, which lets the send button move up to the top of the strip.
    int comboBottom = 30;
    if (CWnd* combo = sizeOf(kTargetCombo, size)) {
        put(combo, cx - 3 - size.cx, 31);
        comboBottom = 31 + size.cy;
    }
    // The button keeps 4 pixels from the bottom but never rises over the combo. With a combo 22
    // high, ending at 53, and a button 24 high, a bar of 120 puts it at 92; a bar of 60 puts it at
    // 56, where the bottom rule alone would give 32.
    if (CWnd* send = sizeOf(kSendButton, size))
        put(send, cx - 3 - size.cx, std::max(comboBottom + 3, cy - 4 - size.cy));
}

// The bar takes the place the chat window's layout gives it, however small.
LRESULT CWndChatInput::OnMinMaxInfo(WPARAM, LPARAM lParam)
{
    if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) info->ptMinTrackSize = POINT{0, 0};
    return 0;
}

BOOL CWndChatInput::PreTranslateMessage(MSG* msg)
{
    // Enter is swallowed in every control of the bar but sends just from the edit, so neither the
    // edit nor a focused button gets to act on the key. Escape is swallowed too.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
        if (m_edit && msg->hwnd == m_edit->GetSafeHwnd()) OnSend();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
    return CSkinBaseWnd::PreTranslateMessage(msg);
}

void CWndChatInput::OnAutoScroll()
{
    CWndChatWindow* chat = Chat();
    if (chat) chat->SetInputBar(this);  // both panes take the box's state
}

bool CWndChatInput::IsAutoScrollChecked() const
{
    auto* box = dynamic_cast<CButton*>(GetDlgItem(kAutoScrollCheck));
    // A missing box counts as ticked, so the panes keep scrolling.
    return !box || box->GetCheck() == BST_CHECKED;
}

// ---- the target list ---------------------------------------------------------------------------------

void CWndChatInput::ResetChatTargets()
{
    CComboBox* targets = Targets();
    if (!targets) return;
    targets->ResetContent();
    const int index = targets->AddString(kEveryone);
    // Id 0 marks the row for everyone; OnSend makes a line to it public and OnActEmotionPicked
    // refuses it. The data is set at the index AddString returned, which need not be the last row
    // in a sorted list.
    targets->SetItemData(index, 0);
    targets->SetCurSel(index);
}

void CWndChatInput::SelectChatTarget(std::int32_t userId, const std::u16string& name)
{
    CComboBox* targets = Targets();
    // Ids below 1 are turned away because 0 belongs to the row for everyone.
    if (!targets || userId < 1) return;
    // The count includes the row for everyone. At 11 rows the list shrinks to that one row before
    // the member is added, so it never grows past 11 here.
    if (targets->GetCount() > kMaxTargets) ResetChatTargets();
    // The old row is removed and added anew, which avoids a duplicate and takes over a changed
    // name. Counting down keeps the rows still to be visited at their indices while others are
    // deleted.
    for (int i = targets->GetCount() - 1; i >= 0; --i)
        if (static_cast<std::int32_t>(targets->GetItemData(i)) == userId) targets->DeleteString(static_cast<UINT>(i));
    // A member without a name is listed by his id, so the row is never blank.
    const int index = targets->AddString((name.empty() ? Decimal(userId) : name).c_str());
    targets->SetItemData(index, static_cast<DWORD_PTR>(userId));
    targets->SetCurSel(index);
}

void CWndChatInput::RemoveChatTarget(std::int32_t userId)
{
    CComboBox* targets = Targets();
    if (!targets || userId < 1) return;
    // Read before any row goes, since deleting the selected row loses the selection. The loop
    // counts down, so an index reached later is still the old one and can be compared with this
    // value.
    const int selected = targets->GetCurSel();
    bool selectedGone = false;
    for (int i = targets->GetCount() - 1; i >= 0; --i) {
        if (static_cast<std::int32_t>(targets->GetItemData(i)) != userId) continue;
        selectedGone = selectedGone || i == selected;
        targets->DeleteString(static_cast<UINT>(i));
    }
    // The list is left without a selection rather than falling back to everyone: the next line is
    // then refused with a notice, and words meant for one member don't go to the whole room.
    if (selectedGone) targets->SetCurSel(-1);
}

void CWndChatInput::ClearWhisperCheck()
{
    if (auto* box = dynamic_cast<CButton*>(GetDlgItem(kPrivateCheck))) box->SetCheck(BST_UNCHECKED);
}

// ---- a typed line ------------------------------------------------------------------------------------

void CWndChatInput::OnSend()
{
    CWndChatWindow* chat = Chat();
    if (!chat || !chat->GetSafeHwnd() || !m_edit || !m_edit->GetSafeHwnd()) return;
    // One number serves the whole send: the picture codes, the escaping that keeps matching
    // images, the expansion for the own pane and SendChat all take it, so it must not be drawn
    // anew between them.
    const std::int32_t number = plat::Rand();
    const std::u16string numberText = Decimal(number);
    CClientRoomObject* room = Room();
    // The box has to be cleared before PrivateTicked is asked further down, or the line would
    // still go out as private.
    if (room && (room->flags & kRoomNoPrivate)) ClearWhisperCheck();

    // The codes replace the pictures in the edit itself, which is why the refusals below for an
    // overlong wire form and for a lost connection put the pictures back.
    if (m_edit->ReplaceEmotionsWithCodes(numberText) > kMaxPictures) {
        ShowLine(kTooMuch);
        ClearAndFocusEdit();
        return;
    }
    const std::u16string typed = chatinput::Trim(m_edit->GetWindowText());
    // An edit without text may still hold an embedded object, and such a box doesn't count as
    // empty.
    if (typed.empty() && !RichEditHasObjects(m_edit.get())) {
        m_edit->SetFocus();
        // An empty box offers the member's preset phrases.
        if (OwnUser() && room && OwnRight(32)) ToFrame(WM_AUTO_REPLY, reinterpret_cast<WPARAM>(GetSafeHwnd()), 1);
        return;
    }
    if (chatinput::HasEmotionCode(typed) && !OwnRight(7)) return;
    // A weight of exactly 450 still passes.
    if (GetTextLengthWithEmoticons(typed, u"@@", 80) > kMaxWeightedLength) {
        ShowLine(kTooMuch);
        ClearAndFocusEdit();
        return;
    }
    std::int32_t targetId = 0;
    if (!SelectedTarget(targetId)) {
        ShowLine(kChooseTarget);
        ClearAndFocusEdit();
        return;
    }
    // A line to everyone is public even while the private box is ticked.
    const BOOL privateLine = PrivateTicked() && targetId != 0;
    CUserObject* own = OwnUser();
    if (!own) return;

    // The levels that may send only a few characters have the typed text cut, never inside a
    // code or a character, before any markup is built around it.
    std::u16string text = typed;
    // A limit of 0 means that the level has none and the text stays whole.
    if (const std::size_t limit = chatinput::LevelLimit(own->level)) text = chatinput::CutTypedText(text, limit);
    const std::u16string escaped = EscapeChatHtmlKeepMatchingImages(text, numberText);
    // From here the line has two forms: `display` for the member's own pane and `wire` for the
    // others. The font enters the first as markup and the second as a header before the text, so
    // what is added to one doesn't reach the other.
    std::u16string display = escaped;
    std::u16string wire = escaped;
    if (OwnRight(5)) {
        const RoomFontRecord& font = g_clientSettings.roomFont;
        display = chatinput::FontHtml(font, escaped);
        wire = chatinput::FontHeader(font) + escaped;
    }
    // Measured after the font header is in place, since the header takes room in the field as
    // well.
    if (!chatinput::FitsChatField(wire)) {
        // The request's field would cut the line mid-character or mid-markup: nothing goes, and
        // the edit keeps the line as the member typed it, its pictures as pictures, for him to
        // shorten and send again.
        m_edit->RestoreReplacedPictures();
        ShowLine(kTooMuch);
        m_edit->SetFocus();
        return;
    }
    // The time goes into the display form alone, after `wire` is finished, so it isn't sent. Lines
    // to everyone get none here.
    if (targetId != 0 && OwnRight(75)) display = chatinput::WithTimeStamp(display, LocalNow());
    // Codes are expanded just for the own pane; `wire` still carries them as codes.
    CWndChatWindow::ExpandMessageCodes(display, chat, number);
    // Both conditions are needed to keep the line: a refusal while the connection stands falls
    // through, and the edit is emptied as after a successful send.
    if (!chat->SendChat(GetSafeHwnd(), wire, privateLine, targetId, display, number) && chat->RoomConnectionAway()) {
        // Refused for want of a connection (the pane says so): the line stays as the member typed
        // it, its pictures as pictures, for him to send once the room has him back.
        m_edit->RestoreReplacedPictures();
        m_edit->SetFocus();
        return;
    }
    ClearAndFocusEdit();
}

// ---- moods ---------------------------------------------------------------------------------------------

void CWndChatInput::OnMood()
{
    CWndChatWindow* chat = Chat();
    if (!chat) return;
    std::int32_t targetId = 0;
    if (!SelectedTarget(targetId)) {
        ShowLine(kChooseMoodTarget);
        ClearAndFocusEdit();
        return;
    }
    // A refused question shows the notice and leaves the edit alone, whereas the missing target
    // above also empties it.
    if (!Ask(WM_UI_CHAT_CMD_7445)) {
        ShowLine(kVipOnly, chatlines::kChatLine);
        return;
    }
    // The remainder turns a non-negative draw into 1 to 10: 27 gives 8, and 30 gives 1.
    const int mood = plat::Rand() % 10 + 1;
    // The own pane gets the greeting's text while the room gets the short code for the same mood,
    // so both must be built from one value of `mood`.
    const std::u16string greeting = MakeMoodGreeting(mood);
    const std::int32_t number = plat::Rand();
    chat->SendChat(GetSafeHwnd(), chatinput::MoodCode(mood, number), PrivateTicked() ? TRUE : FALSE, targetId, greeting,
                   number);
}

// ---- action emoticons ----------------------------------------------------------------------------------

void CWndChatInput::OnActionButton()
{
    if (!Ask(WM_UI_RIGHTS_7477)) return;
    ShowActEmotionPicker();
}

LRESULT CWndChatInput::OnActEmotionPicked(WPARAM wParam, LPARAM)
{
    // The choice is reached through a pointer in the message, so it must live until this handler
    // returns; nothing here keeps it.
    const auto* choice = reinterpret_cast<const ActEmotionChoice*>(wParam);
    CWndChatWindow* chat = Chat();
    if (!Targets() || !chat || !choice) return 0;
    std::int32_t targetId = 0;
    if (!SelectedTarget(targetId)) {
        ShowLine(kChooseActTarget);
        ClearAndFocusEdit();
        return 0;
    }
    // The button asked before it opened the picker; the pick asks again, and this time a refusal
    // is told to the member.
    if (!chat->AskMainFrame7477()) {
        ShowLine(kBlueOnly, chatlines::kChatLine);
        return 0;
    }
    const BOOL privateLine = PrivateTicked() && targetId != 0;
    std::u16string picture = choice->path;
    // The last three characters are swapped for "gif", so "wave.png" becomes "wave.gif"; this
    // relies on a three-letter extension. A path shorter than that is left alone.
    if (picture.size() >= 3) picture.replace(picture.size() - 3, 3, u"gif");
    const std::u16string background = GetModuleDirectory() + u"\\skins\\ui\\ActEmotions\\bg2.gif";
    const std::tm now = LocalNow();
    char time[16];
    std::strftime(time, sizeof time, "%H:%M:%S", &now);
    const std::u16string timeText = plat::Utf8ToUtf16(time);
    // The escaped texts are for the table in the own pane; the code that is sent takes the
    // tooltips as they came.
    const std::u16string first = EscapeChatHtmlKeepSignedImages(choice->tooltip1);
    const std::u16string second = EscapeChatHtmlKeepSignedImages(choice->tooltip2);
    // SelectedTarget succeeds for the row for everyone, so id 0 has to be refused apart. It
    // happens before the counting, so such a pick uses up none of the allowed sends.
    if (targetId == 0) {
        ShowLine(kChooseActTarget);
        ClearAndFocusEdit();
        return 0;
    }
    // At most three in a window of ten seconds; every attempt inside the window counts.
    const std::uint32_t tick = GetTickCount();
    // The unsigned difference stays right when the tick count wraps. The window starts with its
    // first attempt and doesn't slide: a refused one raises the count but leaves the start, so
    // waiting out the rest of the ten seconds is enough. The count test keeps a fresh bar, whose
    // start is not yet set, out of this branch.
    if (m_actCount > 0 && tick - m_actWindowStart <= kActWindowMs) {
        if (++m_actCount > kActPerWindow) {
            ShowLine(kActTooOften);
            return 0;
        }
    } else {
        m_actWindowStart = tick;
        m_actCount = 1;
    }
    CClientRoomObject* room = Room();
    CUserObject* own = OwnUser();
    // The reference keeps the member's object alive while his nickname is read. If he has left the
    // room nothing is sent, though the attempt was already counted.
    const CRefPtr<CUserObject> target = room ? room->GetUser(targetId) : CRefPtr<CUserObject>();
    if (!target || !own) return 0;
    const std::int32_t number = plat::Rand();
    const std::u16string wire =
        chatinput::ActionCode(choice->id, number, choice->tooltip1, choice->tooltip2, timeText, own->userid);
    const std::u16string display =
        chatinput::ActionTable(background, picture, first + u"你" + target->nickname + second, timeText);
    chat->SendChat(GetSafeHwnd(), wire, privateLine, targetId, display, number);
    return 0;
}

// ---- dice ------------------------------------------------------------------------------------------------

void CWndChatInput::OnDice()
{
    if (!OwnRight(4)) {
        ShowLine(kNoDiceRight);
        return;
    }
    const std::uint32_t tick = GetTickCount();
    // A roll that comes too soon is dropped without a notice. The flag is needed because a last
    // time of 0 would look recent shortly after the system started.
    if (m_diceRolled && tick - m_lastDice < kDiceIntervalMs) return;
    CUserObject* own = OwnUser();
    CClientRoomObject* room = Room();
    CClientApplication* session = CClientApplication::GetInstance();
    CClientInputMsg* input = session ? session->InputMsg() : nullptr;
    if (!own || !room || !input) return;
    input->SendRollDice(room->roomid);
    // The time is noted after the request goes out, so a try that failed for want of a room or a
    // session doesn't start the waiting time.
    m_lastDice = tick;
    m_diceRolled = true;
}

// ---- the room font ------------------------------------------------------------------------------------------

void CWndChatInput::OnFont()
{
    if (!m_edit || !m_edit->GetSafeHwnd()) return;
    if (!Ask(WM_UI_CHAT_CMD_7446)) {
        ShowLine(kVipFont, chatlines::kChatLine);
        return;
    }
    CHARFORMATW cf{};
    cf.cbSize = sizeof cf;
    // The dialog starts from the edit's default format, the same one that is set again at the end.
    m_edit->SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
    LOGFONTW lf{};
    // Twips are 1440 to the inch and the pixels are taken at 96: 200 twips give -13, the height
    // OnCreate uses for 10 points.
    lf.lfHeight = -(cf.yHeight * 96 / 1440);
    lf.lfWeight = (cf.dwEffects & CFE_BOLD) ? 700 : 400;
    lf.lfItalic = (cf.dwEffects & CFE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (cf.dwEffects & CFE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (cf.dwEffects & CFE_STRIKEOUT) ? 1 : 0;
    lf.lfCharSet = cf.bCharSet;
    lf.lfPitchAndFamily = cf.bPitchAndFamily;
    std::copy(std::begin(cf.szFaceName), std::end(cf.szFaceName), lf.lfFaceName);
    CHOOSEFONTW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = GetSafeHwnd();
    choose.lpLogFont = &lf;
    // The dialog counts in tenths of a point and a twip is a twentieth, hence the half: 200 twips
    // are 100, which is 10 points.
    choose.iPointSize = cf.yHeight / 2;
    choose.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_LIMITSIZE | CF_FORCEFONTEXIST;
    choose.rgbColors = cf.crTextColor;
    choose.nSizeMin = 0;
    // 16 points are the 320 twips of kMaxFontTwips, so the two limits have to be changed together.
    choose.nSizeMax = 16;
    // A cancelled dialog leaves the edit, the file and the settings as they were.
    if (!ChooseFontW(&choose)) return;

    CHARFORMATW chosen{};
    chosen.cbSize = sizeof chosen;
    // Just the attributes named in the mask are applied; a field filled in below without its flag
    // would be ignored.
    chosen.dwMask =
        CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_SIZE | CFM_FACE | CFM_COLOR | CFM_CHARSET;
    // Weights from 700 up count as bold and lighter ones as normal, since the format's effects
    // hold bold as a single flag.
    chosen.dwEffects = (lf.lfWeight >= 700 ? CFE_BOLD : 0) | (lf.lfItalic ? CFE_ITALIC : 0) |
                       (lf.lfUnderline ? CFE_UNDERLINE : 0) | (lf.lfStrikeOut ? CFE_STRIKEOUT : 0);
    // Tenths of a point go back to twips by doubling: 100 gives 200. The cap holds whatever size
    // the dialog returned.
    chosen.yHeight = std::min<LONG>(choose.iPointSize * 2, kMaxFontTwips);
    chosen.crTextColor = choose.rgbColors;
    chosen.bCharSet = kGb2312;
    chosen.bPitchAndFamily = lf.lfPitchAndFamily;
    std::copy(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), chosen.szFaceName);
    // The copied name ends with a zero even if all its 32 units were filled.
    chosen.szFaceName[31] = u'\0';
    m_edit->SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&chosen));

    const std::u16string file = chatsend::UserSettingsFile();
    if (file.empty()) return;
    RoomFontRecord font{};
    // The size and the mask are stored along with the font, so OnCreate can pass the record
    // straight back to the edit through FormatOfRoomFont.
    std::memcpy(&font, &chosen, sizeof font);
    chatinput::WriteRoomFont(file, font);
    // OnSend and the next bar's OnCreate read the font from here, so this assignment makes the
    // choice take effect in sent lines without the file being read again.
    g_clientSettings.roomFont = font;
}
