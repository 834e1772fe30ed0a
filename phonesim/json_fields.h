// Small helpers for store sections that save their records as JSON: byte blocks as
// base64 text, and members read with a check of their type.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <string>

namespace vexa::phonesim {

Json::Value BytesToJson(const std::string& bytes);
// False when the value is not base64 text.
bool BytesFromJson(const Json::Value& value, std::string& bytes);

// Each reads the member of an object into out; false, with out untouched, when the member
// is missing or of another type.
bool ReadMember(const Json::Value& object, const char* name, std::int64_t& out);
bool ReadMember(const Json::Value& object, const char* name, std::int32_t& out);
bool ReadMember(const Json::Value& object, const char* name, std::uint8_t& out);
bool ReadMember(const Json::Value& object, const char* name, bool& out);
bool ReadMember(const Json::Value& object, const char* name, std::string& out);

}  // namespace vexa::phonesim
