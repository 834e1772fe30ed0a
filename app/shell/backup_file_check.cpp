/*
 * Recomputes the checksum over everything after a backup file's first four bytes and compares it
 * with the value stored there. Verify collects data in one block buffer, and ProcessBlock folds it
 * into the register whenever the block is full and once more for a shorter last block. Register
 * and fill count live in the object, so one object serves one check at a time.
 */
#include "app/shell/backup_file_check.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;

// Entry 1 starts as 0x01000000; seven shifts bring its bit to the top, and the eighth turns it
// into 0x04C11DB7, the polynomial itself.
constexpr std::array<std::uint32_t, 256> MakeTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

ssize_t ReadSome(int fd, void* bytes, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, bytes, size);
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

}  // namespace

void BackupFileCheck::Reset() {
    m_nRegister = kInitialRegister;
    m_nFill = 0;
}

void BackupFileCheck::ProcessBlock() {
    for (std::uint16_t i = 0; i < m_nFill; ++i) {
        m_nRegister = (m_nRegister << 8) ^ kTable[((m_nRegister >> 24) ^ m_block[i]) & 0xFF];
    }
    // The complement makes block boundaries part of the result: the same bytes split differently
    // give another value.
    m_nRegister = ~m_nRegister;
    m_nFill = 0;
}

bool BackupFileCheck::Verify(int fd) {
    Reset();
    std::uint8_t head[4] = {};
    if (::lseek(fd, 0, SEEK_SET) != 0) {
        return false;
    }
    std::size_t got = 0;
    while (got < sizeof(head)) {
        const ssize_t n = ReadSome(fd, head + got, sizeof(head) - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    const std::uint32_t stored =
        static_cast<std::uint32_t>(head[0]) | static_cast<std::uint32_t>(head[1]) << 8 |
        static_cast<std::uint32_t>(head[2]) << 16 | static_cast<std::uint32_t>(head[3]) << 24;
    bool readFailed = false;
    for (;;) {
        // A short read only adds to the fill, so blocks stay at 512 bytes however read() divides
        // the data.
        const ssize_t n = ReadSome(fd, m_block + m_nFill, kBlockSize - m_nFill);
        if (n < 0) {
            readFailed = true;
        }
        if (n <= 0) {
            break;
        }
        m_nFill = static_cast<std::uint16_t>(m_nFill + n);
        if (m_nFill == kBlockSize) {
            ProcessBlock();
        }
    }
    if (m_nFill > 0) {
        ProcessBlock();
    }
    const bool matches = !readFailed && m_nRegister == stored;
    Reset();
    ::lseek(fd, 0, SEEK_SET);
    return matches;
}
