#include "phonesim/modules/built_in_modules.h"

#include "phonesim/modules/ping_module.h"

namespace vexa::phonesim {

void RegisterBuiltInModules(HandlerRegistry& handlers) {
    RegisterPingModule(handlers);
}

}  // namespace vexa::phonesim
