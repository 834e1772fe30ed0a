// Ways in which the simulated phone can misbehave on the request channel, so that tests
// can watch the PC side cope. They apply to every reply until they are changed. A bulk
// transfer (file download or upload, backup, restore) heeds the two header switches only:
// with either it answers with that header alone in place of the transfer.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace vexa::phonesim {

enum class ConnectionEnd {
    kKeepOpen,          // the phone waits for the PC to close the connection
    kCloseBeforeReply,  // orderly close instead of a reply
    kCloseAfterReply,   // orderly close right behind the reply
    kResetBeforeReply,  // connection reset instead of a reply
    kResetAfterReply,   // connection reset right behind the reply
};

struct FaultSwitches {
    bool noReply = false;        // take the request, never answer, keep the connection
    bool oneByteWrites = false;  // send the reply one byte per write, paced
    ConnectionEnd end = ConnectionEnd::kKeepOpen;
    bool wrongModule = false;       // the reply's module byte differs from the request's
    bool statusNotOffered = false;  // the reply's status byte is 0xF0
    bool garbageBody = false;       // the body is kGarbageBody (the header counts it)
    std::optional<std::uint64_t> announcedLength;  // the header's length field, as given
};

// A body that decodes to nothing sensible: a text count far beyond any limit, then a few
// stray bytes.
inline constexpr std::string_view kGarbageBody{"\x7F\xFF\xFF\xFFgarbage", 11};

// The switches in force, shared between the test that sets them and the serving threads.
class FaultControl {
  public:
    void Set(const FaultSwitches& switches) {
        std::lock_guard lock(mutex_);
        switches_ = switches;
    }
    FaultSwitches Get() const {
        std::lock_guard lock(mutex_);
        return switches_;
    }

  private:
    mutable std::mutex mutex_;
    FaultSwitches switches_;
};

}  // namespace vexa::phonesim
