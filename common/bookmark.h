// vexa::Bookmark: one bookmark of the phone's browser. Text getters return views into the
// bookmark, valid until the same field is set again or the bookmark is destroyed; setters
// copy and return true, and a null text counts as empty.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"
#include "platform/base/win_types.h"

namespace vexa {

struct BookmarkFields;

class KORLIB_API Bookmark {
  public:
    Bookmark();
    ~Bookmark();
    Bookmark(const Bookmark&) = delete;
    Bookmark& operator=(const Bookmark&) = delete;

    // The phone's id, 0 while the bookmark is not stored.
    std::uint64_t GetId() const;
    bool SetId(std::uint64_t id);
    bool IsTransient() const;

    const wchar_t* GetTitle() const;
    bool SetTitle(const wchar_t* title);
    const wchar_t* GetUrl() const;
    bool SetUrl(const wchar_t* url);
    std::uint32_t GetVisits() const;
    bool SetVisits(std::uint32_t visits);

    // Last access and creation: as local time, or as milliseconds since 1970-01-01 UTC.
    SYSTEMTIME GetLastAccess() const;
    bool SetLastAccess(SYSTEMTIME localTime);
    std::int64_t GetLastAccessLong() const;
    bool SetLastAccessLong(std::int64_t milliseconds);
    SYSTEMTIME GetCreatedTime() const;
    bool SetCreatedTime(SYSTEMTIME localTime);
    std::int64_t GetCreatedTimeLong() const;
    bool SetCreatedTimeLong(std::int64_t milliseconds);

    // The three pictures. A setter keeps a copy when 0 < size < 16 MiB and otherwise leaves
    // the picture empty; the getters give null for an empty one.
    const unsigned char* GetFavIcon() const;
    std::uint32_t GetFavIconSize() const;
    bool SetFavIcon(const unsigned char* bytes, std::uint32_t size);
    const unsigned char* GetThumbIcon() const;
    std::uint32_t GetThumbIconSize() const;
    bool SetThumbIcon(const unsigned char* bytes, std::uint32_t size);
    const unsigned char* GetTouchIcon() const;
    std::uint32_t GetTouchIconSize() const;
    bool SetTouchIcon(const unsigned char* bytes, std::uint32_t size);

    // Folder, parent path and full path are kept on the PC only.
    bool IsFolder() const;
    bool SetFolder(bool folder);
    const wchar_t* GetParentPath() const;
    bool SetParentPath(const wchar_t* path);
    const wchar_t* GetFullPath() const;
    bool SetFullPath(const wchar_t* path);

    // The bookmark record: id, title, url, visits, last access, created, the three
    // pictures. Serialize returns the bytes written; Deserialize is false, with the
    // bookmark unchanged, when the record breaks off.
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct BookmarkAccess;
    BookmarkFields* record_;
};

}  // namespace vexa
