// The private record behind vexa::Group, and the access that the rest of the library has
// to it. Nothing outside the library sees these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/contact_group.h"
#include "korlib/data/byte_block.h"

namespace vexa {

struct GroupRecord {
    std::uint64_t id = 0;
    std::wstring name;
    ByteBlock icon;
    std::vector<Contact*> members;  // not owned; no contact twice
    bool builtIn = false;
};

struct GroupAccess {
    static GroupRecord& Record(Group& group) { return *group.record_; }
    static const GroupRecord& Record(const Group& group) { return *group.record_; }
};

}  // namespace vexa
