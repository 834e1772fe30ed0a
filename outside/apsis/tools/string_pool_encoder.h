// Writes string pools of the compiled resource formats, in either text encoding.
#pragma once

#include <string>
#include <vector>

#include "outside/apsis/tools/chunk_writer.h"

namespace vexa::apsis {

enum class PoolEncoding { kUtf8, kUtf16 };

// Appends a string pool chunk holding the UTF-8 strings, in order.
void WriteStringPool(ChunkWriter& out, const std::vector<std::string>& strings,
                     PoolEncoding encoding);

}  // namespace vexa::apsis
