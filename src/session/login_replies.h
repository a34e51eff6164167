// The two server messages that carry the login's verdicts: the server's first message 0x0010
// (login and room server alike) and the login server's reply 0x1003, with the reader of the
// user-information document and the Base64 decoding helper. Both handlers post to the window
// that receives session events.
//
// Which thread calls: the UI thread, from the dispatcher.
#pragma once

#include "foundation/socket/nk_bytebuffer.h"

#include <cstdint>
#include <string>

class CClientUserManager;
class CUserObject;

// Fixed texts of the login verdicts.
extern const char16_t kLoginServerFailedText[];  // "登陆服务器失败！" (fallback description)
extern const char16_t kLoginParserFailedText[];  // "登录服务器失败！Parser"
extern const char16_t kLoginHashFailedText[];    // "登录服务器失败！Hash"
extern const char16_t kLoginSucceededText[];     // "登录服务器成功！"
constexpr std::uintptr_t kLoginRefusedCode = 3333;

// body: the message body (at least 8 bytes, checked by the dispatcher).
void HandleServerHello(const std::uint8_t* body, std::uint32_t length, CClientUserManager* manager);
// body: a zero-terminated narrow text in the ANSI code page.
void HandleLoginReply(const std::uint8_t* body, std::uint32_t length, CClientUserManager* manager);
// Reads a user-information document into the record. False for a null record or a text that is
// not a well-formed document; true otherwise, also when the root is not "userinfo".
bool ParseUserInfoXml(const std::u16string* text, CUserObject* record, CClientUserManager* manager);

// -1 for a null text; else the decoded bytes followed by one zero byte, 0.
int Base64DecodeToBuffer(NK_ByteBuffer& buffer, const std::uint8_t* text, std::int32_t length);

// Deciphers the Base64 text of an enciphered login element under MD5(password). False when the
// text does not decode or does not decipher (a failed decipher never yields a document).
bool DecipherLoginElement(const std::u16string& base64Text, const std::string& password, const std::string& ivUtf8,
                          std::string& plainOut);
