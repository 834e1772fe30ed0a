// Phone paths seen against the phone's two storages: their display form, whether two paths
// lie on one storage, and a free name in a phone folder. The storage roots come from the
// current session's file system; a storage that is not mounted (empty root) matches no path.
#pragma once

#include <string>

struct StorageRoots {
    std::wstring phoneStorage;  // e.g. "/mnt/sdcard"; empty when not mounted
    std::wstring sdCard;
};

// Replaces the root at the start of the path by the storage's display name ("手机存储",
// "存储卡"); the longer root is tried first, the phone storage's when both are as long. The
// path stays as it is when no root matches or there is no session.
void ToStorageDisplayPath(std::wstring& path);
void ToStorageDisplayPath(std::wstring& path, const StorageRoots& roots);

// 0 when both paths lie on one storage, 1 when on different storages or only one lies on a
// known storage, -1 when neither does, a path is empty or there is no session.
int ComparePhoneStorage(const std::wstring& first, const std::wstring& second);
int ComparePhoneStorage(const std::wstring& first, const std::wstring& second,
                        const StorageRoots& roots);

// Makes the phone path name no entry of its folder (compared without regard to case) by
// putting "(n)" before the file name's extension, n = 1, 2, ...; returns its length. An
// empty path and 0 when there is no session or the folder cannot be listed.
int MakeUniquePhonePath(std::wstring& path);
