#include "korlib/data/media_upload.h"

#include <filesystem>
#include <system_error>

#include "korlib/connect/session_impl.h"
#include "korlib/data/current_session_target.h"
#include "korlib/data/file_system.h"
#include "platform/base/text_convert.h"

namespace {

// 0 when the file cannot be examined; the upload then fails on its own.
std::uint64_t LocalFileSize(const wchar_t* localPath) {
    std::error_code error;
    const std::uintmax_t size =
        std::filesystem::file_size(vexa::text::WideToUtf8(localPath), error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

bool HasRoom(std::int64_t freeBytes, std::uint64_t fileSize) {
    return fileSize < static_cast<std::uint64_t>(freeBytes);
}

}  // namespace

std::wstring LocalFileName(std::wstring_view localPath) {
    const std::size_t slash = localPath.rfind(L'/');
    return std::wstring(slash == std::wstring_view::npos ? localPath : localPath.substr(slash + 1));
}

std::wstring ChooseUploadRoot(const vexa::TFileSystem& files, std::uint64_t fileSize,
                              UploadRoom room) {
    const bool anyRoom = room == UploadRoom::kNotChecked;
    if (files.IsSdCardMounted() && (anyRoom || HasRoom(files.GetSdCardFree(), fileSize))) {
        return files.GetSdCardPath();
    }
    if (files.IsPhoneStorageMounted() &&
        (anyRoom || HasRoom(files.GetPhoneStorageFree(), fileSize))) {
        return files.GetPhoneStoragePath();
    }
    return {};
}

bool UploadIntoStorage(const wchar_t* localPath, std::wstring_view folder, UploadRoom room,
                       std::wstring& phonePath) {
    TSessionImpl* session = CurrentSessionOfManager();
    if (!session || !localPath) {
        return false;
    }
    // The unique-name upload is an operation of the library's own file system only.
    auto* files = dynamic_cast<TFileSystemImpl*>(session->GetFileSystem());
    const std::wstring name = LocalFileName(localPath);
    // The name is joined to a phone folder: it must not name the folder or its parent.
    if (!files || name.empty() || name == L"." || name == L"..") {
        return false;
    }
    const std::wstring root = ChooseUploadRoot(*files, LocalFileSize(localPath), room);
    if (root.empty()) {
        return false;
    }
    std::wstring target = root + std::wstring(folder) + name;
    if (!files->UploadFileUnique(localPath, target, nullptr, nullptr)) {
        return false;
    }
    phonePath = std::move(target);
    return true;
}
