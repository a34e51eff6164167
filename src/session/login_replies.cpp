/*
 * Turns two server messages into window messages for the session's receiver window and fills the
 * own user's record on the way. HandleServerHello reports a result code, with a description looked
 * up in the attached XML. HandleLoginReply reads the reply's elements, deciphers two of them under
 * the user's password, compares the digest and lets ParseUserInfoXml fill the record before it
 * posts success. Texts travel as bare pointers, so each post depends on who owns the text: a fixed
 * array, a string the application keeps, or a heap copy with a deleter.
 */
#include "session/login_replies.h"

#include "foundation/crypt/base64.h"
#include "foundation/crypt/hex.h"
#include "foundation/crypt/md5.h"
#include "foundation/crypt/rijndael.h"
#include "foundation/xml/xml_document.h"
#include "platform/base/clock.h"
#include "platform/base/text.h"
#include "platform/msg/msg.h"
#include "session/client_application.h"
#include "session/net_msg_header.h"
#include "session/session_messages.h"
#include "session/user_manager.h"

#include <cstring>
#include <new>
#include <vector>

// Posted messages carry the addresses of these arrays and are read after the handler has returned,
// so the arrays must keep static lifetime.
const char16_t kLoginServerFailedText[] = u"登陆服务器失败！";
const char16_t kLoginParserFailedText[] = u"登录服务器失败！Parser";
const char16_t kLoginHashFailedText[] = u"登录服务器失败！Hash";
const char16_t kLoginSucceededText[] = u"登录服务器成功！";

namespace {

// Returns a zero-terminated copy that outlives the handler, or null when memory runs out. It comes
// from new[], so whoever ends up with it must release it with delete[], as FreeHeapText does.
char16_t* HeapText(const std::u16string& text)
{
    auto* copy = new (std::nothrow) char16_t[text.size() + 1];
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
    copy[text.size()] = 0;
    return copy;
}

void FreeHeapText(LPARAM p) { delete[] reinterpret_cast<char16_t*>(p); }

// Base64 of UTF-8 -> wide text.
std::u16string DecodeBase64Utf8(const std::u16string& text)
{
    const std::string narrow = plat::Utf16ToUtf8(text);
    NK_ByteBuffer buffer;
    if (Base64DecodeToBuffer(buffer, reinterpret_cast<const std::uint8_t*>(narrow.data()),
                             static_cast<std::int32_t>(narrow.size())) != 0)
        return {};
    const char* bytes = reinterpret_cast<const char*>(buffer.Data());
    // The text ends at the first zero byte or at the decoded length, whichever comes first.
    return bytes ? plat::Utf8ToUtf16(std::string(bytes, ::strnlen(bytes, buffer.WritePos()))) : std::u16string();
}

// The length bounds the search for the terminator, so a body without a zero byte is read to its
// end and no further.
std::u16string BodyAsAnsiText(const std::uint8_t* body, std::uint32_t length)
{
    const auto* text = reinterpret_cast<const char*>(body);
    return plat::AnsiToWide(std::string_view(text, ::strnlen(text, length)));
}

// No deleter goes with this post, so the text must stay valid until the receiver has read it. Pass
// a fixed array or the pointer from KeepFailureText, never a local string's data.
void PostFailure(CClientApplication& app, std::uintptr_t code, const char16_t* text)
{
    PostMessageW(app.GetReceiverWindow(), WM_LOGIN_FAILED, code, reinterpret_cast<LPARAM>(text));
}

// Content of the named child of the current element, entered and left again; empty when absent
// (the search position then stays where it was).
bool ReadChildContent(CXmlDocument& doc, const char16_t* name, std::u16string& out)
{
    out.clear();
    if (!doc.FindChildElement(name)) return false;
    doc.EnterElement();
    out = doc.GetElementContent();
    doc.LeaveElement();
    return true;
}

}  // namespace

