// Where a session's data systems come from. Each data system registers a maker here for
// its interface; a session's getter asks for its system on first use and owns what it gets
// until the session ends. Without a registered maker a getter gives null.
//
// A data system's source file registers itself when the library loads:
//
//     const bool registered = RegisterDataSystem<vexa::TContactSystem>(
//         [](const DataSystemContext&) { return new TContactSystemImpl; });
//
// The short-message system also registers what becomes of a message the phone pushes
// (RegisterPushedShortMessageKeeper).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "common/session.h"

namespace vexa {
class ShortMsg;
}

enum class DataSystemKind : int {
    kContact,
    kShortMsg,
    kMediaMsg,
    kCalendar,
    kFile,
    kAppakg,
    kBookmark,
    kSetting,
    kOther,
    kSummary,
    kCapture,
    kCallRecord,
    kRing,
    kPhoto,
    kClock,
    kWallPaper,
    kTheme,
};
inline constexpr std::size_t kDataSystemKinds = 17;

template <typename... Systems>
struct DataSystemList {};
// The interface of each kind, in the order of DataSystemKind.
using DataSystemInterfaces =
    DataSystemList<vexa::TContactSystem, vexa::TShortMsgSystem, vexa::TMediaMsgSystem,
                   vexa::TCalendarSystem, vexa::TFileSystem, vexa::TAppakgSystem,
                   vexa::TBookmarkSystem, vexa::TSettingSystem, vexa::TOtherSystem,
                   vexa::TSummarySystem, vexa::TCaptureSystem, vexa::TCallRecordSystem,
                   vexa::TRingSystem, vexa::TPhotoSystem, vexa::TClockSystem,
                   vexa::TWallPaperSystem, vexa::TThemeSystem>;

template <typename System, typename... Systems>
constexpr DataSystemKind KindIn(DataSystemList<Systems...>) {
    static_assert((std::is_same_v<System, Systems> || ...), "not a data-system interface");
    constexpr bool matches[] = {std::is_same_v<System, Systems>...};
    int index = 0;
    while (!matches[index]) {
        ++index;
    }
    return static_cast<DataSystemKind>(index);
}

// The kind of a data-system interface.
template <typename System>
inline constexpr DataSystemKind kDataSystemKindOf = KindIn<System>(DataSystemInterfaces{});
static_assert(kDataSystemKindOf<vexa::TContactSystem> == DataSystemKind::kContact &&
                  kDataSystemKindOf<vexa::TThemeSystem> == DataSystemKind::kTheme &&
                  static_cast<std::size_t>(DataSystemKind::kTheme) + 1 == kDataSystemKinds,
              "the interface list follows DataSystemKind");

// What a maker is told about the session it makes a system for.
struct DataSystemContext {
    bool wifi = false;  // the theme system's constructor takes it
};

// Deletes a data system through the type it was made as.
struct DataSystemDeleter {
    void (*destroy)(void*) = nullptr;
    void operator()(void* system) const {
        if (destroy) {
            destroy(system);
        }
    }
};
// One made data system; holds the interface pointer of its kind.
using OwnedDataSystem = std::unique_ptr<void, DataSystemDeleter>;
using DataSystemMaker = std::function<OwnedDataSystem(const DataSystemContext&)>;

// Replaces the maker of the kind; an empty maker removes it.
void RegisterDataSystemMaker(DataSystemKind kind, DataSystemMaker maker);
// A new system of the kind; empty when no maker is registered or the maker made none.
OwnedDataSystem MakeDataSystem(DataSystemKind kind, const DataSystemContext& context);

// Registers make (DataSystemContext -> System*, a new object) for System's kind. Returns
// true, so that a source file can register while the library loads.
template <typename System, typename Make>
bool RegisterDataSystem(Make make) {
    RegisterDataSystemMaker(kDataSystemKindOf<System>, [make](const DataSystemContext& context) {
        return OwnedDataSystem(
            static_cast<void*>(make(context)),
            DataSystemDeleter{[](void* system) { delete static_cast<System*>(system); }});
    });
    return true;
}

// A short message as the phone pushes it when it arrives.
struct PushedShortMessage {
    std::int64_t id = 0;
    std::int64_t date = 0;  // milliseconds since 1970-01-01 UTC
    bool read = false;
    std::uint8_t status = 0;
    std::wstring number;
    std::wstring text;
};

// Makes the vexa::ShortMsg of a pushed message, hands it to the short-message system's
// cache and returns it for the new-message callback; null when it cannot. Called on the
// push connection's reader thread.
using PushedShortMessageKeeper =
    std::function<vexa::ShortMsg*(vexa::TShortMsgSystem& system, const PushedShortMessage&)>;

// Replaces the keeper; an empty one removes it. Returns true.
bool RegisterPushedShortMessageKeeper(PushedShortMessageKeeper keeper);
// The keeper's message; null without a keeper.
vexa::ShortMsg* KeepPushedShortMessage(vexa::TShortMsgSystem& system,
                                       const PushedShortMessage& message);
