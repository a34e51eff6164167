/*
 * Runs session tests against a fake server in a child process and records what the session posts
 * to a window. A Receiver copies the texts and records out of incoming messages before freeing
 * them, and PumpUntil dispatches messages on the calling thread until a condition holds or time
 * runs out. FakeServer starts the child, learns its ports from its output, and answers questions
 * about traffic by rereading the child's log file. LogIn joins these parts: it connects, sends the
 * login once the connection result arrives, and pumps until a reply is recorded. The crypto and
 * byte helpers build and take apart frames independently of the session code.
 */
#include "session_test_support.h"

#include "foundation/socket/net_msg_wnd_handler.h"
#include "platform/base/text.h"
#include "session/client_input_msg.h"
#include "session/orma_tcp_client.h"
#include "session/room_object.h"
#include "session/session_messages.h"
#include "session/user_object.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace sessiontest {

namespace {

std::u16string CopyText(LPARAM p)
{
    const auto* s = reinterpret_cast<const char16_t*>(p);
    return s ? std::u16string(s) : std::u16string();
}

// Does one AES-128-ECB pass in either direction. A key that is not 16 bytes, or input that is not
// whole 16-byte blocks, is refused with false and leaves out untouched.
bool RunEcb(bool encrypt, const std::string& key, const std::string& in, std::string& out)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (key.size() != 16 || in.size() % 16) return false;
    EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                      nullptr, encrypt ? 1 : 0);
    // OpenSSL's own padding is switched off because the callers pad with zeros and carry the pad
    // count in a separate byte; left on, encryption would append extra bytes and decryption would
    // reject the zero fill.
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    // One spare block gives the two cipher calls room to write; the resize below trims the result
    // to the n + t bytes really produced.
    out.assign(in.size() + 16, '\0');
    int n = 0, t = 0;
    EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                     reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &t);
    out.resize(static_cast<size_t>(n + t));
    return true;
}

// The socket runtime's threads are never stopped by the program; a test program stops them
// before static destruction so none outlives the objects it waits on (the process clock).
class StopSocketRuntime : public ::testing::Environment {
public:
    void TearDown() override { ShutdownSocketRuntime(); }
};
// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment, so the pointer is never deleted here.
[[maybe_unused]] ::testing::Environment* const g_stopRuntime =
    ::testing::AddGlobalTestEnvironment(new StopSocketRuntime);

}  // namespace

Receiver::Receiver()
{
    // The window procedure captures this object's address, so a Receiver has to stay in place for
    // as long as its window exists.
    m_hwnd = plat::CreateMessageWindow([this](HWND h, UINT m, WPARAM w, LPARAM l) { return Proc(h, m, w, l); });
}

Receiver::~Receiver()
{
    if (m_hwnd) DestroyWindow(m_hwnd);
}

std::vector<Received> Receiver::Of(UINT message) const
{
    std::vector<Received> out;
    for (const auto& r : messages)
        if (r.message == message) out.push_back(r);
    return out;
}