int Base64DecodeToBuffer(NK_ByteBuffer& buffer, const std::uint8_t* text, std::int32_t length)
{
    if (!text) return -1;
    buffer.Clear();
    // An empty input still reserves one byte, so the buffer holds a terminator and callers get an
    // empty text rather than an error.
    if (length < 1) {
        if (!buffer.Reserve(1)) return -1;
        buffer.Data()[0] = 0;
        buffer.SetPositions(0, 0);
        return 0;
    }
    // This is a generous bound: 8 characters give 32 / 3 = 10 bytes, while Base64 decodes them to
    // at most 6. The product is taken in 64 bits because four times a large length would overflow
    // 32. The extra byte reserved below is for the terminator.
    const std::uint32_t capacity = static_cast<std::uint32_t>(4ull * static_cast<std::uint32_t>(length) / 3);
    if (!buffer.Reserve(capacity + 1)) return -1;
    basic_crypt::CBase64 codec;
    unsigned int written = capacity;
    // Text that does not decode yields nothing, never the buffer's leftover bytes.
    if (codec.Decode(text, static_cast<unsigned int>(length), buffer.Data(), &written) != 0) written = 0;
    // Keeps the terminator inside the capacity + 1 reserved bytes whatever count the codec
    // reports.
    if (written > capacity) written = capacity;
    buffer.Data()[written] = 0;
    buffer.SetPositions(0, written);
    return 0;
}

bool DecipherLoginElement(const std::u16string& base64Text, const std::string& password, const std::string& ivUtf8,
                          std::string& plainOut)
{
    plainOut.clear();
    const std::string narrow = plat::Utf16ToUtf8(base64Text);
    NK_ByteBuffer decoded;
    if (Base64DecodeToBuffer(decoded, reinterpret_cast<const std::uint8_t*>(narrow.data()),
                             static_cast<std::int32_t>(narrow.size())) != 0)
        return false;
    // The key is the raw 16-byte digest of the password, not its hex text.
    std::uint8_t key[16];
    basic_crypt::CMD5 md5;
    md5.Calculate(reinterpret_cast<const unsigned char*>(password.data()), static_cast<unsigned int>(password.size()),
                  key);
    // The chain is unused in ECB; an "iv" shorter than a block is padded rather than over-read.
    std::uint8_t chain[16] = {};
    std::memcpy(chain, ivUtf8.data(), ivUtf8.size() < 16 ? ivUtf8.size() : 16);
    basic_crypt::CRijndael cipher;
    if (cipher.SetKey(key, chain, 0, 16, 16) != 0) return false;
    const std::uint32_t inLength = decoded.WritePos();
    std::vector<std::uint8_t> out(inLength + 17, 0);
    const int n = cipher.Decrypt(decoded.Data(), inLength, out.data(), static_cast<unsigned int>(out.size()));
    // A failed decipher yields no bytes at all, never whatever the buffer held.
    if (n < 0) return false;
    const auto* bytes = reinterpret_cast<const char*>(out.data());
    // Only the part before the first zero byte is kept, so zero bytes that fill up the last block
    // do not reach the XML parser.
    plainOut.assign(bytes, ::strnlen(bytes, static_cast<std::size_t>(n)));
    return true;
}

// The body is two little-endian 32-bit words followed by an XML text in the ANSI code page. Code 0
// means success and is posted without a text; any other code is posted with a heap text that the
// message's deleter frees.
void HandleServerHello(const std::uint8_t* body, std::uint32_t length, CClientUserManager* manager)
{
    if (!body || length < 8 || !manager) return;
    CClientApplication* app = manager->Session();
    if (!app || !app->GetReceiverWindow()) return;
    HWND receiver = app->GetReceiverWindow();
    CUserObject* own = manager->OwnUser();
    // Stored before the code is looked at, so the record takes this word on failure as well.
    if (own) own->rs = ReadLe32(body);
    const std::int32_t code = static_cast<std::int32_t>(ReadLe32(body + 4));
    if (code == 0) {
        PostMessageW(receiver, WM_NET_CONNECT_RESULT, 0, 0);
        return;
    }
    // The code is compared as signed decimal text: the bytes FF FF FF FF become "-1" and match
    // only an error element whose code attribute reads exactly that.
    const std::u16string codeText = plat::Utf8ToUtf16(std::to_string(code));
    CXmlDocument doc;
    doc.SetDocument(BodyAsAnsiText(body + 8, length - 8));
    std::u16string desc;
    // Each search continues after the previous error element, so every entered element that does
    // not match must be left before the next search. A match breaks out while still inside, which
    // is fine because the document is not used again.
    while (doc.FindChildElement(u"error")) {
        doc.EnterElement();
        if (doc.GetAttribute(u"code") == codeText) {
            desc = DecodeBase64Utf8(doc.GetAttribute(u"desc"));
            break;
        }
        doc.LeaveElement();
    }
    if (desc.empty()) desc = kLoginServerFailedText;
    char16_t* heap = HeapText(desc);
    // If the copy could not be allocated, the code is still posted, with a null text and no
    // deleter.
    plat::PostMessageWithDeleter(receiver, WM_NET_CONNECT_RESULT, static_cast<WPARAM>(code),
                                 reinterpret_cast<LPARAM>(heap), heap ? FreeHeapText : nullptr);
}

