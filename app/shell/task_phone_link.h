// The task centre's phone: the current session of the device library, under the
// device-operation guard, with the program's storage choice.
#pragma once

#include <memory>

#include "app/apps/task/task_phone.h"

std::shared_ptr<vexa::task::TaskPhone> ProgramTaskPhone();
