// The app-update notice: a greeting by the time of day, one row per app of the update cache
// (check box, icon, name, size, installed and newest version), a head check box for all rows,
// and the button that marks the chosen apps in the cache and opens the main program to
// install them ("-type 1").
#pragma once

#include <memory>
#include <vector>

#include "notice/notavo/app_icon_view.h"
#include "notice/notavo/notice_dialog.h"
#include "notice/notavo/update_info_cache.h"

class CNotavoDlg : public CNoticeDialog {
  public:
    explicit CNotavoDlg(vexa::notice::UpdateInfoCache& cache, CWnd* parent = nullptr);

    const std::vector<IPlugin*>& Items() const { return items_; }
    // The first child of the item: its check box.
    static IPlugin* CheckBoxOf(IPlugin* item);
    // "1" for each checked item, "0" otherwise, in list order.
    std::wstring SelectionMask() const;

  protected:
    BOOL OnInitDialog() override;
    LRESULT OnPluginEvent(IPlugin* node, const PluginEventArgs& args) override;
    void OnDestroy() override;

  private:
    static const PluginEventEntry<CNotavoDlg> kEvents[];
    LRESULT OnHeadCheck(IPlugin* node, int checked, int);
    LRESULT OnItemCheck(IPlugin*, int, int);
    LRESULT OnUpdateNode(IPlugin*, int, int);
    void AddItem(const vexa::notice::UpdatableAppInfo& app);
    void UpdateHeadCheck();

    vexa::notice::UpdateInfoCache& cache_;
    IPlugin* list_ = nullptr;
    IPlugin* template_ = nullptr;
    std::vector<IPlugin*> items_;
    std::vector<std::unique_ptr<CAppIconView>> icons_;
};
