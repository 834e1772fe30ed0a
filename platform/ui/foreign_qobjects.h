// Marks a function that receives any QObject of the process: Qt WebEngine's objects too,
// whose classes Chromium's code builds without run-time type information. The
// UndefinedBehaviorSanitizer's check of an object's dynamic type cannot read those and would
// take a plain QObject call on them for a fault; the function skips that one check.
#pragma once

#define VEXA_TAKES_FOREIGN_QOBJECTS __attribute__((no_sanitize("vptr")))
