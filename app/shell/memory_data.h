// The home page's storage widget: the phone-storage bar and, with an SD card mounted, the
// SD-card bar, each split into coloured segments by content kind, with the capacity texts and
// the file-manager, backup and restore buttons. A hidden child of the home page, made with
// CWnd::Create and hosted in the page's node "Memory_Data_WndObj". Backup and restore clicks
// go to the parent window as VM_HOME_BACKUP_CLICKED and VM_HOME_RESTORE_CLICKED.
#pragma once

#include <array>

#include "app/shell/storage_figures.h"
#include "app/ui/skinned_window.h"

class CMemoryData : public CSkinWnd {
  public:
    CMemoryData() = default;
    ~CMemoryData() override;

    // Where the file-manager button sends its stop-screen request before the file manager
    // runs: the home page and its stop-screen message.
    void SetFileManagerTarget(HWND target, UINT message);
    // Reads the storage figures from the current session, lays the bars out and shows the
    // widget. The caller holds the device-operation guard.
    void Refresh();

    // The figures of the last refresh (the SD figures are those of the last refresh that
    // found a card).
    const vexa::shell::StorageFigures& Figures() const { return m_figures; }
    bool SdCardShown() const { return m_bSdCardMounted; }

  protected:
    int OnCreate() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;

  private:
    LRESULT OnFilesManage(IPlugin*, int, int);
    LRESULT OnBackup(IPlugin*, int, int);
    LRESULT OnRestore(IPlugin*, int, int);

    // A node of the layout, or null (also without a layout).
    IPlugin* Node(const wchar_t* name) const;
    void ReadStorageFigures();
    void Layout();
    void UpdateCapacityTexts();
    void PlaceNodes();
    void PlaceSegments();
    // Places one bar's segments side by side; a bar with a segment node missing is skipped.
    template <std::size_t N>
    void PlaceBar(const std::array<const wchar_t*, N>& names, const std::array<double, N>& parts,
                  double total) const;
    void UpdateFilesButton();

    vexa::shell::StorageFigures m_figures;
    bool m_bSdCardMounted = false;
    bool m_bAnyStorageMounted = false;

    HWND m_hFileManagerTarget = nullptr;
    UINT m_nFileManagerMessage = 0;

    IPlugin* m_pRoot = nullptr;
};
