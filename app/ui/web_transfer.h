// One HTTP GET of the program's own (CurlRequest), into an open file: the program's user agent, a
// referer, the proxy of the stored internet settings (never one from the environment when the
// settings name none), redirects followed, and the connect and low-speed time-outs of the settings,
// so that a server that stops answering cannot hold a waiting user forever. Any thread.
#pragma once

#include <cstdio>
#include <string>

#include "app/apps/net/curl_request.h"

namespace vexa::app {

struct WebTransferResult {
    bool madeHandle = false;  // libcurl could be set up
    int error = 0;            // libcurl's result code; 0 for a complete transfer
    long status = 0;          // the HTTP status, 0 when none arrived

    bool CompleteWith200() const { return madeHandle && error == 0 && status == 200; }
};

// Appends every received byte to `file`.
WebTransferResult FetchToFile(const std::string& address, const std::string& referer,
                              std::FILE* file);

}  // namespace vexa::app
