// The version that every program and shared library of the suite carries, as the files of the
// Windows suite carry a version resource: four 16-bit numbers in an ELF note of their own
// (owner "VexaZunari", type 1), written by a small source that the build links into each
// deliverable (cmake/file_version_note.c.in). The note is found in the file's section headers,
// or in its program headers when a stripped file has none, with bounded reads only: the file
// is never run or loaded.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vexa::platform {

inline constexpr char kVersionNoteOwner[] = "VexaZunari";
inline constexpr std::uint32_t kVersionNoteType = 1;

// Major, minor, build and revision, as the fixed file version of a version resource.
using FileVersion = std::array<std::uint16_t, 4>;

// "a.b.c.d".
std::string FileVersionText(const FileVersion& version);
// Four dot-separated decimal numbers of at most 65535 each; nothing otherwise.
std::optional<FileVersion> ParseFileVersion(const std::string& text);

// Reads `size` bytes at `offset`; false when they are not all there.
using FileBytesReader = std::function<bool(std::uint64_t offset, void* out, std::size_t size)>;

// Where the version note's four numbers lie in a file: their offset and the file's byte order.
struct VersionNotePlace {
    std::uint64_t offset = 0;
    bool bigEndian = false;
};

// The place of the version note in the ELF file that `read` reads; nothing for another kind
// of file, a damaged one, or one without the note.
std::optional<VersionNotePlace> FindVersionNote(const FileBytesReader& read);

// The version a file carries; nothing for a missing file, one that is not ELF, or one without
// the note.
std::optional<FileVersion> ReadFileVersion(const std::string& path);
// Rewrites the version of a file that carries the note, in place; false when it has none or
// cannot be written. Used to make files of another version from the built ones.
bool WriteFileVersion(const std::string& path, const FileVersion& version);

}  // namespace vexa::platform
