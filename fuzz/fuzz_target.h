// The entry points that the fuzz targets define and libFuzzer's main calls:
// declared here so that every target defines the ones libFuzzer looks for.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Defined by the targets that set something up once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
