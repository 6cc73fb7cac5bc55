#pragma once
// The state of the fake converter libraries that the image builders' tests
// load through the binding under the names of the ORVA, Tunlet and melody
// converters. The test scripts each call's answer and reads what every call
// was given.
#include "formats/cnv_interface.h"

#include <cstdint>

struct FakeImageCnvCall {
    uint32_t flags;        // as the entry found them
    uint32_t inputLength;
    uint32_t outputSize;   // the capacity given
    int outputNull;        // no output block
};

struct FakeImageCnvState {
    // Script.
    uint32_t results[8];   // CnvTo's answer per call; 0: write outputCount bytes
    uint32_t outputCount;  // bytes a successful call writes: 0x10 * call number + 0, 1, 2 ...
    uint32_t flagsOr;      // ORed into the flags of every call
    uint32_t reportResult; // GetZRxCnvReport
    uint8_t report[4];

    // Records.
    int callCount;
    FakeImageCnvCall calls[8];
    int reportCalls;
    uint32_t reportSizeSeen;
};

using FakeImageCnvStateFn = FakeImageCnvState* (*)();
#define FAKE_IMAGE_CNV_STATE_ENTRY "FakeImageCnv_State"
