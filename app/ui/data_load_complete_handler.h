// DataLoadCompleteHandler: the action "Load_data_Over" that the main window posts when a
// page's phone data has been loaded or has failed. The models of the pages that are not
// windows (pictures, themes) hear of it through a listener they set for their page type.
#pragma once

#include <functional>

#include "app/ui/action_handler.h"

class DataLoadCompleteHandler : public ActionHandler {
  public:
    // Reads "page_model" (the page type) and "data_load_result" (1 loaded, 0 not).
    void Execute(const ActionParams* params) override;
};

// The listener of one page type (4 pictures, 5 themes); an empty function removes it.
// Listeners run on a pool thread of the action bus.
void SetPageDataListener(int pageType, std::function<void(bool loaded)> listener);
