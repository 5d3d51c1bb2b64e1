#pragma once

class SimFamily;

// The family "generic": the common commands plus two test commands,
// "TEST:BLOCK? n" (a definite-length block of n bytes, byte i = i modulo 256)
// and "TEST:HANG?" (never answered).
class GenericFamily
{
public:
    static const SimFamily &family();
};
