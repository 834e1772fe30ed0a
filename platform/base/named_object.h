// Named objects shared by the suite's processes (the single-instance and hand-shake objects
// of the programs, the install mutex). A name is held through an exclusive flock on the lock
// file "<name>.lock" in the runtime folder, so the kernel releases it when the holder dies,
// however it dies.
//
// A name is held by at most one NamedObject at a time, across processes and within one
// process. Lock files stay in the folder after release; deleting them would race with
// processes that have just opened them. A child made by fork (without exec) shares its
// parent's hold; started programs do not inherit it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/event.h"

namespace vexa::platform {

// The suite's names.
namespace object_names {
inline constexpr std::string_view kSingleInstance = "VexaPhoneZunaria";
inline constexpr std::string_view kInitOver = "VexaZunariaInitOver";
inline constexpr std::string_view kConnecting = "VexaZunariaConnecting";
inline constexpr std::string_view kBrowserControl = "VexaZunariaActiveX";
inline constexpr std::string_view kNotice = "Notavo";
inline constexpr std::string_view kInstallMutex = "Instorix.exe";
}  // namespace object_names

class NamedObject {
  public:
    enum class CreateResult {
        Created,        // this object now holds the name
        AlreadyExists,  // someone else holds it
        Failed,         // invalid name, or the runtime folder is missing or not private
    };

    NamedObject() = default;
    ~NamedObject();  // releases
    NamedObject(NamedObject&& other) noexcept;
    NamedObject& operator=(NamedObject&& other) noexcept;
    NamedObject(const NamedObject&) = delete;
    NamedObject& operator=(const NamedObject&) = delete;

    // Takes the name when no one holds it, without waiting. An object that holds a name
    // releases it first.
    CreateResult Create(std::string_view name);
    // Waits up to timeoutMs (kInfinite: without limit) until the name can be taken, and
    // takes it; true when taken.
    bool Acquire(std::string_view name, std::uint32_t timeoutMs);
    void Release();

    bool IsHolding() const { return fd_ >= 0; }
    const std::string& Name() const { return name_; }

    // Whether anyone (this process included) holds the name; false for an invalid name or
    // an unusable runtime folder.
    static bool IsHeld(std::string_view name);
    // Waits up to timeoutMs until no one holds the name; true when it is free, false on
    // time-out, for an invalid name or an unusable runtime folder.
    static bool WaitUntilFree(std::string_view name, std::uint32_t timeoutMs);

    // Not empty, at most kMaxNameLength bytes, no '/', no NUL and no "..".
    static bool IsValidName(std::string_view name);
    static constexpr size_t kMaxNameLength = 200;

  private:
    int fd_ = -1;
    std::string name_;
};

}  // namespace vexa::platform
