// The vCard reader of libBrisk: vCard 2.1, 3.0 and 4.0 text, read byte by byte from a file or
// from memory, one contact at a time. Values are unfolded, quoted-printable and base64 values
// decoded as they arrive (a photo is never held as text), character sets of 2.1 files honoured.
// A file that starts with a UTF-16 byte-order mark is read as its UTF-8 form, piece by piece.
// What is kept is bounded as brisk.h says; each entry read remembers where its line lies.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class VCardList;

namespace brisk {

// Buffered bytes of an open file or of a block of memory.
class ByteSource {
  public:
    // How many bytes of UTF-16 a refill takes at most.
    static constexpr std::size_t kUtf16Piece = 16 * 1024;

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
    // The bytes of the (UTF-8) text taken so far.
    std::size_t Offset() const { return base_ + pos_; }

  private:
    bool Refill();
    bool TakeFileBytes(std::size_t count);
    bool RefillUtf16();

    enum class Utf16 { none, little_endian, big_endian };

    std::FILE* file_ = nullptr;
    const char* data_ = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t base_ = 0;
    bool failed_ = false;
    bool started_ = false;
    bool ended_ = false;
    Utf16 utf16_ = Utf16::none;
    std::string pending_;  // UTF-16 bytes read but not yet given out
    char buffer_[64 * 1024];
};

// The limit of a property's name and parameters; beyond it the text counts as damaged.
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

// Appends every whole vCard of the source to the list. False when the text is damaged (a
// contact cut off by the end of the text, a line that no vCard holds, a value beyond its
// limit, broken base64): the contacts before the damage stay in the list.
bool ReadVCards(ByteSource& source, VCardList& list);

}  // namespace brisk
