// The callback through which the phone's own backup stream reaches the main program.
#pragma once

#include <cstdint>

// A piece of the backup stream: its length, the whole backup's length, the bytes, an empty
// text and the user value. Called on the backup channel's reader thread, piece after piece
// in the stream's order; the bytes are gone when it returns. The result is ignored.
using BackupDataCallback = void (*)(std::int64_t pieceLength, std::int64_t total, const void* data,
                                    const wchar_t* text, void* user);
