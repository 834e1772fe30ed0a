/*
 * Runs one HTTP transfer at a time on the calling thread: Open builds the handle, the setters add
 * to it, and Perform blocks until libcurl is done. Meanwhile libcurl calls OnWrite and OnProgress,
 * which share bodyBegun_: the first block of an accepted answer sets it. The handle outlives
 * Perform, so the status and headers can be read until Close or the next Open. Referer and range
 * are stored in the handle and need an Open first, while the body receiver and the progress
 * function belong to the object and stay across a reopening.
 */
#include "platform/net/curl_request.h"

#include <curl/curl.h>

#include <charconv>
#include <string_view>

#include "outside/jotter/jotter.h"
#include "platform/base/text_convert.h"
#include "platform/net/program_proxy.h"
#include "settings/QLM.h"

namespace vexa::net {
namespace {

using text::WideToUtf8;

constexpr long kReceiveBufferBytes = 512 * 1024;

// Points the request at the proxy of the stored settings; without one no proxy is used,
// whatever the environment says.
void ApplyProxy(CURL* curl) {
    const ProxySettings proxy = ProgramProxySettings();
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
    // Set even when the server is empty: libcurl takes an empty proxy as none, whereas an unset
    // option would send it to the environment. It copies string options, so the temporary may end
    // with the statement.
    curl_easy_setopt(curl, CURLOPT_PROXY, WideToUtf8(proxy.server).c_str());
    if (proxy.server.empty())
        return;
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    if (!proxy.account.empty()) {
        curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, WideToUtf8(proxy.account).c_str());
        curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, WideToUtf8(proxy.password).c_str());
    }
}

// A failed read and a stored value of zero or less both give the fallback. Passed on to libcurl, a
// zero would select its own connect default or switch the low-speed check off.
long Seconds(int (*get)(int*), long fallback) {
    int value = 0;
    return get(&value) && value > 0 ? value : fallback;
}

void ApplyTimeouts(CURL* curl) {
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     Seconds(QLM_GetConnectTimeout, kDefaultConnectTimeoutSeconds));
    // The transfer ends when it stays below one byte per second for the time set next. There is no
    // limit on the whole duration, so a long download goes on while bytes arrive.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     Seconds(QLM_GetLowSpeedTimeout, kDefaultLowSpeedTimeoutSeconds));
}

}  // namespace

// OnWrite and Perform both ask this, so a status whose body is refused is never reported as a
// success.
bool IsBodyStatus(long status) {
    return status == 200 || status == 206;
}

CurlRequest::CurlRequest() = default;

CurlRequest::~CurlRequest() {
    Close();
}

void CurlRequest::Close() {
    if (curl_ != nullptr)
        curl_easy_cleanup(curl_);
    curl_ = nullptr;
}

bool CurlRequest::Open(const std::wstring& url) {
    return Open(text::WideToAnsi(url));
}

bool CurlRequest::Open(const std::string& url) {
    // The referer, range and any caller's options go with the old handle and must be set again
    // after each Open.
    Close();
    curl_ = curl_easy_init();
    if (curl_ == nullptr)
        return false;
    ApplyProxy(curl_);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    // Addresses come from store replies, web pages and cache files: nothing but the web.
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kProgramUserAgent);
    // Keeps libcurl from using signals for its time-outs, which matters when transfers run on
    // several threads.
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    // Large downloads go to their files in few large writes.
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    ApplyTimeouts(curl_);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CurlRequest::OnWrite);
    // The handle holds this object's address, so the object must stay where it is while the handle
    // is open.
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
    return true;
}

void CurlRequest::SetReferer(const std::string& referer) {
    if (curl_ != nullptr)
        curl_easy_setopt(curl_, CURLOPT_REFERER, referer.c_str());
}

