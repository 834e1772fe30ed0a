/*
 * Trims the glibc heap; with another C library it does nothing.
 */
#include "korlib/data/freed_memory.h"

#include <malloc.h>

namespace vexa {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace vexa
