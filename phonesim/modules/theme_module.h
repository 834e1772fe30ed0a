// Module 9 (themes) of the simulated phone: the theme packages (".theme" files) in the
// folder "我的主题" of each mounted storage area.
//   1  list: one record per theme: String path, Byte 1 for the theme in use, Int32 the
//      number the phone keeps with it
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterThemeModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
