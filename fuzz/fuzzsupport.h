#pragma once

// What the fuzz targets that use Qt share: fuzzsupport.cpp, built into each of
// them, starts one application object for the whole run and silences the log
// (the product logs every refusal, and printing would cost more than the
// input's handling).

#include "fuzz/fuzzrequire.h"
