// The program's small HTTP exchanges over its one client (CurlRequest): a GET into an open
// file and POSTs whose answer is kept in memory. Each carries the program's user agent, the
// proxy of the stored internet settings (never one from the environment when the settings
// name none), redirects followed within http and https, and time limits, so that a server
// that stops answering cannot hold a waiting user forever. Any thread.
#pragma once

#include <cstdio>
#include <string>

#include "platform/net/curl_request.h"

namespace vexa::app {

struct WebTransferResult {
    bool madeHandle = false;  // libcurl could be set up
    int error = 0;            // libcurl's result code; 0 for a complete transfer
    long status = 0;          // the HTTP status, 0 when none arrived

    bool CompleteWith200() const { return madeHandle && error == 0 && status == 200; }
    // A whole answer or the part asked for.
    bool CompleteWith200Or206() const {
        return madeHandle && error == 0 && (status == 200 || status == 206);
    }
};

// The time limits of a request that someone waits for: making the connection, and the whole
// exchange.
struct WebRequestLimits {
    long connectSeconds = 10;
    long totalSeconds = 30;
};

// Appends the body of a 200 or 206 answer to `file`, with `referer` (none when empty) and
// `userAgent`; the connect and low-speed time-outs of the settings.
WebTransferResult FetchToFile(const std::string& address, const std::string& referer,
                              std::FILE* file, const char* userAgent = net::kProgramUserAgent);

// One HTTP POST of `body` (libcurl's default form content type) within `limits`; the body of
// a 200 or 206 answer is appended to `reply`. Neither the body nor the answer is ever logged:
// they may carry secrets.
WebTransferResult PostToMemory(const std::string& address, const std::string& body,
                               const WebRequestLimits& limits, std::string& reply);

// One HTTP POST of a form ("application/x-www-form-urlencoded; charset=UTF-8") with the
// settings' time-outs; the body of a 200 or 206 answer is collected into `reply`.
WebTransferResult PostForm(const std::string& address, const std::string& body, std::string& reply);

// A form value or name percent-encoded: letters, digits and "-._~" stay, every other byte
// (space included) becomes "%XX".
std::string FormEncode(const std::string& text);

}  // namespace vexa::app
