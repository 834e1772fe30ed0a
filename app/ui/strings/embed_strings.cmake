# Writes the string-table files into a C++ source as one byte array, so that the texts travel
# inside the program. Run with -DOUTPUT=<file.cpp> -DINPUTS=<file;file;...>.
set(bytes "")
foreach(input IN LISTS INPUTS)
  # A comment line names the file, so that problems can be told by file and line.
  get_filename_component(name ${input} NAME)
  string(HEX "#file ${name}\n" marker)
  file(READ ${input} hex HEX)
  # Each file ends with a line break of its own so that files never run together.
  string(APPEND bytes "${marker}${hex}0a")
endforeach()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(LENGTH "${bytes}" length)
file(WRITE ${OUTPUT}.tmp
"// Generated from app/ui/strings/*.txt; do not edit.\n"
"#include <cstddef>\n"
"extern const unsigned char kStringTableText[] = {${bytes}0x00};\n"
"extern const std::size_t kStringTableTextSize = sizeof(kStringTableText) - 1;\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
