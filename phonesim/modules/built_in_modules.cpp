#include "phonesim/modules/built_in_modules.h"

#include "phonesim/modules/agent_module.h"
#include "phonesim/modules/contacts_module.h"
#include "phonesim/modules/groups_module.h"
#include "phonesim/modules/mms_module.h"
#include "phonesim/modules/ping_module.h"
#include "phonesim/modules/sms_module.h"
#include "phonesim/modules/system_module.h"

namespace vexa::phonesim {

void RegisterBuiltInModules(HandlerRegistry& handlers) {
    RegisterPingModule(handlers);
    RegisterSystemModule(handlers);
    RegisterAgentModule(handlers);
    RegisterContactsModule(handlers);
    RegisterGroupsModule(handlers);
    RegisterSmsModule(handlers);
    RegisterMmsModule(handlers);
}

}  // namespace vexa::phonesim