// Posts one verdict, WM_LOGIN_FAILED or WM_LOGIN_REPLY, once there is a receiver window and an own
// user; without them it returns silently. An error element ends the handling before anything in
// the record is touched.
void HandleLoginReply(const std::uint8_t* body, std::uint32_t length, CClientUserManager* manager)
{
    if (!body || !manager) return;
    CClientApplication* app = manager->Session();
    if (!app || !app->GetReceiverWindow()) return;
    CUserObject* own = manager->OwnUser();
    if (!own) return;

    CXmlDocument doc;
    doc.SetDocument(BodyAsAnsiText(body, length));
    if (!doc.FindElement(u"msg")) {
        PostFailure(*app, kLoginRefusedCode, kLoginParserFailedText);
        return;
    }
    if (doc.FindChildElement(u"error")) {
        // Going through intptr_t keeps the sign when the value is widened, so -1 arrives as all
        // one bits and the receiver can cast it back.
        const std::uintptr_t code =
            static_cast<std::uintptr_t>(static_cast<std::intptr_t>(_wtoi(doc.GetChildAttribute(u"code").c_str())));
        std::u16string desc = doc.GetChildAttribute(u"desc");
        if (desc.empty()) desc = kLoginServerFailedText;
        // The receivers do not free this text: the session keeps it until the next failure.
        PostFailure(*app, code, app->KeepFailureText(std::move(desc)));
        return;
    }

    std::u16string iv, ticket, userinfo, resversion, checkcode;
    // The iv has to be in the record before the deciphering below, which reads own->ivutf8. The
    // searches move forward through the children, so the order of these reads should follow the
    // order of the elements.
    if (ReadChildContent(doc, u"iv", iv)) {
        own->iv = iv;
        own->ivutf8 = plat::Utf16ToUtf8(iv);
    }
    if (ReadChildContent(doc, u"loginticket", ticket)) own->loginticket = ticket;
    const bool hasUserinfo = ReadChildContent(doc, u"userinfo", userinfo);
    const bool hasResversion = ReadChildContent(doc, u"resversion", resversion);
    const bool hasCheckcode = ReadChildContent(doc, u"checkcode", checkcode);

    std::string userinfoPlain, resversionPlain;
    bool deciphered = true;
    if (hasUserinfo) deciphered = DecipherLoginElement(userinfo, own->password, own->ivutf8, userinfoPlain);
    // The result is not needed: a resversion that fails to decipher leaves the text empty, and the
    // login goes on with a null version. A userinfo that fails refuses the login further down.
    if (hasResversion) DecipherLoginElement(resversion, own->password, own->ivutf8, resversionPlain);

    if (hasCheckcode) {
        // The digest covers the ticket and the userinfo as received, still in Base64, each
        // followed by a zero byte. With "ab" and "cd" the input is six bytes: a, b, 0, c, d, 0.
        // Dropping the last zero would change the digest.
        const std::string t = plat::Utf16ToUtf8(ticket), u = plat::Utf16ToUtf8(userinfo);
        std::string input = t;
        input.push_back('\0');
        input += u;
        input.push_back('\0');
        unsigned char digest[16];
        basic_crypt::CMD5 md5;
        md5.Calculate(reinterpret_cast<const unsigned char*>(input.data()), static_cast<unsigned int>(input.size()),
                      digest);
        unsigned char hex[33] = {};
        unsigned int hexLength = 32;
        basic_crypt::CHex().Encode(digest, 16, hex, &hexLength);
        if (plat::Utf8ToUtf16(std::string(reinterpret_cast<char*>(hex), hexLength)) != checkcode) {
            PostFailure(*app, kLoginRefusedCode, kLoginHashFailedText);
            return;
        }
    }

    const std::u16string document = plat::Utf8ToUtf16(userinfoPlain);
    // A reply without userinfo also ends here: deciphered is still true, but the document is empty
    // and ParseUserInfoXml returns false for it.
    if (!deciphered || !ParseUserInfoXml(&document, own, manager)) {
        PostFailure(*app, kLoginRefusedCode, kLoginParserFailedText);
        return;
    }
    own->logintime = static_cast<std::uint32_t>(plat_time(nullptr));
    const std::u16string version = plat::Utf8ToUtf16(resversionPlain);
    // A null wParam tells the receiver that there is no version text, whether it was absent, empty
    // or could not be copied.
    char16_t* heap = version.empty() ? nullptr : HeapText(version);
    HWND receiver = app->GetReceiverWindow();
    // The window's handler frees wParam; if the window is gone before that, the layer frees it.
    if (heap) {
        plat::PostMessageWithDeleters(
            receiver, WM_LOGIN_REPLY, reinterpret_cast<WPARAM>(heap), reinterpret_cast<LPARAM>(kLoginSucceededText),
            [](WPARAM p) { delete[] reinterpret_cast<char16_t*>(p); }, nullptr);
    } else {
        PostMessageW(receiver, WM_LOGIN_REPLY, 0, reinterpret_cast<LPARAM>(kLoginSucceededText));
    }
}

