// The task centre's nine actions. Other parts of the program add tasks only by posting
// "add_task", "add_network_task", "add_tivola_task" or "add_tivola_theme_task"; the task
// centre's windows post the deletions, the list load and the category switch.
//
// Names that come from the store, web pages or the update cache ("task_name", "task_ext",
// the store's app and theme names) become one file name inside the download folder of their
// kind, or no task is added.
#pragma once

#include <vector>

#include "app/ui/action_handler.h"

namespace vexa::task {
class TaskBase;
}

// The list that "delete_task_and_file" hands over in its "task_list" entry (a pointer to a
// heap list that the handler frees).
using TaskPointerList = std::vector<vexa::task::TaskBase*>;

class TaskAddHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class NetworkTaskAddHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TivolaTaskAddHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TivolaThemeAddHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TaskDeleteSingleHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TaskDeleteSelectedHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TaskDeleteFileHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class TaskDateLoadHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

class CategoryChangeHandler : public ActionHandler {
  public:
    void Execute(const ActionParams* params) override;
};

// Registers the nine handler classes under their class names.
void RegisterTaskActionHandlers(ActionHandlerRegistry& registry = ProgramActionHandlers());
