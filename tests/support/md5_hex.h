// The lower-case hex MD5 of a text as OpenSSL computes it: the independent reference the tests
// hold the client's password digests in web addresses against.
#pragma once

#include <openssl/evp.h>

#include <string>

namespace testsupport {

inline std::string Md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

}  // namespace testsupport