bool ParseUserInfoXml(const std::u16string* text, CUserObject* record, CClientUserManager* manager)
{
    if (!text || !record) return false;
    CXmlDocument doc;
    if (text->empty() || !doc.SetDocument(*text)) return false;
    if (doc.FindElement(u"userinfo")) {
        // These helpers write a field only when its element is found, so a partial document
        // updates the record and leaves the other fields as they were.
        auto number = [&](const char16_t* name, std::int32_t& field) {
            if (doc.FindChildElement(name)) field = _wtoi(doc.GetChildData().c_str());
        };
        auto textField = [&](const char16_t* name, std::u16string& field) {
            if (doc.FindChildElement(name)) field = doc.GetChildData();
        };
        auto base64Field = [&](const char16_t* name, std::u16string& field) {
            if (doc.FindChildElement(name)) field = DecodeBase64Utf8(doc.GetChildData());
        };
        auto pair = [&](const char16_t* name, std::int32_t& value, std::u16string& endtime) {
            if (!doc.FindChildElement(name)) return;
            value = _wtoi(doc.GetChildAttribute(u"value").c_str());
            endtime = doc.GetChildAttribute(u"endtime");
        };
        number(u"userid", record->userid);
        textField(u"username", record->username);
        base64Field(u"nickname", record->nickname);
        number(u"userlevel", record->userlevel);
        textField(u"userendtime", record->userendtime);
        base64Field(u"idiograph", record->idiograph);
        number(u"money", record->money);
        number(u"giftmoney", record->giftmoney);
        number(u"inegral", record->integral);
        number(u"gender", record->gender);
        textField(u"birthday", record->birthday);
        number(u"age", record->age);
        pair(u"templevel", record->templevel, record->templevelendtime);
        pair(u"decocolor", record->decocolor, record->decocolorendtime);
        number(u"lastlevel", record->lastlevel);
        textField(u"externalip", record->externalip);
        // Both forms of the key are set together so that the wide and the UTF-8 text cannot
        // differ.
        if (doc.FindChildElement(u"sessionkey")) {
            record->sessionkey = doc.GetChildData();
            record->sessionkeyutf8 = plat::Utf16ToUtf8(record->sessionkey);
        }
        if (doc.FindChildElement(u"protechny")) {
            doc.EnterElement();
            // The counts go to the manager's own user when there is one, even if another record is
            // being filled; the record itself is the fallback.
            CUserObject* own = manager && manager->OwnUser() ? manager->OwnUser() : record;
            while (doc.FindChildElement(u"item")) {
                const std::int32_t id = _wtoi(doc.GetChildAttribute(u"id").c_str());
                const std::int32_t count = _wtoi(doc.GetChildAttribute(u"count").c_str());
                own->SetProtechnyCount(id, count);
            }
            doc.LeaveElement();
        }
    }
    // Stamped for every well-formed document, even one without a userinfo element.
    record->userinfotick = GetTickCount();
    return true;
}
