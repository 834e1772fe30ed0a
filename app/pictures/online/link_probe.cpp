#include "app/pictures/online/link_probe.h"

#include <curl/curl.h>

#include <memory>

namespace vexa::pictures {
namespace {

std::size_t OnProbeHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* result = static_cast<ProbeResult*>(user);
    const std::size_t bytes = size * count;
    const std::string_view line(data, bytes);
    ReadProbeHeaderLine(line, *result);
    // The blank line ends the headers: nothing more is needed.
    if (line == "\r\n" || line == "\n") {
        return 0;
    }
    return bytes;
}

std::size_t DropBody(char*, std::size_t, std::size_t, void*) {
    return 0;  // stops the transfer at the first byte of the body
}

}  // namespace

ProbeResult ProbeLink(const std::string& address, const ProbeLimits& limits) {
    ProbeResult result;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(),
                                                                   curl_easy_cleanup);
    if (!curl) {
        return result;
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.overallSeconds);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnProbeHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &result);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DropBody);
    // The outcome is in the result; the transfer ends early on purpose.
    curl_easy_perform(handle);
    return result;
}

}  // namespace vexa::pictures
