/*
 * Keeps the window's texts in one table and builds messages from them. InstorixString is the way
 * into the table for the other functions, which add sizes, trimmed names or a file extension to
 * what it returns. Nothing here keeps state between calls apart from the constant table.
 */
#include "apktool/core/instorix_texts.h"

#include <cstdio>
#include <map>

namespace {

const std::map<int, const wchar_t*>& Strings() {
    // Built on the first call and kept until the program ends, so the references handed out stay
    // valid.
    static const std::map<int, const wchar_t*> strings = {
        {561, L"亲，您可以把.apk文件拖入此窗口进行安装 ^_^"},
        {562, L"请点击安装，将程序安装至手机 ^_^"},
        {563, L"程序正在安装中，请稍等 ……"},
        {564, L"恭喜你，程序安装成功 ^_^"},
        {565, L"很抱歉，电脑与手机连接失败，安装失败 ::>_<::"},
        {566, L"手机祖纳正在卸载程序，请稍后再双击安装"},
        {567, L"VexaMobileZunariaWnd"},
        {570, L"很抱歉，程序安装失败 ::>_<::"},
        {571, L"\r\n\r\n版本："},
        {572, L"\r\n\r\n大小："},
        {573, L"%0.1fMB"},
        {574, L"%dKB"},
        {575, L"%dB"},
        {576, L"很抱歉，APK文件已损坏，无法安装！::>_<::"},
        {580, L"权限"},
        {582, L"很抱歉，无法同时打开多个文件"},
        {583, L"很抱歉，无法打开.%s文件，请选择.apk文件"},
        {584, L"apk"},
        {585, L"Apk文件已添加至手机祖纳安装队列，等待安装"},
        {587, L"手机祖纳正在升级，请稍后再双击安装"},
        {588, L"手机祖纳正在备份或还原，请稍后再双击安装"},
        {589, L"很抱歉,您已连接多台设备,程序暂不支持同时安装"},
        {590, L"很抱歉,在安装过程中您的设备已断开"},
    };
    return strings;
}

std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) {
        return {};
    }
    // A non-blank character exists at this point, so the search from the end must find one too.
    // For " ab " first is 1 and the last is 2, which gives length 2.
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

}  // namespace

std::wstring InstorixString(int id) {
    const auto found = Strings().find(id);
    return found == Strings().end() ? std::wstring() : std::wstring(found->second);
}

std::wstring SizeText(std::uint32_t bytes) {
    wchar_t text[64];
    // The limit is 1000 KB, but the divisor is a full 1048576: 1,024,000 bytes show as "1000KB",
    // one byte more as "1.0MB".
    if (bytes > 1024000) {
        std::swprintf(text, 64, L"%0.1fMB", static_cast<double>(bytes) / 1048576);
    } else if (bytes > 1024) {
        std::swprintf(text, 64, L"%dKB", static_cast<int>(bytes / 1024));
    } else {
        std::swprintf(text, 64, L"%dB", static_cast<int>(bytes));
    }
    return text;
}

std::wstring DetailsText(const std::wstring& name, const std::wstring& version,
                         const std::optional<std::uint32_t>& size) {
    std::wstring details = Trimmed(name) + InstorixString(571) + version;
    if (size) {
        details += InstorixString(572) + SizeText(*size);
    }
    return details;
}

std::wstring HandOffTip(int answer) {
    switch (answer) {
        case 1:
            return InstorixString(kIdsUninstalling);
        case 4:
            return InstorixString(kIdsBackingUp);
        case 5:
            return InstorixString(kIdsUpgrading);
        default:
            return InstorixString(kIdsQueued);
    }
}

DropVerdict CheckDrop(const std::vector<std::wstring>& files) {
    if (files.size() > 1) {
        return {std::nullopt, InstorixString(kIdsSeveralFiles)};
    }
    // An empty drop gives neither a path nor a message.
    if (files.empty()) {
        return {};
    }
    const std::wstring& path = files.front();
    const auto dot = path.rfind(L'.');
    const std::wstring extension = dot == std::wstring::npos ? L"" : path.substr(dot + 1);
    // The comparison is case-sensitive.
    if (extension == InstorixString(584)) {
        return {path, {}};
    }
    std::wstring message = InstorixString(kIdsWrongExtension);
    // Text 583 must keep its "%s": without it find returns npos and replace throws.
    message.replace(message.find(L"%s"), 2, extension);
    return {std::nullopt, message};
}
