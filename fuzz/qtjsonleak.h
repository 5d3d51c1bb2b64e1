#pragma once

// For targets whose input reaches QJsonDocument::fromJson. Qt 5.15's JSON
// parser leaks the earlier value of a key that occurs twice in an object when
// that value is an array or an object ({"a":[1],"a":[2]} leaks 80 bytes):
// Qt's own fault, a few bytes per duplicate key of a file read once. The
// leak is suppressed by the function that makes it, which needs the full
// stack of each allocation (slower, so only in these targets).
// Include in one source file of the target.

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}
