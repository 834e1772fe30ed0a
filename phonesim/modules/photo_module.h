// Module 13, the photo library: list (1), register a picture file (2), delete (3), rename
// through an updated record (4) and one photo's record with its thumbnail (55), served
// from the store's photo section. The summary counts the library's photos.
#pragma once

namespace vexa::phonesim {

class HandlerRegistry;

void RegisterPhotoModule(HandlerRegistry& handlers);

}  // namespace vexa::phonesim
