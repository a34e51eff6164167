// The horn composer (skin window 1124): the modal window in which a member writes a room
// broadcast (mode 1, to the room he is in) or a site-wide horn (mode 2, to every room, paid for
// unless his level has right 23). The frame sets the mode and runs it after its own permission
// check; the room window owns it. It holds a chat edit with emoticons (child 329), the emoticon
// box (1126), a colour button (1125, site-wide horns only), send (1028) and cancel (1066, and
// the skin's close 1063).
//
// A room broadcast is sent as chat kind 3 "{id,nickname}text" (with right 75 the local time
// appended), a horn as chat kind 4 "{id,nickname,colour}text" with its price; the text goes out
// as typed (every receiver escapes what it shows). A member a manager muted in this room
// (the "fbd", "fbtime" and "fbroom" keys of "usersetting.ini") sends neither here for ten
// minutes, and no horn anywhere; a broadcast in another room still goes.
//
// Which thread calls: the UI thread.
#pragma once

#include "room/wnd_room_dialogs.h"

#include <cstdint>
#include <memory>
#include <string>

class CChatEditCtrl;
class CEmotionGatherBox;
class CWndMainRoom;

class CWndHorn : public CRoomDialog {
public:
    static constexpr UINT kEditId = 329;
    static constexpr UINT kEmotionButton = 1126;
    static constexpr UINT kColourButton = 1125;
    static constexpr UINT kSendButton = 1028;
    static constexpr UINT kCancelButton = 1066;

    // The broadcast kinds the frame sets before the run.
    static constexpr int kRoomBroadcast = 1;
    static constexpr int kSiteWideHorn = 2;

    // The price of a site-wide horn, plain and with a colour or emoticons.
    static constexpr std::uint32_t kHornCost = 2000;
    static constexpr std::uint32_t kRichHornCost = 3000;

    explicit CWndHorn(CWndMainRoom* room = nullptr);
    ~CWndHorn() override;

    void SetMode(int mode) { m_mode = mode; }
    int Mode() const { return m_mode; }
    // The horn text colour (0 none chosen).
    COLORREF Colour() const { return m_colour; }

protected:
    int OnCreate(CREATESTRUCTW* cs);
    void OnSize(UINT type, int cx, int cy);
    void OnDestroy();
    void OnEmotion();
    LRESULT OnEmotionPicked(WPARAM wParam, LPARAM lParam);
    LRESULT OnCanMoveChild(WPARAM wParam, LPARAM lParam);
    void OnColour();
    void OnSend();
    void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Whether the mute a manager gave still stops this line (and, once it has run out, the ini
    // forgets it).
    bool StillMuted(std::uint32_t roomId, std::int32_t userId) const;
    void ShowTooMuch();
    void AppendLine(const std::u16string& line);
    void FinishRun();
    void DestroyParts();

    CWndMainRoom* m_room = nullptr;
    std::u16string m_lastText;
    std::unique_ptr<CChatEditCtrl> m_edit;
    HFONT m_editFont = nullptr;
    std::unique_ptr<CEmotionGatherBox> m_emotionBox;
    CWnd* m_emotionButton = nullptr;
    CWnd* m_colourButton = nullptr;
    CWnd* m_sendButton = nullptr;
    CWnd* m_cancelButton = nullptr;
    // Set once the room broadcast's layout was applied to this creation's buttons.
    bool m_shifted = false;
    int m_mode = 0;
    COLORREF m_colour = 0;
};
