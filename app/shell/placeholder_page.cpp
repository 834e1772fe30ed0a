/*
 * Fills the layout's text node with the constructor's text once, when the window is created; a
 * missing layout is logged, and a missing layout or node does not stop the creation.
 */
#include "app/shell/placeholder_page.h"

#include "app/ui/skin_objects.h"
#include "outside/jotter/jotter.h"

int CPlaceholderPage::OnCreate() {
    if (!WindowManager_Attach(vexa::app::AppStyle(), GetSafeHwnd(), L"placeholder_page")) {
        LOG_Error("[CPlaceholderPage] The layout placeholder_page is missing.%s:%d", __FILE__,
                  __LINE__);
        return 0;  // an empty page is still a page
    }
    if (IPlugin* text = GetPluginByName(GetSafeHwnd(), L"placeholder_text")) {
        text->SetText(text_.c_str());
    }
    return 0;
}
