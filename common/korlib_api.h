// Marks what libkorlib.so exports; everything else in the library stays hidden.
#pragma once

#define KORLIB_API __attribute__((visibility("default")))
