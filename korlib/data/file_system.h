// TFileSystemImpl: the phone's files in a session. Tree operations are module 1 requests
// and storage queries module 19 requests through the system's request target; file
// transfers go through the current session: the bulk channels over Wi-Fi, the debug
// bridge's file sync over USB.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/file_system.h"
#include "korlib/data/pending_requests.h"

class CommandRequest;
class RequestTarget;

// What the phone last reported of one storage area.
struct StorageRecord {
    std::wstring state = L"unmounted";
    std::wstring root;
    // 0 total bytes, 1 free bytes, 2-6 further figures as the phone reports them.
    std::array<std::int64_t, 7> figures{};

    // The state is "mounted" in any letter case.
    bool IsMounted() const;
};

// A storage figure as the phone sends it: an empty text or one that starts with "-"
// reads as 0, anything else as a signed 64-bit decimal.
std::int64_t ParseStorageFigure(std::wstring_view text);

class TFileSystemImpl final : public vexa::TFileSystem {
  public:
    // The target must outlive the system.
    explicit TFileSystemImpl(RequestTarget& target);
    ~TFileSystemImpl() override;

    bool IsSdCardMounted() const override { return sdCard_.IsMounted(); }
    const wchar_t* GetSdCardPath() const override;
    std::int64_t GetSdCardTotal() const override { return sdCard_.figures[0]; }
    std::int64_t GetSdCardFree() const override { return sdCard_.figures[1]; }
    void GetSdCardDetail(vexa::SdCardDetail* detail) const override;
    bool IsPhoneStorageMounted() const override { return phoneStorage_.IsMounted(); }
    const wchar_t* GetPhoneStoragePath() const override;
    std::int64_t GetPhoneStorageTotal() const override { return phoneStorage_.figures[0]; }
    std::int64_t GetPhoneStorageFree() const override { return phoneStorage_.figures[1]; }
    void GetPhoneStorageDetail(vexa::PhoneStorageDetail* detail) const override;
    bool DownloadFile(const wchar_t* phonePath, const wchar_t* localPath, ProgressCallback progress,
                      void* user) override;
    bool DeleteFile(const wchar_t* phonePath) override;
    bool RenameFile(const wchar_t* from, const wchar_t* to) override;
    bool CopyFile(const wchar_t* from, const wchar_t* to) override;
    bool UploadFile(const wchar_t* localPath, std::wstring& phonePath, ProgressCallback progress,
                    void* user) override;
    bool CreateFolder(const wchar_t* phonePath) override;
    bool CreateSubFolder(const wchar_t* parent, const wchar_t* name) override;
    bool ListFolder(const wchar_t* folder, const wchar_t* password) override;
    int GetCount() const override { return static_cast<int>(listing_.size()); }
    vexa::FileItem* GetAt(int i) const override;
    bool RefreshStorage() override;
    bool RefreshPhoneStorage() override;
    bool RefreshSdCard() override;
    bool RefreshDataPartition() override;
    std::int64_t GetDataPartitionTotal() const override { return dataPartition_.figures[0]; }
    std::int64_t GetDataPartitionFree() const override { return dataPartition_.figures[1]; }
    void CancelTransfer() override;
    bool PhoneFileExists(const wchar_t* phonePath) override;

    // Reserved operations, after the exported ones: each gives an empty text.
    virtual const wchar_t* Reserved29() const { return L""; }
    virtual const wchar_t* Reserved30() const { return L""; }
    virtual const wchar_t* Reserved31() const { return L""; }
    virtual const wchar_t* Reserved32() const { return L""; }
    virtual const wchar_t* Reserved33() const { return L""; }
    virtual const wchar_t* Reserved34() const { return L""; }
    // UploadFile without its log lines, for the ring-tone and wallpaper systems.
    virtual bool UploadFileUnique(const wchar_t* localPath, std::wstring& phonePath,
                                  ProgressCallback progress, void* user);

  private:
    using Listing = std::vector<std::unique_ptr<vexa::FileItem>>;

    enum class Entries { kShown, kAll };
    // The entries of a phone folder (the shown ones, or all with hidden ones); false (out
    // untouched) when the phone did not answer with a listing.
    bool ListInto(const std::wstring& folder, const std::wstring& password, Listing& out,
                  Entries which = Entries::kShown);
    // Whether the phone's listing of the path's folder holds the path.
    bool ListedOnPhone(const std::wstring& phonePath);
    bool RefreshStorageArea(std::uint8_t operation, StorageRecord& record);
    // A rename or copy, its connection held in the pending slot while it waits.
    bool SendPathPair(std::uint8_t operation, const wchar_t* from, const wchar_t* to,
                      CommandRequest& request, bool& cancelled);
    bool Upload(const wchar_t* localPath, std::wstring& phonePath, ProgressCallback progress,
                void* user, bool logged);

    RequestTarget& target_;
    Listing listing_;
    PendingRequests pending_{1};
    StorageRecord phoneStorage_;
    StorageRecord sdCard_;
    StorageRecord dataPartition_;
};
