#include "app/pictures/online/probe_answer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace vexa::pictures {
namespace {

constexpr std::string_view kTypeHeader = "Content-Type: ";
constexpr std::string_view kLengthHeader = "Content-Length: ";

// strtoll clamped to 32 bits: a length the server writes out of range must not be undefined.
std::int32_t ParseLength(const std::string& text) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

void ReadProbeHeaderLine(std::string_view data, ProbeResult& result) {
    // The line as a C string: up to a zero byte, then cut at its first CR LF.
    std::string line(data.substr(0, data.find('\0')));
    const std::size_t end = line.find("\r\n");
    if (end != std::string::npos) {
        line.resize(end);
    }
    if (line.find("HTTP") != std::string::npos && line.find("200 OK") != std::string::npos) {
        result.status = 200;
    }
    if (line.find(kTypeHeader) != std::string::npos) {
        // The line is taken to start with the header name.
        result.contentType = line.substr(kTypeHeader.size(), kMaxContentType);
    }
    if (line.find(kLengthHeader) != std::string::npos) {
        result.contentLength = ParseLength(line.substr(kLengthHeader.size()));
    }
}

ProbeVerdict JudgeProbe(const ProbeResult& result) {
    if (result.status != 200) {
        return ProbeVerdict::kFollow;
    }
    if (result.contentType == "image/jpeg" || result.contentType == "image/jpg") {
        return ProbeVerdict::kWallpaper;
    }
    if (result.contentType == "application/vnd.android.package-archive") {
        return ProbeVerdict::kPackage;
    }
    return ProbeVerdict::kOther;
}

}  // namespace vexa::pictures
