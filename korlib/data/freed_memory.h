// After a reload has replaced a large cache: the heap gives the pages the old cache held
// back to the system, so that the process's resident size follows what it holds instead of
// its largest load so far.
#pragma once

namespace vexa {

void ReturnFreedMemory();

}  // namespace vexa
