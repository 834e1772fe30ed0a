// The private record behind vexa::Group, and the access that the rest of the library has
// to it. Nothing outside the library sees these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/contact_group.h"
#include "korlib/data/byte_block.h"

namespace vexa {

// What keeps a cached group's member list: it may owe the list removals that it carries out
// only when the list is next read.
class GroupMemberKeeper {
  public:
    virtual void SettleMembers() = 0;

  protected:
    ~GroupMemberKeeper() = default;
};

struct GroupRecord {
    std::uint64_t id = 0;
    std::wstring name;
    ByteBlock icon;
    std::vector<Contact*> members;  // not owned; no contact twice
    bool builtIn = false;
    GroupMemberKeeper* keeper = nullptr;  // the cache that holds the group, if any
};

struct GroupAccess {
    static GroupRecord& Record(Group& group) { return *group.record_; }
    static const GroupRecord& Record(const Group& group) { return *group.record_; }
};

}  // namespace vexa
