// The lobby's link decisions and room-address decoders, against addresses encoded by the web
// fixture's independent encoder (links.py), with a recording host and no window.
#include "lobby/web_links.h"

#include "platform/base/clock.h"
#include "platform/base/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The web fixture's encoder, one process for the whole test program: links.py in its "serve"
// mode answers one line per JSON list of arguments.
class LinksEncoder {
public:
    // Starts the encoder as a child process joined by two pipes, one to its standard input and one
    // from its standard output. If a pipe can't be made, the streams stay null; Ask then fails the
    // test and returns an empty answer.
    LinksEncoder()
    {
        // In each pair, index 0 is the read end and index 1 the write end.
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid_ = ::fork();
        // The child puts the pipe ends in place of its standard streams and drops the parent's
        // ends. If it kept toChild[1] open, it would hold its own input open and not see it end.
        // execl returns only on failure; _exit then ends the child without running the test
        // program's exit handlers or flushing its copied buffers.
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            ::setenv("PYTHONIOENCODING", "utf-8", 1);
            ::execl(ORMA_PYTHON, ORMA_PYTHON, ORMA_LINKS_PY, "serve", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // The parent has just closed its copies of the child's ends. With fromChild[1] still open
        // here, a read would block instead of reporting end of file after the child exits.
        in_ = ::fdopen(toChild[1], "w");
        out_ = ::fdopen(fromChild[0], "r");
    }
    // The streams are closed before the wait: closing in_ is what gives the child its end of
    // input, so waiting first could block forever. The wait then collects the ended child.
    ~LinksEncoder()
    {
        if (in_) std::fclose(in_);
        if (out_) std::fclose(out_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    // Sends the arguments as a JSON list on one line and blocks until one line comes back,
    // returned without its newline. Requests and answers must strictly alternate, as nothing but
    // their order pairs them. If the child's output ends early, the text read so far is returned.
    std::string Ask(const std::vector<std::string>& args)
    {
        std::string line = "[";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += ",";
            line += '"';
            // Unsigned, so that UTF-8 bytes of 0x80 and above don't turn negative and fall into
            // the control-character branch; they are sent as they are.
            for (unsigned char c : args[i]) {
                if (c == '"' || c == '\\') {
                    line += '\\';
                    line += static_cast<char>(c);
                } else if (c < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    line += esc;
                } else {
                    line += static_cast<char>(c);
                }
            }
            line += '"';
        }
        line += "]\n";
        EXPECT_TRUE(in_ && out_) << "links.py did not start";
        if (!in_ || !out_) return {};
        std::fputs(line.c_str(), in_);
        // A stream on a pipe is buffered in full: without the flush the request could stay in this
        // process while the read below waits for its answer.
        std::fflush(in_);
        std::string answer;
        // An int, so that EOF stays distinct from a byte of value 0xFF.
        int c;
        while ((c = std::fgetc(out_)) != EOF && c != '\n') answer += static_cast<char>(c);
        EXPECT_NE(answer, "error") << line;
        return answer;
    }

private:
    // Stays -1 when no child was started, and the destructor then skips the wait.
    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// The static encoder starts at the first call, serves later calls from the same process and is
// closed down at program exit.
std::string Links(const std::vector<std::string>& args)
{
    static LinksEncoder encoder;
    return encoder.Ask(args);
}

// An eight-field room address with fields 2 and 3 fixed at 0. Field 6 (a0) and field 7 (a1) are
// the two network addresses, which the tests keep different where the choice between them matters.
std::string Address(const std::string& room, const std::string& owner, const std::string& password,
                    const std::string& a0, const std::string& a1, const std::string& port)
{
    return Links({"fields", room, "0", "0", owner, password, a0, a1, port});
}

std::u16string U(const std::string& utf8) { return plat::Utf8ToUtf16(utf8); }
std::string N(const std::u16string& text) { return plat::Utf16ToUtf8(text); }

// Each test moves the process clock well past any earlier room link, so the double-click guard
// of one test never reaches into the next.
class ClockedTest : public ::testing::Test {
protected:
    ClockedTest() : clock_(NextStart()), scoped_(clock_) { }
    // The start is static, so it grows across tests: the first gets 101000000, the second
    // 201000000.
    static std::uint64_t NextStart()
    {
        static std::uint64_t start = 1000000;
        start += 100000000;
        return start;
    }
    // Declared before scoped_, which is built from it: members are constructed in this order and
    // destroyed in reverse, so the clock outlives the scope that uses it.
    plat::ManualClock clock_;
    plat::ScopedClock scoped_;
};

// ---------------------------------------------------------------------------------------------
// Decoders

struct DecodeRow {
    // One decoding case. The expected address covers the whole struct, including the fields that
    // the decoder must leave as Preset set them.
    const char* name;
    std::string tail;
    int result;
    RoomAddress expected;
};

// Fills each field with a value the decoder would not write by accident, so a field left alone can
// be told from one set to 0 or to the empty string.
RoomAddress Preset()
{
    RoomAddress a;
    a.roomId = a.field2 = a.field3 = a.ownerId = -1;
    std::snprintf(a.password, sizeof a.password, "preset");
    a.address0 = a.address1 = 0xDEADBEEF;
    a.port = -1;
    return a;
}

RoomAddress Make(int room, int f2, int f3, int owner, const char* pw, uint32_t a0, uint32_t a1, int port)
{
    RoomAddress a;
    a.roomId = room;
    a.field2 = f2;
    a.field3 = f3;
    a.ownerId = owner;
    std::snprintf(a.password, sizeof a.password, "%s", pw);
    a.address0 = a0;
    a.address1 = a1;
    a.port = port;
    return a;
}

// Turns an address into one line, so that a single comparison checks all the fields and a failure
// prints both sides. The password counts up to its terminator; bytes behind it are not compared.
std::string Describe(const RoomAddress& a)
{
    char line[256];
    std::snprintf(line, sizeof line, "%d %d %d %d [%s] %08x %08x %d", a.roomId, a.field2, a.field3, a.ownerId,
                  a.password, a.address0, a.address1, a.port);
    return line;
}

// Takes the bytes as unsigned, since a negative value would index outside the digits. Zero bytes
// inside the string are kept: the two rows with a '\0' rely on this to pass it to the encoder as
// "00".
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Checks both the return value and what is left in the struct. A failure partway keeps the fields
// already read, while a text refused whole changes nothing.
TEST(RoomAddressDecode, TableOfAddresses)
{
    const std::string pw31(31, 'p');
    const std::string pw32(32, 'p');
    // "3001;<zeros>;0;10001;;1.2.3.4;5.6.7.8;9000;": 511 bytes of address fit the buffer with its
    // terminator, 512 are refused whole.
    const size_t frame = std::string("3001;;0;10001;;1.2.3.4;5.6.7.8;9000;").size();
    // The frame is 36 bytes, so 475 zeros make 511 bytes and 476 make 512. The zeros stand in
    // field 2, which still reads as 0.
    const std::string zeros511(511 - frame, '0');
    const std::string zeros512(512 - frame, '0');
    RoomAddress preset = Preset();
    RoomAddress afterOwner = Preset();  // fields 1-4 set, the rest left as preset
    afterOwner.roomId = 3001;
    afterOwner.field2 = afterOwner.field3 = 0;
    afterOwner.ownerId = 10001;

    std::vector<DecodeRow> rows = {
        {"eight fields", Links({"fields", "3001", "5", "6", "10001", "pw", "127.0.0.1", "10.0.0.2", "9000"}), 1,
         Make(3001, 5, 6, 10001, "pw", 0x7F000001, 0x0A000002, 9000)},
        // Longer than 36 bytes: bytes 12, 24 and 36 travel unenciphered.
        {"long address",
         Links({"fields", "123456789", "987654321", "555555555", "10001", "secretpassword", "192.168.100.200",
                "172.16.254.253", "65535"}),
         1, Make(123456789, 987654321, 555555555, 10001, "secretpassword", 0xC0A864C8, 0xAC10FEFD, 65535)},
        {"seven fields fail", Links({"fields", "3001", "0", "0", "10001", "", "127.0.0.1", "9000"}), 0,
         [] {
             // With one field short, "9000" is read as the second address, where a bare number is
             // the whole value, and the port keeps its preset -1.
             RoomAddress a = Make(3001, 0, 0, 10001, "", 0x7F000001, 9000, -1);
             return a;
         }()},
        {"password 31 bytes", Address("3001", "10001", pw31, "1.2.3.4", "5.6.7.8", "9000"), 1,
         Make(3001, 0, 0, 10001, pw31.c_str(), 0x01020304, 0x05060708, 9000)},
        {"password 32 bytes refused", Address("3001", "10001", pw32, "1.2.3.4", "5.6.7.8", "9000"), 0, afterOwner},
        {"atoi forms", Links({"fields", "12abc", "", " 42", "99999999999", "", "0x7f.1", "1.2.3.256", "-5"}), 1,
         Make(12, 0, 42, INT_MAX, "", 0x7F000001, 0xFFFFFFFF, -5)},
        {"empty address text", Address("1", "2", "", "", "", "3"), 1, Make(1, 0, 0, 2, "", 0xFFFFFFFF, 0xFFFFFFFF, 3)},
        {"address ends at a deciphered zero",
         Links({"raise-hex", Hex(std::string("3001;0;0;10001;;1.2.3.45;") + '\0' + "5.6.7.8;9000;")}), 0,
         [&] {
             RoomAddress a = afterOwner;
             std::snprintf(a.password, sizeof a.password, "%s", "");
             a.address0 = 0x0102032D;
             return a;
         }()},
        // Byte 12 is never enciphered, so a zero there is a zero in the enciphered form too.
        {"enciphered zero cuts the text",
         Links({"raise-hex", Hex(std::string("3001;0;0;100") + '\0' + "1;;1.2.3.4;5.6.7.8;9000;")}), 0,
         [&] {
             // The text before the zero, "3001;0;0;100", is 12 bytes, which puts the zero at byte
             // 12. "100" has no separator after it, so the owner is not taken and stays -1.
             RoomAddress a = preset;
             a.roomId = 3001;
             a.field2 = a.field3 = 0;
             return a;
         }()},
        {"511 bytes fit", Links({"fields", "3001", zeros511, "0", "10001", "", "1.2.3.4", "5.6.7.8", "9000"}), 1,
         Make(3001, 0, 0, 10001, "", 0x01020304, 0x05060708, 9000)},
        {"512 bytes refused whole", Links({"fields", "3001", zeros512, "0", "10001", "", "1.2.3.4", "5.6.7.8", "9000"}),
         0, preset},
        {"not base64 at all", "!!!!", 0, preset},
        {"empty tail", "", 0, preset},
    };
    // A fresh preset for each row, so that no field carries over from the row before.
    for (const auto& row : rows) {
        RoomAddress out = Preset();
        EXPECT_EQ(DecodeRoomAddress(row.tail, out), row.result) << row.name;
        EXPECT_EQ(Describe(out), Describe(row.expected)) << row.name;
    }
}

TEST(RoomAddressDecode, GbkPasswordKeepsItsBytes)
{
    // The password comes out as four GBK bytes, two for each character, not as UTF-8. Conversion
    // to UTF-16 happens later, as the "gbk password" row of the link table shows.
    RoomAddress out;
    ASSERT_EQ(DecodeRoomAddress(Address("1", "2", "密码", "1.2.3.4", "1.2.3.4", "3"), out), 1);
    EXPECT_EQ(std::string(out.password), "\xC3\xDC\xC2\xEB");
}

TEST(RoomAddressDecode, SingleLineLinkStopsAtTheFirstMissingSeparator)
{
    struct Row {
        const char* name;
        std::string tail;
        RoomAddress expected;
    };
    // DecodeRoomLink reads seven fields, with the port straight after the first address. The same
    // seven fields make DecodeRoomAddress fail, so the two layouts are not interchangeable.
    RoomAddress full = Preset();
    full.roomId = 3002;
    full.field2 = 1;
    full.field3 = 2;
    full.ownerId = 10002;
    std::snprintf(full.password, sizeof full.password, "letmein");
    full.address0 = 0x7F000001;
    full.port = 9100;  // address1 stays as the caller left it
    // The shorter rows are expected to hold the fields present and the preset for the rest: after
    // five fields address0 and port are untouched, after two everything from field3 on.
    RoomAddress five = full;
    five.address0 = 0xDEADBEEF;
    five.port = -1;
    RoomAddress two = Preset();
    two.roomId = 3002;
    two.field2 = 1;
    std::vector<Row> rows = {
        {"seven fields", Links({"fields", "3002", "1", "2", "10002", "letmein", "127.0.0.1", "9100"}), full},
        {"five fields", Links({"fields", "3002", "1", "2", "10002", "letmein"}), five},
        {"two fields", Links({"fields", "3002", "1"}), two},
        {"empty", "", Preset()},
    };
    for (const auto& row : rows) {
        RoomAddress out = Preset();
        DecodeRoomLink(row.tail, out);
        EXPECT_EQ(Describe(out), Describe(row.expected)) << row.name;
    }
}

// ---------------------------------------------------------------------------------------------
// Link decisions

class RecordingHost : public ILobbyLinkHost {
public:
    // The state a link decision asks for, set by each row before the call. The getters below leave
    // no trace in calls, which holds just the actions, in the order they were made.
    bool ownUser = true;
    int line = 0;
    bool lobby = true;
    std::vector<std::string> calls;

    bool HasOwnUser() const override { return ownUser; }
    int OwnNetworkLine() const override { return line; }
    // Shows up in the "nav ahttp" row, where this id is appended to the address: "uid=" becomes
    // "uid=10001".
    int OwnUserId() const override { return 10001; }
    void SetHiddenEntry(bool hidden) override { calls.push_back(hidden ? "hidden 1" : "hidden 0"); }
    void EnterRoom(int roomId, int ownerId, uint32_t address, int port, const std::u16string& password) override
    {
        // This local buffer hides the member of the same name. The password is appended outside
        // it, so its length can't cut the record short.
        char line[128];
        std::snprintf(line, sizeof line, "enter %d %d %08x %d ", roomId, ownerId, address, port);
        calls.push_back(line + ("[" + N(password) + "]"));
    }
    void ShowMessage(const std::u16string& text) override { calls.push_back("msg " + N(text)); }
    void OpenInBrowser(const std::u16string& url) override { calls.push_back("browser " + N(url)); }
    bool HasLobby() const override { return lobby; }
    void SetGamePage(int number, int kind) override
    {
        calls.push_back("page " + std::to_string(number) + " " + std::to_string(kind));
    }
    void OpenFlashGame(const std::u16string& text) override { calls.push_back("flash " + N(text)); }
};

// Selects the handler under test; the same URL can be handled differently in the two panes.
enum Pane { kRoomList, kNavigate };

// One link case. The cancel field is the handler's expected return value, and calls the exact list
// of host actions. The last three fields describe the host and have defaults, so most rows leave
// them out; a row that changes lobby must spell out the two before it.
struct LinkRow {
    const char* name;
    Pane pane;
    std::string url;
    bool cancel;
    std::vector<std::string> calls;
    bool ownUser = true;
    int line = 0;
    bool lobby = true;
};

class LinkDecisions : public ClockedTest { };

TEST_F(LinkDecisions, TableOfUrls)
{
    // The two addresses differ in the last octet, so the recorded entry tells which was used:
    // 7f000001 is field 6, 7f000002 field 7.
    const std::string room = Address("3001", "10001", "", "127.0.0.1", "127.0.0.2", "9000");
    const std::string roomPw = Address("3002", "10002", "letmein", "127.0.0.1", "127.0.0.2", "9100");
    const std::string roomGbk = Address("3003", "10003", "密码", "127.0.0.1", "127.0.0.2", "9100");
    const std::string room0 = Address("0", "10001", "", "127.0.0.1", "127.0.0.2", "9000");
    const std::string line0 = Address("3001", "10001", "", "0", "127.0.0.2", "9000");
    const std::string line1Zero = Address("3001", "10001", "", "127.0.0.1", "0", "9000");
    const std::string port0 = Address("3001", "10001", "", "127.0.0.1", "127.0.0.2", "0");
    const std::string seven = Links({"fields", "3001", "0", "0", "10001", "", "127.0.0.1", "9000"});
    const std::string game = "gamekey=egg^gametitle=蛋^width=400^height=300^gameurl=http://127.0.0.1/g?a=1";
    const std::string flash = Links({"flash", game});
    // These sit on either side of the limit on the deciphered text: 511 bytes are passed on, 512
    // lead to no call at all.
    const std::string flash511 = Links({"flash", std::string(511, 'k')});
    const std::string flash512 = Links({"flash", std::string(512, 'k')});
    const std::string enter3001 = "enter 3001 10001 7f000001 9000 []";
    // The room list answers a link without "//" with the first text and a tail that doesn't decode
    // with the second; the navigation pane has its own text for missing slashes.
    const char* wrong = "msg 房间地址错误";
    const char* unreadable = "msg 房间地址解析失败！";
    const char* navWrong = "msg 地址错误";

    std::vector<LinkRow> rows = {
        // The room list: "tolvcb:", "tolhide:", "tolgrp:".
        {"visible entry", kRoomList, "tolvcb://" + room, true, {"hidden 0", enter3001}},
        {"hidden entry", kRoomList, "tolhide://" + room, true, {"hidden 1", enter3001}},
        {"both schemes enter visibly", kRoomList, "tolhide:tolvcb://" + room, true, {"hidden 0", enter3001}},
        {"password passed on",
         kRoomList,
         "tolvcb://" + roomPw,
         true,
         {"hidden 0", "enter 3002 10002 7f000001 9100 [letmein]"}},
        {"gbk password read in the code page",
         kRoomList,
         "tolvcb://" + roomGbk,
         true,
         {"hidden 0", "enter 3003 10003 7f000001 9100 [密码]"}},
        {"no slashes", kRoomList, "tolvcb:" + room, true, {wrong}},
        {"seven fields", kRoomList, "tolvcb://" + seven, true, {unreadable}},
        {"garbage tail", kRoomList, "tolvcb://%%%", true, {unreadable}},
        {"room id 0 silent", kRoomList, "tolvcb://" + room0, true, {}},
        {"line-0 address 0 silent", kRoomList, "tolvcb://" + line0, true, {}},
        {"line-0 address 0 silent on line 1", kRoomList, "tolvcb://" + line0, true, {}, true, 1},
        {"port 0 silent", kRoomList, "tolvcb://" + port0, true, {}},
        {"line 1 takes field 7",
         kRoomList,
         "tolvcb://" + room,
         true,
         {"hidden 0", "enter 3001 10001 7f000002 9000 []"},
         true,
         1},
        {"line 1 with field 7 zero",
         kRoomList,
         "tolvcb://" + line1Zero,
         true,
         {"hidden 0", "enter 3001 10001 00000000 9000 []"},
         true,
         1},
        {"other line keeps the hidden flag", kRoomList, "tolhide://" + room, true, {"hidden 1"}, true, 2},
        {"negative line", kRoomList, "tolvcb://" + room, true, {"hidden 0"}, true, -1},
        {"no own record", kRoomList, "tolvcb://" + room, false, {}, false},
        {"no own record group", kRoomList, "tolgrp:3", false, {}, false},
        {"group link passes", kRoomList, "tolgrp://3", false, {}},
        {"group link without slashes", kRoomList, "tolgrp:3", false, {wrong}},
        {"game link ignored", kRoomList, "tolgame://7", false, {}},
        {"ahttp ignored", kRoomList, "ahttp://x/", false, {}},
        {"flashgame ignored", kRoomList, "flashgame://" + flash, false, {}},
        {"plain page", kRoomList, "http://127.0.0.1/rooms?x=1", false, {}},
        // The navigation pane.
        {"nav visible entry refused", kNavigate, "tolvcb://" + room, true, {}},
        {"nav hidden entry refused", kNavigate, "tolhide://" + room, true, {}},
        {"nav group", kNavigate, "tolgrp://3", true, {"page 3 0"}},
        {"nav group without lobby", kNavigate, "tolgrp://3", true, {"page 3 0"}, true, 0, false},
        {"nav group without slashes", kNavigate, "tolgrp:3", true, {navWrong}},
        {"nav group atoi", kNavigate, "tolgrp://12abc", true, {"page 12 0"}},
        {"nav group saturates", kNavigate, "tolgrp://99999999999", true, {"page 2147483647 0"}},
        {"nav game", kNavigate, "tolgame://7", true, {"page 7 1"}},
        {"nav game without lobby", kNavigate, "tolgame://7", false, {}, true, 0, false},
        {"nav game without slashes", kNavigate, "tolgame:7", true, {navWrong}},
        {"nav group before game", kNavigate, "tolgame://7?tolgrp://3", true, {"page 7 0"}},
        {"nav ahttp",
         kNavigate,
         "ahttp://127.0.0.1:8080/ahttp?uid=",
         true,
         {"browser http://127.0.0.1:8080/ahttp?uid=10001"}},
        {"nav ahttp without own record", kNavigate, "ahttp://x/?uid=", true, {}, false},
        {"nav ahttp without slashes", kNavigate, "ahttp:x", true, {navWrong}},
        {"nav game before ahttp", kNavigate, "ahttp://tolgame://7", true, {"page 0 1"}},
        {"nav flashgame", kNavigate, "flashgame://" + flash, false, {"flash " + game}},
        {"nav flashgame after a prefix", kNavigate, "x:flashgame://" + flash, false, {"flash " + game}},
        {"nav flashgame before game", kNavigate, "tolgame://7flashgame://" + flash, false, {"flash " + game}},
        {"nav flashgame 511 bytes", kNavigate, "flashgame://" + flash511, false, {"flash " + std::string(511, 'k')}},
        {"nav flashgame 512 bytes refused", kNavigate, "flashgame://" + flash512, false, {}},
        {"nav flashgame empty", kNavigate, "flashgame://", false, {}},
        {"nav flashgame without own record", kNavigate, "flashgame://" + flash, false, {}, false},
        {"nav flashgame without lobby", kNavigate, "flashgame://" + flash, false, {}, true, 0, false},
        {"nav plain page", kNavigate, "http://127.0.0.1/nav", false, {}},
    };
    for (const auto& row : rows) {
        // Moves a full guard period on, so that a room link isn't dropped as a repeat of the one
        // in the row before.
        clock_.Advance(kRoomLinkGuardMs);
        RecordingHost host;
        host.ownUser = row.ownUser;
        host.line = row.line;
        host.lobby = row.lobby;
        const std::u16string url = U(row.url);
        const bool cancel = row.pane == kRoomList ? HandleRoomListLink(url, host) : HandleNavigateLink(url, host);
        EXPECT_EQ(cancel, row.cancel) << row.name;
        EXPECT_EQ(host.calls, row.calls) << row.name;
    }
}

// Walks the clock over the edge of the guard: a repeat one millisecond short of it is dropped, one
// at exactly kRoomLinkGuardMs is handled.
TEST_F(LinkDecisions, SecondRoomLinkWithinTheGuardIsIgnored)
{
    const std::u16string url = U("tolvcb://" + Address("3001", "10001", "", "127.0.0.1", "127.0.0.2", "9000"));
    RecordingHost host;
    EXPECT_TRUE(HandleRoomListLink(url, host));
    // A handled room link makes two calls, the hidden flag and the entry, so the count shows
    // whether a link got through.
    EXPECT_EQ(host.calls.size(), 2u);
    clock_.Advance(kRoomLinkGuardMs - 1);
    EXPECT_TRUE(HandleRoomListLink(url, host));  // still cancelled, nothing entered
    EXPECT_EQ(host.calls.size(), 2u);
    // The guard counts from the last link that was handled.
    clock_.Advance(1);
    EXPECT_TRUE(HandleRoomListLink(u"tolhide://" + url.substr(9), host));
    // Stops the test here on a wrong count, as the next check indexes the list.
    ASSERT_EQ(host.calls.size(), 4u);
    EXPECT_EQ(host.calls[2], "hidden 1");
    // Navigation links are not room links.
    clock_.Advance(1);
    // Handled one millisecond after a room link, well inside the guard period.
    EXPECT_TRUE(HandleNavigateLink(u"tolgrp://4", host));
    EXPECT_EQ(host.calls.back(), "page 4 0");
}

}  // namespace
