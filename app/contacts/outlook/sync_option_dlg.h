// The option dialogs of the Outlook contact synchronisation: the PC application
// (CSyncOptionDlg) and, from there, the direction (CDetailSyncSetting). Values reach the
// settings file only through the option dialog's sync button.
#pragma once

#include "app/ui/skinned_window.h"

namespace vexa::app::sync_option_skin {
inline constexpr wchar_t kOptionLayout[] = L"Sync_contacts_Option_dialog";
inline constexpr wchar_t kDetailLayout[] = L"Sync_contacts_Detail_Setting_dialog";
inline constexpr wchar_t kOutlook[] = L"radio_OutLook";
inline constexpr wchar_t kOutlookExpress[] = L"radio_OutLookExprees";
inline constexpr wchar_t kSettingMore[] = L"btn_setting_more";
inline constexpr wchar_t kSync[] = L"btn_sync";
inline constexpr wchar_t kCancel[] = L"btn_cancle";
inline constexpr wchar_t kClose[] = L"Close_button";
inline constexpr wchar_t kBoth[] = L"radio_Both";
inline constexpr wchar_t kToPhone[] = L"radio_ToPhone";
inline constexpr wchar_t kToSoft[] = L"radio_ToSoft";
inline constexpr wchar_t kOk[] = L"btn_ok";
}  // namespace vexa::app::sync_option_skin

// The Windows major version the dialogs and texts count with: there is no Windows to ask, so
// the second PC application is the one of version 6 on ("Windows Mail").
inline constexpr int kSyncOsMajorVersion = 6;

class CDetailSyncSetting : public CSkinDialog {
  public:
    CDetailSyncSetting(int phoneSyncPath, int syncBase, int syncMode, CWnd* parent = nullptr);

    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pBoth = nullptr;
    IPlugin* m_pToPhone = nullptr;
    IPlugin* m_pToSoft = nullptr;
    int m_nPhoneSyncPath;
    int m_nSyncBase;
    int m_nSyncMode;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    // Esc or the system close: the dialog fades out, then cancels.
    void OnCancel() override;

  private:
    static const PluginEventEntry<CDetailSyncSetting> kEvents[];
    LRESULT OnBoth(IPlugin*, int, int);
    LRESULT OnToPhone(IPlugin*, int, int);
    LRESULT OnToSoft(IPlugin*, int, int);
    LRESULT OnOk(IPlugin*, int, int);
    // Checks and disables the radio of the mode, enables the other two.
    void ShowMode();
};

class CSyncOptionDlg : public CSkinDialog {
  public:
    explicit CSyncOptionDlg(int outlookSupported, CWnd* parent = nullptr);

    int m_bConfirmed = 0;
    IPlugin* m_pRoot = nullptr;
    IPlugin* m_pOutlook = nullptr;
    IPlugin* m_pOutlookExpress = nullptr;
    int m_bOutlookSupported;
    int m_nSyncApp = 1;
    int m_nPhoneSyncPath = 0;
    int m_nSyncBase = 0;
    int m_nSyncMode = 2;

    // Reads the four values from the settings, each outside its range replaced.
    void LoadSettings();

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    // Esc or the system close: the dialog fades out, then cancels.
    void OnCancel() override;

  private:
    static const PluginEventEntry<CSyncOptionDlg> kEvents[];
    LRESULT OnSettingMore(IPlugin*, int, int);
    LRESULT OnSync(IPlugin*, int, int);
    LRESULT OnOutlook(IPlugin*, int, int);
    LRESULT OnOutlookExpress(IPlugin*, int, int);
    void ShowApp();
};
