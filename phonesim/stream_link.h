// The connection a stream handler takes over: bulk transfers (backup, restore, file upload
// and download) carry more bytes than one package holds, so their handler reads and writes
// the connection itself after the simulator has read the request's 15-byte header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vexa::phonesim {

class StreamLink {
  public:
    virtual ~StreamLink() = default;
    // Reads exactly `size` bytes; false when the PC closed the connection or the simulator
    // is stopping.
    virtual bool ReadExact(char* data, std::size_t size) = 0;
    // Reads what is there (at least one byte, at most `size`), waiting up to `waitMs` for
    // it; 0 when the connection ended, the wait ran out or the simulator is stopping.
    virtual std::size_t ReadSome(char* data, std::size_t size, int waitMs) = 0;
    // Sends every byte; false when the connection broke.
    virtual bool Write(std::string_view bytes) = 0;
    // Sends the next `size` bytes of an open file straight from the file; false when the
    // connection broke or the file ended early.
    virtual bool WriteFromFile(int fd, std::uint64_t size) = 0;
    // True once a read found the connection over: the PC closed or reset it, or the
    // simulator is stopping. A wait of ReadSome that merely ran out does not end it.
    virtual bool Ended() const = 0;
};

}  // namespace vexa::phonesim
