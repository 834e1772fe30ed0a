// The vCard reader of libBrisk: vCard 2.1, 3.0 and 4.0 text, read byte by byte from a file or
// from memory, one contact at a time. Values are unfolded, quoted-printable and base64 values
// decoded as they arrive (a photo is never held as text), character sets of 2.1 files honoured.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

class VCardList;

namespace brisk {

// Buffered bytes of an open file or of a block of memory.
class ByteSource {
  public:
    explicit ByteSource(std::FILE* file) : file_(file) {}
    explicit ByteSource(std::string_view bytes) : data_(bytes.data()), end_(bytes.size()) {}

    // The next byte, or EOF.
    int Get() {
        if (pos_ == end_ && !Refill()) {
            return EOF;
        }
        return static_cast<unsigned char>(data_[pos_++]);
    }
    int Peek() {
        if (pos_ == end_ && !Refill()) {
            return EOF;
        }
        return static_cast<unsigned char>(data_[pos_]);
    }
    // A read error of the file (not its end).
    bool Failed() const { return failed_; }

  private:
    bool Refill();

    std::FILE* file_ = nullptr;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool failed_ = false;
    char buffer_[64 * 1024];
};

// Limits of a property's name and parameters and of a photo. Text values have none: they
// grow only with the bytes read.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
inline constexpr std::size_t kMaxPhotoBytes = 64u << 20;

// Appends every whole vCard of the source to the list. False when the text is damaged (a
// contact cut off by the end of the text, a line that no vCard holds, a value beyond its
// limit, broken base64): the contacts before the damage stay in the list.
bool ReadVCards(ByteSource& source, VCardList& list);

}  // namespace brisk