// Records one message. Heap data is copied into the Received entry first and freed afterwards, so
// the raw wParam and lParam kept in that entry may point to freed memory; tests should read the
// copies instead.
LRESULT Receiver::Proc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Window lifetime messages are answered but not recorded, so messages holds none of them and
    // onMessage is not called while the window is being destroyed.
    if (message == WM_CREATE || message == WM_DESTROY || message == WM_NCDESTROY) return 0;
    Received r{message, wParam, lParam, {}, {}, {}, {}, {}, 0, false, {}, 0};
    switch (message) {
    case WM_NET_CONNECT_RESULT:
        // The login window and the main frame show the text of a refusal and free it.
        if (wParam != 0 && lParam) {
            r.text = CopyText(lParam);
            delete[] reinterpret_cast<char16_t*>(lParam);
        }
        break;
    case WM_LOGIN_REPLY:
        // Here the heap text travels in wParam and is freed after copying, while the lParam text
        // is only copied because it is fixed.
        if (wParam) {
            r.text = CopyText(static_cast<LPARAM>(wParam));
            delete[] reinterpret_cast<char16_t*>(wParam);
        }
        r.text2 = CopyText(lParam);
        break;
    case WM_LOGIN_FAILED: r.text = CopyText(lParam); break;  // not freed by its receivers
    default: {
        // Records are copied for the test and freed as the main frame frees them.
        const SessionRecordInfo info = SessionRecordOf(message);
        switch (info.kind) {
        case SessionRecordKind::kNone: break;
        case SessionRecordKind::kBytes: {
            // A byte record can travel in either parameter; info says which one, and how many
            // bytes to copy.
            const auto* p = reinterpret_cast<const std::uint8_t*>(info.inWParam ? static_cast<LPARAM>(wParam) : lParam);
            if (p) r.record.assign(p, p + info.size);
            break;
        }
        case SessionRecordKind::kChat:
            if (lParam) r.chat = *reinterpret_cast<const RoomChatRecord*>(lParam);
            break;
        case SessionRecordKind::kHorn:
            if (lParam) r.horn = *reinterpret_cast<const HornRecord*>(lParam);
            break;
        case SessionRecordKind::kDeparture:
            // The departed member's user record may be absent. The id is still kept then,
            // departedKnown stays false, and the nickname and hidden flag keep their defaults.
            if (const auto* d = reinterpret_cast<const DepartureRecord*>(lParam)) {
                r.departedId = d->userId;
                r.departedKnown = static_cast<bool>(d->user);
                if (d->user) {
                    r.departedNickname = d->user->nickname;
                    r.departedHidden = d->user->ishide;
                }
            }
            break;
        case SessionRecordKind::kVideoCall:
            if (lParam) {
                const auto* p = reinterpret_cast<const std::uint8_t*>(lParam);
                r.record.assign(p, p + sizeof(VideoCallRecord));
            }
            break;
        }
        // This must come after the copying above, since the record's memory is not to be read once
        // it has been released.
        FreeSessionRecord(message, wParam, lParam);
        break;
    }
    }
    messages.push_back(r);
    // The callback gets a reference into messages, which is valid only until the vector grows. The
    // entry is already stored by then, so a callback that calls Of() finds it.
    if (onMessage) onMessage(messages.back());
    return 0;
}

