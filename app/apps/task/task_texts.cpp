/*
 * Turns a task's numbers into the Chinese texts shown to the user. Types and error codes are
 * looked up in constant tables of key and text, states in a table with two wordings per row, and a
 * key without a row gets a general text. The functions share no changing state, so they may be
 * called from any thread.
 */
#include "app/apps/task/task_texts.h"

#include <cstdio>

#include "app/apps/task/task_types.h"

namespace vexa::task {

namespace {

// Takes the first row with the key. The result points to a literal, so it needs no freeing.
template <typename Row>
const wchar_t* Find(const Row* rows, std::size_t count, int key, const wchar_t* otherwise) {
    for (std::size_t i = 0; i < count; ++i) {
        if (rows[i].key == key)
            return rows[i].text;
    }
    return otherwise;
}

struct TextRow {
    int key;
    const wchar_t* text;
};

constexpr TextRow kTypeTexts[] = {
    {TASK_TYPE_PACKAGE, L"应用"},
    {TASK_TYPE_THEME, L"主题"},
    {TASK_TYPE_WALLPAPER, L"壁纸"},
    {TASK_TYPE_FIRMWARE, L"固件"},
};

// Two wordings, because a package is installed while other kinds are only uploaded; they differ
// just for the waiting and running install states.
struct StateRow {
    int key;
    const wchar_t* packageText;
    const wchar_t* otherText;
};

constexpr StateRow kStateTexts[] = {
    {TASK_STATE_WAIT_DOWNLOAD, L"准备下载", L"准备下载"},
    {TASK_STATE_WAIT_INSTALL, L"准备安装", L"准备上传"},
    {TASK_STATE_DOWNLOADING, L"下载中", L"下载中"},
    {TASK_STATE_INSTALLING, L"安装中", L"上传中"},
    {TASK_STATE_COMPLETE, L"完成", L"完成"},
    {TASK_STATE_DOWNLOAD_PAUSED, L"下载暂停", L"下载暂停"},
    {TASK_STATE_INSTALL_PAUSED, L"安装暂停", L"安装暂停"},
    {TASK_STATE_ERROR, L"错误", L"错误"},
};

constexpr TextRow kUploadErrorTexts[] = {
    {UPLOAD_ERROR_NO_SPACE, L"手机存储空间不足"},
    {ERROR_DISCONNECTED, L"已断开手机连接"},
};

// Code 1 has no row, so it falls back to the general "安装失败".
constexpr TextRow kInstallErrorTexts[] = {
    {2, L"程序已经存在"},
    {3, L"无效的APK"},
    {4, L"无效的链接"},
    {5, L"没有足够的存储空间"},
    {6, L"已存在同名程序"},
    {7, L"要求的共享用户不存在"},
    {8, L"版本不能共存"},
    {9, L"需求的共享用户签名错误"},
    {10, L"需求的共享库已丢失"},
    {11, L"需求的共享库无效"},
    {12, L"dex优化验证失败"},
    {13, L"系统版本过旧"},
    {14, L"存在同名的内容提供者"},
    {15, L"系统版本过新"},
    {16, L"调用者不被允许测试的测试程序"},
    {17, L"包含的本机代码不兼容CPU_ABI"},
    {18, L"使用了一个无效的特性"},
    {19, L"SD卡访问失败"},
    {20, L"无效的安装路径"},
    {21, L"SD卡不存在"},
    {22, L"系统问题导致安装失败"},
    {ERROR_DISCONNECTED, L"已断开手机连接"},
    {INSTALL_ERROR_BAD_APK, L"无效的APK"},
};

// The array's length is deduced, so a table can grow without a count to maintain.
template <std::size_t N>
const wchar_t* FindText(const TextRow (&rows)[N], int key, const wchar_t* otherwise) {
    return Find(rows, N, key, otherwise);
}

}  // namespace

// 999 gives "999 B", 1536 gives "1 KB" because the division drops the rest, and 1024000 gives
// "0.98 MB". Even the largest 64-bit size takes about 20 characters, well within the buffer.
std::wstring TaskSizeText(std::uint64_t bytes) {
    wchar_t text[64];
    if (bytes < 1000) {
        std::swprintf(text, 64, L"%llu B", static_cast<unsigned long long>(bytes));
    } else if (bytes > 1023999) {
        std::swprintf(text, 64, L"%.2f MB", static_cast<double>(bytes) / 1024.0 / 1024.0);
    } else {
        std::swprintf(text, 64, L"%llu KB", static_cast<unsigned long long>(bytes / 1024));
    }
    return text;
}

std::wstring TaskTypeText(int type) {
    return FindText(kTypeTexts, type, L"未知类型");
}

std::wstring TaskStateText(int state, bool isPackage) {
    for (const StateRow& row : kStateTexts) {
        if (row.key == state)
            return isPackage ? row.packageText : row.otherText;
    }
    return L"未知状态";
}

std::wstring TaskErrorText(int state, int error, int code) {
    if (state != TASK_STATE_ERROR)
        return std::wstring();
    // The error kind picks the table and the code picks the row: an upload error with code 104
    // reads "已断开手机连接", one with an unlisted code "上传失败".
    switch (error) {
        case TASK_ERROR_DOWNLOAD:
            return L"下载失败";
        case TASK_ERROR_UPLOAD:
            return FindText(kUploadErrorTexts, code, L"上传失败");
        case TASK_ERROR_INSTALL:
            return FindText(kInstallErrorTexts, code, L"安装失败");
        default:
            return L"未知错误";
    }
}

}  // namespace vexa::task
