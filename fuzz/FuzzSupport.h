#pragma once

// What the fuzz targets share: a check that stops the run with the input that broke it.

// A property that must hold for every input; libFuzzer keeps the input that breaks it.
inline void Require(bool ACondition) {
    if (!ACondition)
        __builtin_trap();
}
