// Module 17 (ring tones) of the simulated phone: the files in the folder "ringtones" of
// each mounted storage area.
//   1  list: one record per ring tone: String path, Int64 size
//   3  delete (String path, count 1): removes a listed ring tone; one text, the path
//   9  set the default (String path, count 0): any file of the phone becomes its ring
//      tone; one text, the path
// A path the phone cannot take is answered with no record.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterRingModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
