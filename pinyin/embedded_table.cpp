// Links the committed pinyin table file into the library byte for byte.
#include "pinyin/pinyin_table.h"

#ifndef KW_TABLE_FILE
#error "KW_TABLE_FILE must name the pinyin table file"
#endif

// The section is pushed and popped so that the rest of the unit goes on in the section it was in.
// Both labels are hidden, so the table is not exported.
asm(".pushsection .rodata.vexa_kw_table,\"a\",@progbits\n"
    ".globl vexa_kw_table_begin\n"
    ".hidden vexa_kw_table_begin\n"
    ".globl vexa_kw_table_end\n"
    ".hidden vexa_kw_table_end\n"
    "vexa_kw_table_begin:\n"
    ".incbin \"" KW_TABLE_FILE
    "\"\n"
    "vexa_kw_table_end:\n"
    ".popsection\n");

extern "C" {
__attribute__((visibility("hidden"))) extern const char vexa_kw_table_begin[];
__attribute__((visibility("hidden"))) extern const char vexa_kw_table_end[];
}

namespace vexa::pinyin {

std::string_view EmbeddedPinyinTable() {
    // The distance between the labels is the only record of the length: no terminator follows the
    // bytes.
    return std::string_view(vexa_kw_table_begin, vexa_kw_table_end - vexa_kw_table_begin);
}

}  // namespace vexa::pinyin
