// HTTP GET over libcurl: one easy handle per request, so requests on different threads never
// share state. Redirects are followed (http and https only); loopback never goes through a proxy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Library start-up; the program calls it once before its threads start. Requests also make
// sure of it, so calling it is never required for correctness.
void HttpGlobalInit();

enum HttpResult : int {
    kHttpOk = 0,               // the whole body arrived (whatever the status)
    kHttpBadUrl = -1,          // not an http or https address
    kHttpTimedOut = -2,        // the overall time-out ran out
    kHttpConnectFailed = -3,   // name resolution or connection failed
    kHttpTransferFailed = -4,  // the connection broke or the body was cut short
    kHttpAborted = -5,         // the receiver stopped the transfer
    kHttpNoResources = -6,     // the library could not start a request
};

// Receives one response. Which thread calls: the thread that called HttpGet.
class IHttpReceiver {
public:
    virtual ~IHttpReceiver() = default;
    // Once per request, before any body byte, with the final status (after redirects).
    // Returning false stops the transfer (HttpGet answers kHttpAborted).
    virtual bool OnStatus(int status) = 0;
    // Body bytes as they arrive; returning false stops the transfer.
    virtual bool OnBody(const char* data, std::size_t length) = 0;
    // Asked about once a second while the request runs, also while nothing arrives; returning
    // false stops the transfer (HttpGet answers kHttpAborted).
    virtual bool KeepGoing() { return true; }
};

// Fetches `url`. timeoutMs bounds the whole request (connect, send, receive); 0 means none.
// `status` receives the final HTTP status, or 0 when no response arrived.
// Which thread calls: any.
int HttpGet(const std::string& url, std::uint32_t timeoutMs, IHttpReceiver& receiver, int* status = nullptr);

}  // namespace plat
