// The action handler classes the program registers by class name at start-up, before the
// action bus reads its map.
#pragma once

#include "app/ui/action_handler.h"

// Registers every handler class of the program. Call once, first thing at start-up.
void RegisterStartupActionHandlers(ActionHandlerRegistry& registry = ProgramActionHandlers());
