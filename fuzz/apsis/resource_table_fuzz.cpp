// Feeds arbitrary bytes to the resource-table decoder as a resources.arsc would bring them,
// then looks up resources of every type and of entries named by the input itself.
#include <cstdint>
#include <cstdlib>

#include "outside/apsis/resource_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<vexa::apsis::ResourceTable> table =
        vexa::apsis::ResourceTable::Decode({data, size});
    if (!table) {
        return 0;
    }
    std::uint32_t ids[] = {0x7F010000, 0x7F020000, 0x7F010001, 0x7F03FFFF, 0x01010001, 0};
    if (size >= 4) {
        ids[5] = data[0] | (data[1] << 8) | (0x7F0000 | data[2] << 16) << 8;
    }
    for (const std::uint32_t id : ids) {
        const auto values = table->Lookup(id);
        if (!values) {
            continue;
        }
        for (const vexa::apsis::ResourceValue& value : *values) {
            if (value.value.type == vexa::apsis::kValueString) {
                table->strings().Wide(value.value.data);
            }
        }
    }
    return 0;
}
