// One HTTP request of the program (libcurl's easy handle). Every handle it opens carries the
// program's defaults: the user agent "mobivane/2.1", redirects followed, the proxy of the
// stored internet settings (never one from the environment when the settings name none), the
// connect and low-speed time-outs of the settings, and only "http" and "https" addresses,
// also where a redirect leads. Callers may set further options on Handle() between Open and
// Perform.
//
// A body receiver hears of an answer only once its status is 200 or 206, before its first
// byte: the body of an error answer never reaches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

typedef void CURL;

namespace vexa::net {

inline constexpr char kProgramUserAgent[] = "mobivane/2.1";
// Used when the settings give no time-out.
inline constexpr long kDefaultConnectTimeoutSeconds = 15;
inline constexpr long kDefaultLowSpeedTimeoutSeconds = 30;

// True for the statuses of a whole or a partial (ranged) answer.
bool IsBodyStatus(long status);

class ResponseBody {
  public:
    virtual ~ResponseBody() = default;
    // The answer's status (200 or 206) before its first byte; false ends the transfer.
    virtual bool Begin(long status) = 0;
    // False ends the transfer (a write error).
    virtual bool Write(const char* data, std::size_t size) = 0;
};

class CurlRequest {
  public:
    // (total bytes of this answer or 0 when unknown, bytes received so far) → false ends the
    // transfer; called also while nothing arrives, about once a second. Only a body that is
    // taken (a 200 or 206 answer) counts: before it begins, and for an error answer, both
    // are 0.
    using Progress = std::function<bool(std::uint64_t total, std::uint64_t now)>;

    CurlRequest();
    ~CurlRequest();
    CurlRequest(const CurlRequest&) = delete;
    CurlRequest& operator=(const CurlRequest&) = delete;

    // Cleans up a handle left from before and opens a new one with the defaults for the
    // address; a wide address is converted to the ANSI code page. False when no handle.
    bool Open(const std::string& url);
    bool Open(const std::wstring& url);
    void Close();
    CURL* Handle() const { return curl_; }

    void SetReferer(const std::string& referer);
    // Asks for the answer from this byte on ("Range"); 0 asks for all of it.
    void SetResumeFrom(std::uint64_t offset);
    // Receives the body; without one the body is dropped.
    void SetBody(ResponseBody* body) { body_ = body; }
    void SetProgress(Progress progress) { progress_ = std::move(progress); }

    // Performs the request. True only when the transfer succeeded and the status is 200 or
    // 206; the status (0 when none arrived) is stored whenever `status` is given.
    bool Perform(long* status);
    // libcurl's result of the last Perform (0 for a whole transfer).
    int LastError() const { return lastError_; }
    // The length of the whole resource that an answer 416 (the range asked for lies at or
    // beyond its end) names in "Content-Range: bytes */<length>"; nothing for other answers.
    std::optional<std::uint64_t> UnsatisfiedRangeLength() const;

  private:
    static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, std::int64_t total, std::int64_t now, std::int64_t,
                          std::int64_t);

    CURL* curl_ = nullptr;
    ResponseBody* body_ = nullptr;
    Progress progress_;
    bool bodyBegun_ = false;
    int lastError_ = 0;
};

}  // namespace vexa::net
