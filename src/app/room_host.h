// What the room's windows (the room window, its control bar, the chat window and its views, and
// the windows later added to the room) ask of the main frame beyond IFrameHost: the microphone,
// the web navigation menu, the balance, the member actions of the user menus, the frame's
// questions, and the media manager with the video calls. The frame implements it and hands it to
// the room window when it makes it; the room window hands it on to what it makes.
//
// The member actions and the questions are the frame's numbered messages (app/frame_messages.h),
// sent to the frame, so the frame's message map stays the one place that handles them.
//
// Which thread calls: the UI thread.
#pragma once

#include "platform/ui/winuser.h"

#include <string>

class CClientMediaManager;

// The web navigation menu's commands: 8000 + n for its top-level entry n, (n + 90) * 100 + k for
// item k of the sub-menu at entry n. The frame's handler of the menu takes these whole ranges.
constexpr UINT kNavFirstEntryCommand = 8000;
constexpr UINT kNavLastEntryCommand = 8256;
constexpr UINT kNavFirstItemCommand = 9000;
constexpr UINT kNavLastItemCommand = 34600;

class IRoomHost {
public:
    // The own microphone state: kinds 0-3 ask for the public, private or friend microphone, 4
    // gives it up; other kinds do nothing.
    virtual void SetMicState(int kind) = 0;
    // The web navigation menu's top-level popup; null while there is none.
    virtual HMENU NavigationMenu() = 0;
    // A command of that menu, which the control bar shows and receives the commands of: the
    // frame's own handler of the menu opens its entry's link. Ids outside the menu's ranges do
    // nothing.
    virtual void NavigationCommand(UINT id) = 0;
    // The own coins grew by `amount` (WM_BALANCE_CHANGED with `amount` and -3).
    virtual void BalanceChanged(int amount) = 0;
    // A member action of a user menu or a chat view: one of the frame's numbered messages that
    // windows send it (WM_UI_SET_TARGET_USER first, then the action's own message;
    // WM_VIDEO_CALL_ACCEPT for a clicked call link), with its parameters as the message's row
    // gives them. The frame's answer; 0 for a number that is no such message of the frame.
    virtual LRESULT UserCommand(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // One of the frame's questions (WM_UI_CHAT_CMD_7444 to 7446, WM_PUBLIC_CHAT_FORBIDDEN,
    // WM_UI_RIGHTS_7477), asked with a 32-bit answer preset to 0 and `value`; the answer, 0
    // meaning refused. 0 for a number that is no such question.
    virtual DWORD AskFrame(UINT question, LPARAM value) = 0;
    // A gift (`receiverId` 0 or above) or a treat for the room (negative `receiverId`): the
    // frame checks receiver, price, balance and the treat throttle, then sends the request or
    // shows why not. `value` travels with the request; `kind` 4 sends without pricing.
    virtual void SendGift(int receiverId, int giftId, int count, int value, int kind) = 0;
    // The media manager of the open room: made when the room is set up, gone once it is left
    // (null before and after). The video windows start and stop their streams through it.
    virtual CClientMediaManager* MediaManager() = 0;
    // Asks `targetId` for a video connection (kind 1, action "2"); `extra` travels unchanged.
    // Nothing for target 0, without the own member, or to the member himself.
    virtual void RequestVideoCall(DWORD targetId, DWORD extra) = 0;
    // Sends `targetId` the signal `actionCode` of a video connection (kind 3); the same checks.
    virtual void SendVideoCallSignal(DWORD targetId, DWORD extra, int actionCode) = 0;

protected:
    ~IRoomHost() = default;
};