// The condition is tested before the clock, so one that already holds returns true even with a
// bound of 0. It may run several times per pass and should therefore be cheap and repeatable.
bool PumpUntil(const std::function<bool()>& done, int boundMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        plat::ServeSentMessages();
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        // Tested again right after dispatching, so a condition met by those messages returns
        // without the sleep.
        if (done()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PumpFor(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The predicate itself ends the wait after ms; the bound lies a second later so that it does
    // not cut the wait short.
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

std::string Md5(const std::string& bytes)
{
    unsigned char d[16];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), d, &n, EVP_md5(), nullptr);
    return std::string(reinterpret_cast<char*>(d), 16);
}

std::string HexUpper(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (unsigned char c : bytes) {
        s += digits[c >> 4];
        s += digits[c & 15];
    }
    return s;
}

// Reads two digits per byte and ignores an odd last digit, so "0AFF1" gives the bytes 0A FF. A
// pair that does not start with a hex digit makes std::stoi throw.
std::string FromHex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::string Base64(const std::string& bytes)
{
    // Every started group of 3 bytes becomes 4 characters, and EVP_EncodeBlock also writes a
    // terminating zero, hence the + 1. For 4 bytes the buffer is 4 * 2 + 1 = 9, and the resize
    // cuts it to 8.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string Unbase64(const std::string& text)
{
    if (text.empty() || text.size() % 4) return {};
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // EVP_DecodeBlock counts the bytes that '=' stands for as real output, so they are taken off
    // here: "QQ==" decodes to 3 bytes, pad is 2, and one byte, "A", remains.
    size_t pad = (text.back() == '=') + (text.size() > 1 && text[text.size() - 2] == '=');
    out.resize(static_cast<size_t>(n) - pad);
    return out;
}

// Produces one byte holding the pad count, then the ciphertext of the zero-filled text. A 20-byte
// text gets pad 12, so 32 bytes are enciphered and the frame is 33 long; a text of whole blocks
// gets pad 0 and no extra block.
std::string EncipherFramed(const std::string& key16, const std::string& plain)
{
    const size_t pad = plain.size() % 16 ? 16 - plain.size() % 16 : 0;
    std::string c;
    RunEcb(true, key16, plain + std::string(pad, '\0'), c);
    return std::string(1, static_cast<char>(pad)) + c;
}

// Reverses EncipherFramed. An empty result can also be a valid empty text, so pass ok to tell it
// from a failure.
std::string DecipherFramed(const std::string& key16, const std::string& framed, bool* ok)
{
    if (ok) *ok = false;
    if (framed.empty()) return {};
    const size_t pad = static_cast<unsigned char>(framed[0]);
    std::string p;
    // A pad count over 15 cannot come from the framing, and one larger than the deciphered text
    // would make the resize below underflow. The content of the fill bytes is not checked.
    if (pad > 15 || !RunEcb(false, key16, framed.substr(1), p) || p.size() < pad) return {};
    p.resize(p.size() - pad);
    if (ok) *ok = true;
    return p;
}

std::vector<std::uint8_t> Message(std::uint16_t type, const std::vector<std::uint8_t>& body, std::uint32_t clientId)
{
    // Built by appending: the header is always eight bytes, whatever the body's size.
    const size_t total = 8 + body.size();
    std::vector<std::uint8_t> m;
    m.reserve(total);
    // The length field is little-endian and counts the header too: type 0x07E9 with a 4-byte body
    // starts 0C 00 E9 07. It has 16 bits, so the body must not exceed 65527 bytes.
    m.push_back(static_cast<std::uint8_t>(total & 0xFF));
    m.push_back(static_cast<std::uint8_t>((total >> 8) & 0xFF));
    m.push_back(static_cast<std::uint8_t>(type & 0xFF));
    m.push_back(static_cast<std::uint8_t>(type >> 8));
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<std::uint8_t>(clientId >> (8 * i)));
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

// Writes the words in little-endian order. size is a minimum: Words({1}, 8) gives 01 followed by
// seven zeros, while a longer list is not cut.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint32_t> words, std::size_t size)
{
    std::vector<std::uint8_t> b;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    if (b.size() < size) b.resize(size, 0);
    return b;
}

std::uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// Starts the server and blocks until it reports ready or 10 seconds pass. A failure is not thrown:
// the ports stay 0 and ok() returns false, so callers must check ok() first.
FakeServer::FakeServer(const std::vector<std::string>& overrides)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/orma_session_XXXXXX";
    const char* dir = ::mkdtemp(tmpl);
    if (!dir) return;
    m_dir = dir;
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    // The server program is expected in the same directory as the running test binary, whatever
    // the current directory is.
    exe = exe.substr(0, exe.find_last_of('/')) + "/orma_fake_server";
    std::vector<std::string> args = {exe, "--config", ORMA_FAKE_SERVER_CONFIG, "--log", m_dir + "/frames.log"};
    for (const auto& o : overrides) {
        args.push_back("--set");
        args.push_back(o);
    }
    int in[2], out[2];
    // O_CLOEXEC keeps these descriptors out of executed programs. The child's copies on 0 and 1
    // survive because dup2 does not pass the flag on.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    m_in = in[1];
    m_out = out[0];
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Output may arrive in pieces, so it is gathered until the ready line is complete. Polling in
    // 200 ms slices lets the deadline be checked while the server is silent, and end of file, as
    // when the exec fails, ends the wait early.
    while (text.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        char buf[256];
        const ssize_t r = ::read(m_out, buf, sizeof buf);
        if (r <= 0) break;
        text.append(buf, static_cast<size_t>(r));
    }
    std::istringstream lines(text);
    std::string word;
    int port;
    // Picks the number after each known word, so "login 5001 room 5002 ready" sets both ports;
    // other words are skipped.
    while (lines >> word) {
        if (word == "login" && lines >> port) m_loginPort = port;
        if (word == "room" && lines >> port) m_roomPort = port;
    }
}

FakeServer::~FakeServer()
{
    // Guards the signal below as well: kill with a pid of -1 would address every process the test
    // may signal.
    if (m_pid > 0) {
        if (m_in >= 0) (void)!::write(m_in, "quit\n", 5);
        int status = 0;
        // Allows about 5 seconds (500 tries of 10 ms) for a normal exit. If the loop reaps the
        // child, the next waitpid returns -1 rather than 0 and the kill is skipped.
        for (int i = 0; i < 500 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::waitpid(m_pid, &status, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
    }
    if (m_in >= 0) ::close(m_in);
    if (m_out >= 0) ::close(m_out);
    if (!m_dir.empty()) std::system(("rm -rf '" + m_dir + "'").c_str());
}

std::string FakeServer::Log() const
{
    std::ifstream in(m_dir + "/frames.log");
    std::stringstream s;
    s << in.rdbuf();
    // The server may be writing its last line while it is read: only whole lines count, so a
    // wait for a line's beginning never returns before the rest of it is there.
    std::string text = s.str();
    // "a\nb" is cut to "a\n", and text without any newline becomes empty.
    text.erase(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    return text;
}

std::vector<std::string> FakeServer::LogLines(const std::string& needle) const
{
    std::vector<std::string> out;
    std::istringstream in(Log());
    std::string line;
    while (std::getline(in, line))
        if (line.find(needle) != std::string::npos) out.push_back(line);
    return out;
}

namespace {
// The words of a log line: its time stamp ("t=..."), then who, then what.
std::vector<std::string> LineWords(const std::string& line, std::size_t count)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (words.size() < count && in >> word) words.push_back(word);
    return words;
}
}  // namespace

std::string FakeServer::LineWho(const std::string& line)
{
    // The stamp is skipped only when present, so a line without one gives its first word.
    for (const auto& word : LineWords(line, 2))
        if (word.rfind("t=", 0) != 0) return word;
    return {};
}

double FakeServer::LineTime(const std::string& line)
{
    const auto words = LineWords(line, 1);
    if (words.empty() || words[0].rfind("t=", 0) != 0) return -1;
    return std::strtod(words[0].c_str() + 2, nullptr);
}

// Searches the whole log, so a line written before the call satisfies it at once. Messages keep
// being dispatched meanwhile, which lets the session go on working on this thread.
bool FakeServer::WaitLog(const std::string& needle, int boundMs) const
{
    return PumpUntil([&] { return Log().find(needle) != std::string::npos; }, boundMs);
}

// Sends one command over the server's standard input; the newline is added here. True means the
// line was written, not that the server has acted on it.
bool FakeServer::Control(const std::string& line)
{
    const std::string l = line + "\n";
    return ::write(m_in, l.data(), l.size()) == static_cast<ssize_t>(l.size());
}

std::vector<std::string> FakeServer::Received(const std::string& service, std::uint16_t type) const
{
    char needle[64];
    // The type is matched as four lowercase hex digits between spaces, so 2025 looks for " recv
    // type=0x07e9 ".
    std::snprintf(needle, sizeof needle, " recv type=0x%04x ", type);
    std::vector<std::string> out;
    for (const auto& line : LogLines(needle)) {
        // Including the '#' makes the service name match in full, not merely as the beginning of a
        // longer one.
        if (LineWho(line).rfind(service + "#", 0) != 0) continue;
        const auto h = line.find(" hex=");
        const auto len = line.find(" len=");
        if (h == std::string::npos || len == std::string::npos) continue;
        // The last line may be read while the server still writes it: only whole frames count.
        const std::string bytes = FromHex(line.substr(h + 5));
        // The decoded size must equal the logged len, which drops a frame whose hex is incomplete.
        if (bytes.size() == std::strtoul(line.c_str() + len + 5, nullptr, 10)) out.push_back(bytes);
    }
    return out;
}

bool LogIn(CClientApplication* session, const FakeServer& server, const std::u16string& account,
           const std::string& password, const std::function<bool(const std::function<bool()>&)>& pumpUntil)
{
    return LogIn(session, server.loginPort(), account, password, pumpUntil);
}

bool LogIn(CClientApplication* session, int loginPort, const std::u16string& account, const std::string& password,
           const std::function<bool(const std::function<bool()>&)>& pumpUntil)
{
    // SendXmlLogin is not given the password, so it is placed on the session's own user before
    // connecting.
    session->OwnUser()->password = password;
    Receiver rx;
    session->SetReceiverWindow(rx.hwnd());
    bool sent = false;
    rx.onMessage = [&](const Received& r) {
        // Only a result of 0 triggers the login, and sent keeps a repeated result from sending it
        // twice.
        if (r.message == WM_NET_CONNECT_RESULT && r.wParam == 0 && !sent) {
            sent = true;
            session->InputMsg()->SendXmlLogin(0, account, 0);
        }
    };
    bool replied = false;
    if (session->LoginConnection()->Connect(static_cast<std::uint16_t>(loginPort), Loopback())) {
        // Any WM_LOGIN_REPLY counts, so true does not say that the account was accepted.
        // WM_LOGIN_FAILED alone does not end the wait, which then lasts until pumpUntil gives up.
        replied = pumpUntil([&] { return !rx.Of(WM_LOGIN_REPLY).empty(); });
        session->LoginConnection()->Close();
    }
    // Must happen before rx goes out of scope, or the session would keep the handle of a destroyed
    // window.
    session->SetReceiverWindow(nullptr);
    return replied;
}

}  // namespace sessiontest
