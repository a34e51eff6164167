// The command channel of a member's client process in the multi-process tests: a driver writes one
// command a line on the process's standard input and reads one answer line (or a counted block)
// on its standard output. Everything a command does to the member's windows goes through real
// input events on the real windows of the process's main frame. The hosts that serve it are
// tests/chat/chat_test_host.cpp (the frame made by the test) and tests/shell/test_shell_main.cpp
// (the product's shell); the driver's side is tests/chat/chat_host_driver.h.
//
//   ready                      -> "ready <own id>" once the room window's panes are ready
//   knows <id>                 -> "yes" / "no": whether the member is in the room's user table
//   has <control id>           -> "yes" / "no": whether a visible window has that control id
//   type <hex UTF-8>           -> "ok" once the text was typed into control 1000 of the input bar
//                                 (control 10015), after a click into it as a member does, with
//                                 one key event per character, and Enter was pressed
//   keys <hex UTF-8>           -> "ok": the same without Enter
//   erase <n>                  -> "ok" once n characters were taken off the end of that edit's
//                                 text with the keys: Ctrl+End, then Backspace n times
//   click <control id>         -> "ok": a left click at the middle of the control
//   clickat <control id> <x> <y> -> "ok": a left click at (x, y) of the control's client area
//   menu <item id>             -> "ok": a click on the item of the menu that is open now
//   row <user id>              -> "ok": a click on the user list's row that shows the id
//   rrow <user id>             -> "ok": a right click on that row (its menu opens: "menu" next)
//   hasrow <user id>           -> "yes" or "no": whether a shown user list has that row
//   seed <n>                   -> "ok": the process's random numbers start again from seed n
//   font <tenths> <rgb hex> <bold> -> "ok": the font dialog of button 1024 answered with that size,
//                                 colour (0xBBGGRR) and weight
//   pick <class word> <x> <y> [stays]
//                              -> "ok" once a move onto (x, y) of the shown popup whose window
//                                 class starts with the word and a click there have put it away
//                                 (with "stays": once the click is handled, for a popup that stays)
//   raw <kind> <receiver> <number> <hex UTF-8>
//                              -> "ok": the chat request with the text as it stands, as a modified
//                                 client would send it (kind 1 public, 2 private)
//   gift <receiver> <gift> <count> <value> <kind>
//                              -> "ok" once the frame's SendGift has returned, called as the
//                                 room's gift windows call it (IRoomHost)
//   balances                   -> "balances <hex 1048> <hex 1049>": the texts the control bar's
//                                 money and gift-money fields show ("error" without a room)
//   lobby                      -> "yes" / "no": whether the lobby shows and no room window is open
//   boxes                      -> "boxes <n>" then n lines "<hex line>": the message-box log
//                                 (the file ORMA_MSGBOX_LOG names) as it stands
//   divs <1|2|3>               -> "divs <n>" then n lines "<hex innerHTML> <hex textContent>"
//                                 (1 the public pane, 2 the private pane, 3 the broadcast view)
//   body <1|2|3>               -> "body <hex innerHTML> <hex textContent>"
//   names <1|2|3>              -> "names <name,name,...>" the element names under the body
//   title <1|2|3>              -> "title <hex>" the page's title
//   shot <path>                -> "ok" after saving the frame's picture as PNG
//   video <user id>            -> "video <user id> <self 0|1> t<hex title> <display 0|1> <shown>
//                                 <level>": the member's video window: the own preview or not, its
//                                 title, whether its display is built, the pictures the display
//                                 has shown, the level meter's position (1071)
//   videoshot <user id> <path> -> "ok" after saving that window's video area (1074) as PNG
//   quit                       -> ends
// A command whose control, menu item, row or room is not there answers "error <what>" and does
// nothing. A click that opens a menu or a modal window answers once that loop runs, so the next
// command (a "menu", say) is served inside it. A host adds verbs of its own with Add.
//
// Which thread calls: the UI thread.
#pragma once

#include <functional>
#include <map>
#include <string>

class CMainFrame;

namespace clientchannel {

// One answer line on standard output (see ServeStandardInput).
void Answer(const std::string& line);

class ClientCommands {
public:
    // `frame` gives the member's main frame, or null while there is none.
    explicit ClientCommands(std::function<CMainFrame*()> frame);

    using Verb = std::function<void(const std::string& arg)>;
    // A verb of the host's own (it answers with Answer); it takes over a shared verb of the name.
    void Add(const std::string& verb, Verb run);
    // Runs one command line ("quit" is the serving loop's, not a command).
    void Command(const std::string& line);

private:
    std::function<CMainFrame*()> m_frame;
    std::map<std::string, Verb> m_own;
};

// Serves the commands of standard input whenever the event loop runs, nested loops included: a
// click that opens a menu answers from inside the menu's loop, and the driver's next command
// chooses its item there. "quit" or the end of the input stops reading and calls `quit`. From
// then on answers have standard output to themselves: what the program prints goes to standard
// error.
void ServeStandardInput(ClientCommands& commands, std::function<void()> quit);

}  // namespace clientchannel
