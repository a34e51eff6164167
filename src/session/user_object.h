// A member of the community as the client knows him. The field names are also the element names
// of the user-information document that the login reply delivers and the room login sends back.
// Texts are UTF-16; byte texts are narrow bytes as received or typed.
//
// Records are shared through CRefPtr; the two counter maps carry their own locks, the only locks
// inside a record, never held together.
#pragma once

#include "platform/base/sync.h"

#include <cstdint>
#include <map>
#include <string>

class CUserObject {
public:
    explicit CUserObject(std::int32_t userId);
    virtual ~CUserObject();
    CUserObject(const CUserObject&) = delete;
    CUserObject& operator=(const CUserObject&) = delete;

    void AddItemCount(std::int32_t itemId, std::int32_t amount);
    // 0 for an unknown item, which is not added.
    std::int32_t GetItemCount(std::int32_t itemId);
    // Zero-terminated UTF-8; null changes nothing.
    void SetNickNameUtf8(const char* text);
    void SetIdiographUtf8(const char* text);

    // protechny: item id -> count, as the login reply delivers them.
    void SetProtechnyCount(std::int32_t itemId, std::int32_t count);
    std::int32_t GetProtechnyCount(std::int32_t itemId);
    std::map<std::int32_t, std::int32_t> ProtechnySnapshot();

    std::u16string username;
    std::u16string nickname;
    std::string password;  // the typed password's GBK (ANSI) bytes; their MD5 keys the login reply
    std::u16string idiograph;
    std::int32_t money = 0;
    std::int32_t giftmoney = 0;
    std::int32_t age = 0;
    std::int32_t gender = 0;
    std::int32_t integral = 0;  // read as "inegral", written as "integral"
    std::uint32_t logintime = 0;
    std::int32_t decocolor = 0;
    std::u16string decocolorendtime;
    std::int32_t ishide = 0;
    std::u16string birthday;
    std::int32_t level = 0;
    std::int32_t userlevel = 0;
    std::u16string userendtime;
    std::int32_t templevel = 0;
    std::u16string templevelendtime;
    std::int32_t auxlevel1 = 0;
    std::int32_t auxlevel2 = 0;
    std::int32_t lastlevel = 0;
    std::int32_t entervalue = 0;
    std::string sessionkeyutf8;
    std::string ivutf8;
    std::string roomticket;
    std::uint32_t userinfotick = 0;
    std::uint32_t rc = 0;  // the client's random number
    std::uint32_t rs = 0;  // the latest server's random number
    std::u16string loginticket;
    std::u16string sessionkey;
    std::u16string iv;
    std::u16string externalip;
    std::uint32_t clientspid = 0;
    std::u16string clientversion;
    std::int32_t userid = 0;
    std::int32_t nettype = 0;

private:
    std::map<std::int32_t, std::int32_t> m_protechny;
    CRITICAL_SECTION m_csProtechny;
    std::map<std::int32_t, std::int32_t> m_itemcounts;
    CRITICAL_SECTION m_csItemcounts;
};
