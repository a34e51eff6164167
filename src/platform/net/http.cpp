/*
 * Performs a blocking HTTP GET with libcurl and streams the response to the caller's receiver.
 * HttpGet sets up an easy handle and a Transfer on its stack; curl hands that Transfer back to
 * WriteBody and Progress on the same thread. The receiver hears the status before the first body
 * bytes, or after the transfer when the body was empty. A refusal from the receiver is remembered
 * in the Transfer, so it can be told apart from a network failure.
 */
#include "platform/net/http.h"

#include "platform/base/clock.h"

#include <curl/curl.h>

#include <mutex>

namespace plat {
namespace {

std::once_flag g_initOnce;
// Written only inside the call_once, so a failed start-up is not retried and later requests answer
// kHttpNoResources.
bool g_initOk = false;

struct Transfer {
    IHttpReceiver* receiver;
    CURL* easy;
    bool statusSent = false;
    bool stopped = false;

    bool SendStatus()
    {
        // Later calls repeat the first verdict without asking the receiver again, which keeps
        // OnStatus to one call per request.
        if (statusSent) return !stopped;
        statusSent = true;
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        if (!receiver->OnStatus(static_cast<int>(code))) stopped = true;
        return !stopped;
    }
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!t->SendStatus()) return 0;  // any short count makes curl stop
    if (length > 0 && !t->receiver->OnBody(data, length)) {
        t->stopped = true;
        return 0;
    }
    return length;
}

// Also called while the transfer is idle, so a caller can stop a stalled request.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->receiver->KeepGoing()) return 0;
    t->stopped = true;
    return 1;
}

bool HasHttpScheme(const std::string& url)
{
    auto startsWith = [&](const char* prefix) {
        std::size_t i = 0;
        for (; prefix[i] != '\0'; ++i) {
            if (i >= url.size()) return false;
            char c = url[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

int MapCurlError(CURLcode code)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return kHttpTimedOut;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return kHttpBadUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return kHttpConnectFailed;
    case CURLE_OUT_OF_MEMORY: return kHttpNoResources;
    default: return kHttpTransferFailed;
    }
}

}  // namespace

void HttpGlobalInit()
{
    std::call_once(g_initOnce, [] { g_initOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}

int HttpGet(const std::string& url, std::uint32_t timeoutMs, IHttpReceiver& receiver, int* status)
{
    const std::uint64_t start = Clock().MonotonicMs();
    // Set first so that the early returns below leave 0.
    if (status != nullptr) *status = 0;
    HttpGlobalInit();
    if (!g_initOk) return kHttpNoResources;
    if (!HasHttpScheme(url)) return kHttpBadUrl;

    CURL* easy = curl_easy_init();
    if (easy == nullptr) return kHttpNoResources;
    Transfer transfer{&receiver, easy};

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Worker threads call this: no signals for resolver time-outs.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    // Curl leaves progress calls off by default; without this KeepGoing would never be asked.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    if (timeoutMs != 0) {
        // The time already spent setting up counts against the caller's budget.
        const std::uint64_t spent = Clock().MonotonicMs() - start;
        // Equality counts as timed out because curl reads a limit of 0 as none; with 5000 ms
        // allowed and 20 spent, curl gets 4980.
        if (spent >= timeoutMs) {
            curl_easy_cleanup(easy);
            return kHttpTimedOut;
        }
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs - spent));
    }

    const CURLcode code = curl_easy_perform(easy);
    long response = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response);
    if (status != nullptr) *status = static_cast<int>(response);

    int result = kHttpOk;
    // Tested before the curl code: a stop from a callback also makes curl fail, and MapCurlError
    // would turn that into kHttpTransferFailed.
    if (transfer.stopped) {
        result = kHttpAborted;
    } else if (code != CURLE_OK) {
        result = MapCurlError(code);
    } else if (!transfer.SendStatus()) {
        // An empty body still tells the receiver its status.
        result = kHttpAborted;
    }
    curl_easy_cleanup(easy);
    return result;
}

}  // namespace plat
