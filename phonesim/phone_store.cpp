#include "phonesim/phone_store.h"

#include <json/reader.h>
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
    if (loaded_.isMember(name) && section.Load(loaded_[name])) {
        return;
    }
    if (sample_) {
        section.FillSample(sampleSeed_);
    }
}

bool PhoneStore::SaveToFile(const std::string& path) {
    std::lock_guard lock(mutex_);
    Json::Value document = loaded_;
    for (const auto& [type, section] : sections_) {
        Json::Value value;
        section->Save(value);
        document[names_[type]] = value;
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = " ";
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
    Json::Value document;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, in, &document, &errors) || !document.isObject()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    loaded_ = document;
    for (auto& [type, section] : sections_) {
        const std::string& name = names_[type];
        if (loaded_.isMember(name)) {
            section->Load(loaded_[name]);
        }
    }
    return true;
}

}  // namespace vexa::phonesim
