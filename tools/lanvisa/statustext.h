#pragma once

#include "visa/visatypes.h"

// The description viStatusDesc gives for a status, or null for an unknown one.
const char *statusText(ViStatus status);
