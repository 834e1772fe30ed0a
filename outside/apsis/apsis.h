// libApsis, the APK manifest reader: what an Android package file says about itself.
//
//     ApkInfo* info = libApsis_ParseFile(L"/path/to/app.apk");
//     if (info) {
//         show(info->GetApplicationName(), info->GetVersionName());
//         libApsis_FreeInfo(info);
//     }
//
// Texts and bytes returned by an ApkInfo belong to it and stay valid until it is freed.
// Callers built elsewhere reach the operations by their order in the table of virtual
// operations, so the order below is fixed: never insert, remove or reorder one.
#pragma once

#define APSIS_API __attribute__((visibility("default")))

class ApkInfo {
  public:
    // Slot 0: the minSdkVersion of <uses-sdk>; 1, the platform's default, when none is given.
    virtual int GetMinSdkVersion() const = 0;
    // Slot 1: the archive entry the icon bytes came from; empty without an icon.
    virtual const wchar_t* GetIconPath() const = 0;
    // Slot 2: the application's label; a resource label in Chinese when the APK has one.
    // Empty when the manifest gives none; "@0x7f......" when its resource cannot be found.
    virtual const wchar_t* GetApplicationName() const = 0;
    // Slot 3: the package name; never empty.
    virtual const wchar_t* GetPackageName() const = 0;
    // Slot 4: the version code; 0 when none is given.
    virtual int GetVersionCode() const = 0;
    // Slot 5: the version name; empty when none is given.
    virtual const wchar_t* GetVersionName() const = 0;
    // Slot 6: how many <uses-permission> the manifest lists.
    virtual int GetPermissionCount() const = 0;
    // Slot 7: the permission name at index, in manifest order; null outside 0..count-1.
    virtual const wchar_t* GetPermissionName(int index) const = 0;
    // Slot 8: the size of the icon file in bytes; 0 without an icon.
    virtual unsigned int GetIconSize() const = 0;
    // Slot 9: the icon file's bytes as stored in the APK (PNG, JPEG or WebP); null without.
    virtual const unsigned char* GetIconData() const = 0;

  protected:
    // Only libApsis_FreeInfo ends an ApkInfo.
    ~ApkInfo() = default;
};

extern "C" {

// Reads the APK at path. Null when the file cannot be read or is not a well-formed APK
// (the reason is logged).
APSIS_API ApkInfo* libApsis_ParseFile(const wchar_t* path);
// Frees what libApsis_ParseFile returned; null is accepted.
APSIS_API void libApsis_FreeInfo(ApkInfo* info);
}
