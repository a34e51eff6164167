// The login window's rules that need no window: how a typed account is classified, the input
// checks, the configured login-address table, and the two XML login documents with their check
// code. Kept apart so that tests reach every rule without a display.
//
// Which thread calls: any (the login window calls from the UI thread); nothing here keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Account kinds of the login window: a numeric account or an account name.
inline constexpr int kAccountKindNumeric = 0;
inline constexpr int kAccountKindName = 2;

inline constexpr std::size_t kMaxAccountLength = 35;   // UTF-16 units, after trimming
inline constexpr std::size_t kMaxPasswordLength = 35;  // UTF-16 units, after trimming
inline constexpr std::size_t kMaxNumericAccountDigits = 10;
inline constexpr std::size_t kPasswordAnsiBytes = 511;
inline constexpr std::size_t kMaxLoginAddresses = 16;

// The fixed password of the second login button's request.
inline constexpr char kMode1Password[] = "730264";

struct AccountClass {
    int kind = kAccountKindName;
    std::uint32_t userId = 0;  // numeric accounts: the value of the first 63 characters
};

// Kind 0 when the account's decimal value (saturated, never overflowing) is above 0, else kind 2.
AccountClass ClassifyAccount(std::u16string_view trimmedAccount);

// The request's "type": 0 when the account is digits only and its value is above 0, else 1.
int AccountRequestType(std::u16string_view trimmedAccount);

// A type-0 account longer than ten digits cannot be sent.
bool NumericAccountTooLong(std::u16string_view trimmedAccount);

enum class LoginInputError { kNone, kAccountEmpty, kAccountTooLong, kPasswordEmpty, kPasswordTooLong };

// The first failing check of the trimmed texts.
LoginInputError CheckLoginInputs(std::u16string_view trimmedAccount, std::u16string_view trimmedPassword);
// The message of a failing check (empty for kNone).
const char16_t* LoginInputMessage(LoginInputError error);

// The configured login addresses: each address is the text before a ";" (a last one without it
// does not count), at most 16, in host byte order (an unparsable text gives 0xFFFFFFFF, which a
// connect refuses).
struct LoginAddressTable {
    std::uint32_t addresses[kMaxLoginAddresses] = {};
    int count = 0;
};
LoginAddressTable ParseLoginAddresses(std::u16string_view text);

// What both documents carry besides the account.
struct LoginCommonValues {
    std::u16string localIp;
    std::u16string localPort;
    std::u16string mac;
    std::u16string clientVersion;
};

// The challenge number as the documents write it: signed decimal.
std::u16string ChallengeText(std::uint32_t challenge);

// The second login button's document (type 0x1001).
std::u16string BuildMode1LoginDocument(const LoginCommonValues& values);

// The 32 upper-case hex digits of the MD5 of the inner document (account, password as typed,
// challenge twice) in UTF-8: the password travels only inside this digest.
std::u16string AccountLoginCheckcode(const std::u16string& account, const std::u16string& password,
                                     std::uint32_t challenge);

// The account login's document (type 0x1002).
std::u16string BuildAccountLoginDocument(const std::u16string& account, int type, std::uint32_t challenge,
                                         const LoginCommonValues& values, const std::u16string& checkcode);
