// The offer of a newer version of the program: the running and the new version and the
// release notes (read-only, scrollable); OK updates now, cancel or close later.
#pragma once

#include <string>

#include "app/ui/skinned_window.h"
#include "platform/ui/edit.h"

class CUpdateSoftwareDlg : public CSkinDialog {
  public:
    static constexpr UINT kDescriptionEditId = 10012;

    CUpdateSoftwareDlg(const std::wstring& runningVersion, const std::wstring& newVersion,
                       const std::wstring& description, CWnd* parent = nullptr);

    CEdit& DescriptionEdit() { return m_edit; }
    bool NoMoreNotify() const { return m_bNoMoreNotify; }

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    const MessageMap* GetMessageMap() const override;

  private:
    LRESULT OnNoMoreNotify(IPlugin*, int, int);
    LRESULT OnCaretToStart(WPARAM, LPARAM);

    static const PluginEventEntry<CUpdateSoftwareDlg> kEvents[];

    std::wstring m_strRunningVersion;
    std::wstring m_strNewVersion;
    std::wstring m_strDescription;
    CEdit m_edit;
    // The skin's "no more notify" box; nothing reads it yet.
    bool m_bNoMoreNotify = false;
};
