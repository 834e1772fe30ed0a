// The damage check of an older phone-side backup file (".bkp"): its first four bytes hold,
// little-endian, a CRC-32 of the polynomial 0x04C11DB7 in its most-significant-bit-first
// form, started from 0x2F8AD6D6 and run over the rest of the file in blocks of 512 bytes with
// the register complemented after every block.
#pragma once

#include <cstdint>

class BackupFileCheck {
  public:
    static constexpr std::uint32_t kInitialRegister = 0x2F8AD6D6;
    static constexpr std::uint16_t kBlockSize = 512;

    // True when the stored value matches the data of the open file; the file position is back
    // at 0 afterwards. A file shorter than four bytes reads the missing bytes as 0.
    bool Verify(int fd);

  private:
    void ProcessBlock();
    void Reset();

    std::uint32_t m_nRegister = kInitialRegister;
    std::uint8_t m_block[kBlockSize] = {};
    std::uint16_t m_nFill = 0;
};
