/*
 * Each exchange takes the same path: Open prepares the request, options are set on its libcurl
 * handle, and Perform attaches a receiver for the answer and runs it. When Open fails, the default
 * result with madeHandle false comes back. The receivers pass data straight on to the caller's
 * file or string, so a transfer that breaks off can leave part of an answer there; the result
 * tells whether it is whole.
 */
#include "app/ui/web_transfer.h"

#include <curl/curl.h>

#include <memory>

namespace vexa::app {
namespace {

class FileBody : public net::ResponseBody {
  public:
    explicit FileBody(std::FILE* file) : file_(file) {}
    bool Begin(long) override { return true; }
    // A short write, as on a full disk, is reported as false.
    bool Write(const char* data, std::size_t size) override {
        return std::fwrite(data, 1, size, file_) == size;
    }

  private:
    // Borrowed from the caller and not closed here.
    std::FILE* file_;
};

class TextBody : public net::ResponseBody {
  public:
    explicit TextBody(std::string& text) : text_(text) {}
    bool Begin(long) override { return true; }
    bool Write(const char* data, std::size_t size) override {
        text_.append(data, size);
        return true;
    }

  private:
    std::string& text_;
};

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl keeps the pointer given as CURLOPT_POSTFIELDS and does not copy the data, so `body` must
// stay alive and unchanged until the transfer is over. The explicit size lets a body with zero
// bytes in it go out whole.
void SetPostBody(net::CurlRequest& request, const std::string& body) {
    curl_easy_setopt(request.Handle(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(request.Handle(), CURLOPT_POSTFIELDS, body.data());
}

WebTransferResult Perform(net::CurlRequest& request, net::ResponseBody& body) {
    WebTransferResult result;
    result.madeHandle = true;
    request.SetBody(&body);
    // The outcome is read from LastError and the status, so both are collected even when the
    // transfer fails.
    request.Perform(&result.status);
    result.error = request.LastError();
    return result;
}

}  // namespace

WebTransferResult FetchToFile(const std::string& address, const std::string& referer,
                              std::FILE* file, const char* userAgent) {
    net::CurlRequest request;
    if (!request.Open(address)) {
        return {};
    }
    if (!referer.empty()) {
        request.SetReferer(referer);
    }
    curl_easy_setopt(request.Handle(), CURLOPT_USERAGENT, userAgent);
    FileBody body(file);
    return Perform(request, body);
}

WebTransferResult PostToMemory(const std::string& address, const std::string& body,
                               const WebRequestLimits& limits, std::string& reply) {
    net::CurlRequest request;
    if (!request.Open(address)) {
        return {};
    }
    SetPostBody(request, body);
    curl_easy_setopt(request.Handle(), CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(request.Handle(), CURLOPT_TIMEOUT, limits.totalSeconds);
    TextBody answer(reply);
    return Perform(request, answer);
}

WebTransferResult PostForm(const std::string& address, const std::string& body,
                           std::string& reply) {
    net::CurlRequest request;
    if (!request.Open(address)) {
        return {};
    }
    // libcurl does not copy the list either; the owner frees it when the function returns, after
    // Perform is done. The header replaces libcurl's default content type, which names no charset.
    const std::unique_ptr<curl_slist, HeaderListDeleter> headers(curl_slist_append(
        nullptr, "Content-Type: application/x-www-form-urlencoded; charset=UTF-8"));
    curl_easy_setopt(request.Handle(), CURLOPT_HTTPHEADER, headers.get());
    SetPostBody(request, body);
    TextBody answer(reply);
    return Perform(request, answer);
}

std::string FormEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // Plain char may be signed, and a byte from 0x80 up would then give a negative index into
        // kHex. As unsigned, 0xC3 splits into 12 and 3 and becomes "%C3"; a space, 0x20, becomes
        // "%20", not "+".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

}  // namespace vexa::app
