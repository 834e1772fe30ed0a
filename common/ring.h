// vexa::Ring: one ring tone on the phone: its full phone path and its size in bytes.
// The path getter returns a view into the ring tone, valid until the path is set again or
// the ring tone is destroyed; the setter copies, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"

namespace vexa {

struct RingFields;

class KORLIB_API Ring {
  public:
    Ring();
    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    const wchar_t* GetFullPath() const;
    void SetFullPath(const wchar_t* path);
    std::uint64_t GetFileSize() const;
    void SetFileSize(std::uint64_t size);

  private:
    friend struct RingAccess;
    RingFields* record_;
};

}  // namespace vexa