void CurlRequest::SetResumeFrom(std::uint64_t offset) {
    if (curl_ == nullptr)
        return;
    // A range rather than libcurl's resume offset: a server that answers the whole file with
    // 200 is then no error, and the body receiver starts the file afresh.
    const std::string range = std::to_string(offset) + "-";
    // An offset of 3000 asks for "3000-", from that byte to the end. Null removes a range set
    // earlier on the same handle.
    curl_easy_setopt(curl_, CURLOPT_RANGE, offset == 0 ? nullptr : range.c_str());
}

// Returning a count other than the one offered makes libcurl stop with CURLE_WRITE_ERROR; bytes +
// 1 differs even when the block is empty.
std::size_t CurlRequest::OnWrite(char* data, std::size_t size, std::size_t count, void* self) {
    auto* request = static_cast<CurlRequest*>(self);
    const std::size_t bytes = size * count;
    if (!request->bodyBegun_) {
        long status = 0;
        curl_easy_getinfo(request->curl_, CURLINFO_RESPONSE_CODE, &status);
        // An error page is never taken for the file asked for.
        if (!IsBodyStatus(status))
            return bytes + 1;
        if (request->body_ != nullptr && !request->body_->Begin(status))
            return bytes + 1;
        // Set only after Begin has agreed, so a refused answer never counts as progress.
        request->bodyBegun_ = true;
    }
    if (request->body_ != nullptr && !request->body_->Write(data, bytes))
        return bytes + 1;
    return bytes;
}

int CurlRequest::OnProgress(void* self, std::int64_t total, std::int64_t now, std::int64_t,
                            std::int64_t) {
    auto* request = static_cast<CurlRequest*>(self);
    // The bytes of an error page are nothing of the file asked for.
    if (!request->bodyBegun_) {
        total = now = 0;
    }
    // Negative counts become 0, since the unsigned cast would make them huge. A result of 1 ends
    // the transfer with CURLE_ABORTED_BY_CALLBACK.
    const bool goOn = request->progress_(static_cast<std::uint64_t>(total < 0 ? 0 : total),
                                         static_cast<std::uint64_t>(now < 0 ? 0 : now));
    return goOn ? 0 : 1;
}

std::optional<std::uint64_t> CurlRequest::UnsatisfiedRangeLength() const {
    long status = 0;
    if (curl_ == nullptr || curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 416) {
        return std::nullopt;
    }
    struct curl_header* header = nullptr;
    if (curl_easy_header(curl_, "Content-Range", 0, CURLH_HEADER, -1, &header) != CURLHE_OK ||
        header == nullptr || header->value == nullptr) {
        return std::nullopt;
    }
    const std::string_view value(header->value);
    constexpr std::string_view kPrefix = "bytes */";
    if (value.substr(0, kPrefix.size()) != kPrefix) {
        return std::nullopt;
    }
    const std::string_view digits = value.substr(kPrefix.size());
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // The whole rest must be digits: a trailing character leaves end short of the last position,
    // and a number beyond 64 bits sets the error.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) {
        return std::nullopt;
    }
    return length;
}

bool CurlRequest::Perform(long* status) {
    long answered = 0;
    if (curl_ == nullptr) {
        if (status != nullptr)
            *status = 0;
        return false;
    }
    // Reset so that a second Perform on the same handle checks the status and calls Begin again.
    bodyBegun_ = false;
    if (progress_) {
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &CurlRequest::OnProgress);
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
    }
    const CURLcode code = curl_easy_perform(curl_);
    lastError_ = static_cast<int>(code);
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answered);
    if (status != nullptr)
        *status = answered;
    // The body receiver, the progress function or a refused status ended these transfers from
    // within, so they are not logged as failures.
    if (code != CURLE_OK && code != CURLE_WRITE_ERROR && code != CURLE_ABORTED_BY_CALLBACK) {
        LOG_Error("[CurlRequest] transfer failed: %s.%s:%d", curl_easy_strerror(code), __FILE__,
                  __LINE__);
    }
    // The status counts as well: an error answer without a body never reaches OnWrite and leaves
    // the code at CURLE_OK.
    return code == CURLE_OK && IsBodyStatus(answered);
}

}  // namespace vexa::net
