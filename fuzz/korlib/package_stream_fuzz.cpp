// Feeds arbitrary bytes, as a received package would bring them, to the header reader and
// to every record read: first each read kind over and over, then a mix in which the input's
// first bytes choose the reads. A read must never leave the stream's bytes, and whatever
// it hands out must be well formed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "common/package_stream.h"

namespace {

constexpr int kReadKinds = 9;

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ReadOne(CPackageStream& stream, int kind) {
    switch (kind) {
        case 0:
            stream.ReadByte();
            break;
        case 1:
            stream.ReadInt32();
            break;
        case 2:
            stream.ReadInt64();
            break;
        case 3:
            stream.ReadBool();
            break;
        case 4: {
            std::uint8_t* block = nullptr;
            const std::uint32_t size = stream.ReadBytes(&block);
            if (block) {
                Check(size >= 1 && size <= kMaxRecordBlockLength);
                // Touch both ends: the block must really hold `size` bytes.
                volatile std::uint8_t ends = block[0] ^ block[size - 1];
                (void)ends;
                delete[] block;
            }
            break;
        }
        case 5: {
            const wchar_t* text = stream.ReadString();
            Check(text != nullptr);
            Check(std::wcslen(text) <= kMaxRecordBlockLength);
            break;
        }
        case 6: {
            SYSTEMTIME time;
            Check(stream.ReadTime(&time) == &time);
            break;
        }
        case 7: {
            wchar_t buffer[256];
            buffer[0] = L'\0';
            ReadStringToBuffer(stream, buffer, 255);
            Check(std::wcslen(buffer) <= 255);
            break;
        }
        default:
            ReadPackageHeader(stream);
            break;
    }
    Check(stream.GetPosition() <= stream.GetLength());
}

// Reads until a read makes no progress (the stream ran out or refused the field).
void Drain(CPackageStream& stream, int kind) {
    for (;;) {
        const std::size_t before = stream.GetPosition();
        ReadOne(stream, kind);
        if (stream.GetPosition() == before) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    for (int kind = 0; kind < kReadKinds; ++kind) {
        CPackageStream stream;
        stream.Write(data, size);
        stream.SeekToBegin();
        ReadPackageHeader(stream);
        Drain(stream, kind);
    }

    // Mixed: the first byte says how many choice bytes follow; the rest is the package.
    if (size == 0) {
        return 0;
    }
    const std::size_t choices = data[0] % 32 < size - 1 ? data[0] % 32 : size - 1;
    CPackageStream stream;
    stream.Write(data + 1 + choices, size - 1 - choices);
    stream.SeekToBegin();
    ReadPackageHeader(stream);
    for (std::size_t i = 0; i < choices; ++i) {
        ReadOne(stream, data[1 + i] % kReadKinds);
    }
    return 0;
}
