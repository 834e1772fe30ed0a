// The settings dialog of the options menu: close behaviour, the phone's app install place,
// call and SMS reminders, download and backup folders, proxy use with account and password,
// the firmware update channel, starting with the desktop session and the ".apk" association.
// Settings are read when it opens and written on OK; opening switches the close enquiry off.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/ui/common_edit.h"
#include "app/ui/skinned_window.h"

namespace vexa::shell {

// A folder setting's text is good when it names an existing folder or one that a single
// folder creation makes (one new level).
bool PrepareSettingFolder(const std::wstring& path);
// The text with a trailing "/" added when missing (an empty text stays empty).
std::wstring WithTrailingSlash(const std::wstring& path);

// The ".apk" association: the check (the user's default in mimeapps.list) and the change,
// Kestrine beside the program started with "-i" or "-u" and not awaited.
bool IsApkAssociated();
void SetApkAssociation(bool enable);

}  // namespace vexa::shell

class CSettingsDlg : public CSkinDialog {
  public:
    static constexpr UINT kEditId = 1001;
    static constexpr int kEditLimit = 260;

    explicit CSettingsDlg(CWnd* parent = nullptr);

    // Set by the main frame before the dialog runs.
    BOOL m_bPhoneConnected = FALSE;
    // Where the dialog reaches outside; the defaults ask the phone session, the desktop's
    // folder dialog and Kestrine.
    std::function<bool()> m_isSdCardMounted;
    std::function<bool(const std::wstring& title, std::wstring& path)> m_chooseFolder;
    std::function<void(bool enable)> m_setApkAssociation;

    IPlugin* Node(const wchar_t* name) const;
    // The text a path or proxy node stands for (the password unmasked).
    std::wstring FieldText(const wchar_t* name) const;
    CCommonEdit& Edit() { return m_edit; }
    IPlugin* EditedNode() const { return m_pEditedNode; }

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;

  private:
    LRESULT OnOkClicked(IPlugin*, int, int);
    LRESULT OnTab(IPlugin* node, int, int);
    LRESULT OnCloseRadio(IPlugin* node, int, int);
    LRESULT OnCheckBox(IPlugin* node, int checked, int);
    LRESULT OnInstallPlaceRadio(IPlugin* node, int, int);
    LRESULT OnLinkCheck(IPlugin* node, int, int);
    LRESULT OnPathText(IPlugin* node, int, int);
    LRESULT OnProxyText(IPlugin* node, int, int);
    LRESULT OnBrowseFolder(IPlugin* node, int, int);
    LRESULT OnNoProxy(IPlugin*, int, int);
    LRESULT OnSystemProxy(IPlugin*, int, int);

    void ReadSettings();
    void ReadInstallPlace();
    void ShowProxyFields(bool shown);
    void SetField(IPlugin* node, const std::wstring& text);
    void StartEditing(IPlugin* node);
    void CommitEditing();
    bool ValidateFolders();
    void SaveSettings();
    bool Checked(const wchar_t* name) const;
    void Check(const wchar_t* name, bool checked);

    static const PluginEventEntry<CSettingsDlg> kEvents[];

    IPlugin* m_pRoot = nullptr;
    CCommonEdit m_edit;
    IPlugin* m_pEditedNode = nullptr;
    // The texts of the path and proxy nodes; the password node shows a mask of its text.
    std::map<IPlugin*, std::wstring> m_fields;
};
