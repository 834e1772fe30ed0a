/*
 * Holds the phone's data as live sections beside the JSON document last loaded. A section takes
 * its member of that document on first use, and saving lays the live sections over the document,
 * so members whose section was not used yet survive. The public methods here lock the mutex
 * themselves, and it is not recursive: a caller that still holds Lock() must not call them.
 * Prepare and DocumentLocked instead rely on the lock being held already.
 */
#include "phonesim/phone_store.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vexa::phonesim {

void PhoneStore::UseSamplePhone(std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    sample_ = true;
    sampleSeed_ = seed;
}

bool PhoneStore::IsSamplePhone() {
    std::lock_guard lock(mutex_);
    return sample_;
}

void PhoneStore::Prepare(StoreSection& section, const char* name) {
    // Sample data is the second choice, for a section with no loaded member or one that refuses
    // it.
    if (loaded_.isMember(name) && section.Load(loaded_[name])) {
        return;
    }
    if (sample_) {
        section.FillSample(sampleSeed_);
    }
}

Json::Value PhoneStore::DocumentLocked() const {
    Json::Value document = loaded_;
    for (const auto& [type, section] : sections_) {
        Json::Value value;
        section->Save(value);
        document[names_.at(type)] = value;
    }
    return document;
}

Json::Value PhoneStore::Snapshot() {
    std::lock_guard lock(mutex_);
    return DocumentLocked();
}

bool PhoneStore::Replace(const Json::Value& document) {
    if (!document.isObject()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    // Every section is made anew before any is swapped in, so that a refusal changes nothing.
    std::map<std::type_index, std::unique_ptr<StoreSection>> replacements;
    // Only Section knows the concrete type, so it leaves a maker behind for each section it
    // creates; those makers rebuild them here.
    for (const auto& [type, make] : makers_) {
        std::unique_ptr<StoreSection> section = make();
        const std::string& name = names_.at(type);
        if (document.isMember(name)) {
            bool loaded = false;
            try {
                loaded = section->Load(document[name]);
            } catch (const Json::Exception&) {
                loaded = false;  // a member of the wrong JSON type
            }
            if (!loaded) {
                return false;
            }
        } else if (sample_) {
            section->FillSample(sampleSeed_);
        }
        replacements[type] = std::move(section);
    }
    // The old sections are destroyed on return, so a reference obtained from Section earlier must
    // not be used after this.
    sections_.swap(replacements);
    loaded_ = document;
    return true;
}

bool PhoneStore::SaveToFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    const Json::Value document = DocumentLocked();
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
    // Written beside the target, so that the rename stays within one file system and replaces the
    // old file in one step.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Json::writeString(builder, document);
        if (!out.good()) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool PhoneStore::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Parsed before the lock is taken, so handlers need not wait for the file and a bad one leaves
    // the store untouched.
    Json::Value document;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &document, &errors) || !document.isObject()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    loaded_ = document;
    // Sections are refilled in place, so references to them stay valid, unlike in Replace. One
    // without a member in the file keeps its contents.
    for (auto& [type, section] : sections_) {
        const std::string& name = names_[type];
        if (loaded_.isMember(name)) {
            section->Load(loaded_[name]);
        }
    }
    return true;
}

}  // namespace vexa::phonesim
