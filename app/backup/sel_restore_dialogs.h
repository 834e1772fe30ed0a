// The restore's two choice dialogs: CSelRestoreFileDlg picks the package (one of the backup
// folder's, newest first, or any file browsed to) and either restores all its kinds or asks
// CSelRestoreModule for the kinds of that package.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/ui/worker_modal_dialog.h"

namespace vexa::backup {
class BackupPackage;
}

namespace vexa::backup::restore_choice_skin {
inline constexpr wchar_t kFileLayout[] = L"sel_restore_file_dialog";
inline constexpr wchar_t kFileList[] = L"restore_file_list";
inline constexpr wchar_t kModuleLayout[] = L"sel_restore_module_dialog";
inline constexpr wchar_t kModuleList[] = L"file_module_list";
inline constexpr wchar_t kTemplate[] = L"list_item_template";
inline constexpr wchar_t kClose[] = L"close_button";
inline constexpr wchar_t kCancel[] = L"cancel_button";
inline constexpr wchar_t kStart[] = L"start_restore_button";
inline constexpr wchar_t kChangePath[] = L"change_path_button";
inline constexpr wchar_t kPath[] = L"static_path";
inline constexpr wchar_t kSelectAll[] = L"type_checkbox";
}  // namespace vexa::backup::restore_choice_skin

class CSelRestoreFileDlg : public CSkinDialog {
  public:
    static constexpr UINT kRestoreItemMessage = WM_USER + 1;
    static constexpr int kMaxShownRows = 8;
    static constexpr int kRowHeight = 40;

    // Asks for another package file; false when the user cancelled. The desktop's open
    // dialog by default.
    using ChooseFile =
        std::function<bool(CWnd* owner, const std::wstring& folder, std::wstring& chosen)>;

    explicit CSelRestoreFileDlg(CWnd* parent = nullptr);

    // After IDOK: the package and the kinds to restore.
    const std::wstring& GetSelectedFile() const { return m_strPath; }
    int GetKindMask() const { return m_nKindMask; }
    // The backup folder's packages in the order the dialog lists them.
    const std::vector<std::wstring>& Packages() const { return m_packages; }

    // A ".bkp" file (older phone backups, checked by the phone), or a package whose header
    // reads.
    static bool IsUsablePackage(const std::wstring& path);

    ChooseFile m_chooseFile;

  protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    static const PluginEventEntry<CSelRestoreFileDlg> kEvents[];

    LRESULT OnItemCheck(IPlugin*, int, int);
    LRESULT OnItemRestoreClick(IPlugin*, int, int);
    LRESULT OnRestoreItem(WPARAM, LPARAM);
    LRESULT OnChangePathClick(IPlugin*, int, int);
    LRESULT OnStartClick(IPlugin*, int, int);

    void ListPackages();
    void AddItems();
    int ItemOf(IPlugin* node, const wchar_t* prefix) const;
    void SelectItem(int item);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    std::vector<std::wstring> m_packages;
    std::vector<IPlugin*> m_boxes;
    int m_nSelected = -1;
    std::wstring m_strBrowsed;
    std::wstring m_strPath;
    int m_nKindMask = 0;
};

class CSelRestoreModule : public CSkinDialog {
  public:
    static constexpr UINT kRowCheckedMessage = WM_USER + 1;
    static constexpr UINT kNothingHeldMessage = WM_USER + 2;
    static constexpr int kRowHeight = 40;

    explicit CSelRestoreModule(std::wstring path, CWnd* parent = nullptr);
    ~CSelRestoreModule() override;

    // After IDOK: the chosen kinds of the package.
    int GetKindMask() const { return m_nKindMask; }
    const std::wstring& GetPackagePath() const { return m_strPath; }

  protected:
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    struct Row {
        int kind = 0;
        IPlugin* box = nullptr;
    };
    static const PluginEventEntry<CSelRestoreModule> kEvents[];

    LRESULT OnSelectAll(IPlugin*, int, int);
    LRESULT OnListItemClick(IPlugin*, int, int);
    LRESULT OnRowChecked(WPARAM, LPARAM);
    LRESULT OnNothingHeld(WPARAM, LPARAM);
    LRESULT OnStartClick(IPlugin*, int, int);

    std::wstring m_strPath;
    vexa::backup::BackupPackage* m_pPackage = nullptr;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pList = nullptr;
    std::vector<Row> m_rows;
    int m_nKindMask = 0;
};
