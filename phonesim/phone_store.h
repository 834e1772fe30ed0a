// The phone's data as the simulator keeps it: what its modules list and change. Each
// module keeps its own section, a class of its own file made on first use; handlers hold
// the store's lock while they use it, because every connection is served on a thread of
// its own.
//
// A section is a StoreSection with a static `kName`, its key in the saved file:
//
//     struct ContactsSection : StoreSection {
//         static constexpr const char* kName = "contacts";
//         void Save(Json::Value& out) const override;
//         bool Load(const Json::Value& in) override;
//         void FillSample(std::uint32_t seed) override;
//         ...
//     };
//     auto lock = store.Lock();
//     ContactsSection& contacts = store.Section<ContactsSection>();
//
// The store is saved as one JSON document with a member per section. A section that a
// load found in the file is filled from it when it is first used; otherwise, on a sample
// phone, it fills itself with its sample data; otherwise it starts empty.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "phonesim/device_profile.h"

namespace vexa::phonesim {

class PhoneFileTree;

class StoreSection {
  public:
    virtual ~StoreSection() = default;
    virtual void Save(Json::Value& out) const = 0;
    // False when the saved value is not one this section understands.
    virtual bool Load(const Json::Value& in) = 0;
    // Fills the section with the sample phone's data; the same seed gives the same data.
    virtual void FillSample(std::uint32_t seed) = 0;
};

class PhoneStore {
  public:
    std::unique_lock<std::mutex> Lock() { return std::unique_lock(mutex_); }

    // Module 19's device information and module 54's companion version.
    DeviceProfile device;

    // The phone's file tree, set once by the simulator that owns it before it serves;
    // null for a store on its own. The tree keeps its own lock: it is used without the
    // store's.
    PhoneFileTree* files = nullptr;

    // Sections made from now on fill themselves with sample data.
    void UseSamplePhone(std::uint32_t seed = 1);
    bool IsSamplePhone();

    // The section of type T, made on first use. Call with the lock held.
    template <typename T>
    T& Section() {
        std::unique_ptr<StoreSection>& slot = sections_[std::type_index(typeid(T))];
        if (!slot) {
            auto made = std::make_unique<T>();
            Prepare(*made, T::kName);
            slot = std::move(made);
            names_[std::type_index(typeid(T))] = T::kName;
            makers_[std::type_index(typeid(T))] = [] { return std::make_unique<T>(); };
        }
        return static_cast<T&>(*slot);
    }

    // Writes every section (and what a load found of sections not used since) to the file,
    // replacing it whole. Takes the lock.
    bool SaveToFile(const std::string& path);
    // Reads a file written by SaveToFile. Sections already made are refilled from it.
    // False, with the store unchanged, when the file cannot be read or is not a store.
    // Takes the lock.
    bool LoadFromFile(const std::string& path);

    // The whole store as one document, as SaveToFile writes it. Takes the lock.
    Json::Value Snapshot();
    // Makes the store what a document of Snapshot holds, all or nothing: each section made
    // so far is made anew from its member (or, without one, as on first use), and sections
    // made later take theirs. False, with the store unchanged, when the document is not an
    // object or a section refuses its member. Takes the lock.
    bool Replace(const Json::Value& document);

  private:
    void Prepare(StoreSection& section, const char* name);
    Json::Value DocumentLocked() const;

    std::mutex mutex_;
    std::map<std::type_index, std::unique_ptr<StoreSection>> sections_;
    std::map<std::type_index, std::string> names_;
    std::map<std::type_index, std::function<std::unique_ptr<StoreSection>()>> makers_;
    Json::Value loaded_{Json::objectValue};
    bool sample_ = false;
    std::uint32_t sampleSeed_ = 1;
};

}  // namespace vexa::phonesim
