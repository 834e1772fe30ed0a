// Loading and saving a list of contacts as a vCard file.
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "outside/brisk/brisk.h"
#include "outside/brisk/vcard_reader.h"
#include "outside/brisk/vcard_text.h"
#include "outside/brisk/vcard_writer.h"
#include "platform/base/atomic_replace.h"
#include "platform/base/text_convert.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text is handed to the file in pieces of about this size.
constexpr std::size_t kWritePiece = 256 * 1024;

}  // namespace

bool VCardList::Load(const wchar_t* path) {
    Clear();
    if (!path) {
        return false;
    }
    try {
        std::unique_ptr<std::FILE, FileCloser> file(
            std::fopen(vexa::text::WideToUtf8(path).c_str(), "rb"));
        if (!file) {
            return false;
        }
        auto source = std::make_unique<brisk::ByteSource>(file.get());
        return brisk::ReadVCards(*source, *this);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool VCardList::LoadText(std::string_view text) {
    Clear();
    try {
        std::string converted;
        text = brisk::Utf8FormOf(text, converted);
        auto source = std::make_unique<brisk::ByteSource>(text);
        return brisk::ReadVCards(*source, *this);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool VCardList::SaveText(std::string& text) const {
    try {
        text.clear();
        for (const auto& contact : contacts_) {
            brisk::AppendVCard(*contact, text);
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool VCardList::Save(const wchar_t* path) const {
    if (!path) {
        return false;
    }
    try {
        // Written under a temporary name and renamed when whole: a full disk never leaves a
        // cut-off file, nor one in place of the file the user chose to replace.
        return vexa::platform::AtomicReplaceFile(
            vexa::text::WideToUtf8(path),
            [this](int fd) {
                try {
                    std::string text;
                    for (const auto& contact : contacts_) {
                        brisk::AppendVCard(*contact, text);
                        if (text.size() >= kWritePiece) {
                            if (!vexa::platform::WriteAllBytes(fd, text)) {
                                return false;
                            }
                            text.clear();
                        }
                    }
                    return vexa::platform::WriteAllBytes(fd, text);
                } catch (const std::bad_alloc&) {
                    return false;  // the new file is removed
                }
            },
            0644);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
