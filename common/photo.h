// vexa::Photo: one picture of the phone's photo library. Text getters return views into
// the photo, valid until the same field is set again or the photo is destroyed; text
// setters copy, and a null text counts as empty. The id comes only from the phone.
#pragma once

#include <cstdint>

#include "common/korlib_api.h"
#include "common/serialize_stream.h"

namespace vexa {

struct PhotoFields;

class KORLIB_API Photo {
  public:
    // The image-format code as the phone sends it; the phone chooses the codes and the PC
    // does not interpret them.
    enum Format : std::uint32_t {
        format_unknown = 0,
    };

    Photo();
    ~Photo();
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;

    std::uint64_t GetId() const;

    // The picture's path on the phone, "/"-separated.
    const wchar_t* GetPathName() const;
    bool SetPathName(const wchar_t* path);
    // The file size in bytes.
    std::uint32_t GetSize() const;
    bool SetSize(std::uint32_t size);
    // Pixels.
    std::uint32_t GetWidth() const;
    bool SetWidth(std::uint32_t width);
    std::uint32_t GetHeight() const;
    bool SetHeight(std::uint32_t height);
    Format GetFormat() const;
    void SetFormat(Format format);

    // The thumbnail's image bytes: null and 0 until one was loaded. The setter frees the
    // old block and keeps a copy of the bytes; null or a size of 0 leave none.
    const unsigned char* GetThumbData() const;
    std::uint32_t GetThumbSize() const;
    bool SetThumbData(const unsigned char* data, std::uint32_t size);
    // The thumbnail's path on the phone.
    const wchar_t* GetThumbPath() const;
    void SetThumbPath(const wchar_t* path);

    // The photo record: Int64 id, String path, Int64 size, Int32 width, Int32 height,
    // Byte format, String thumbnail path. The thumbnail bytes are not part of it.
    // Serialize returns the bytes written. Deserialize takes the record whole, keeping
    // the low 32 bits of the size; it is false, with the photo unchanged, when the record
    // breaks off.
    std::uint32_t Serialize(ISerializeStream* stream);
    bool Deserialize(ISerializeStream* stream);

  private:
    friend struct PhotoAccess;
    PhotoFields* record_;
};

}  // namespace vexa
