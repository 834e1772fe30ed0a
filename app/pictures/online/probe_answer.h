// What the probe of a link keeps of the server's answer, read header line by header line,
// and what that answer makes of the link. The rules are byte-exact on purpose: the status
// line must hold "HTTP" and "200 OK", the type is read only from "Content-Type: " written in
// that case, and a type counts only when nothing follows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa::pictures {

struct ProbeResult {
    int status = 0;           // 200 or 0
    std::string contentType;  // at most kMaxContentType bytes
    std::int32_t contentLength = 0;
};

inline constexpr std::size_t kMaxContentType = 259;

// Applies one header line as libcurl hands it over (with its line end).
void ReadProbeHeaderLine(std::string_view line, ProbeResult& result);

enum class ProbeVerdict {
    kFollow,     // not a 200 answer: the browser may go there
    kWallpaper,  // a JPEG picture
    kPackage,    // an Android package
    kOther,      // a 200 answer of another type: neither followed nor downloaded
};

ProbeVerdict JudgeProbe(const ProbeResult& result);

}  // namespace vexa::pictures
