#pragma once
// The state of the fake converter library that the binding's tests load
// through dlopen. The test reaches it through the exported FakeCnv_State of
// the same loaded file, scripts the answers and reads what the entries saw.
#include "formats/cnv_interface.h"

#include <cstddef>
#include <cstdint>

struct FakeCnvCall {
    char entry[24];          // "CnvFrom", "CnvTo", "GetZRxVersion", ...
    uint32_t paramSize;      // second argument of CnvFrom / CnvTo
    CnvParam seen;           // the record as the entry found it
};

struct FakeCnvState {
    // Scripted answers.
    uint32_t result;             // CnvFrom / CnvTo result when no output is scripted
    uint32_t flagsOr;            // ORed into flags by CnvFrom / CnvTo
    uint8_t output[64];          // output of CnvFrom / CnvTo / ConvertSMF1ToSMF0
    uint32_t outputCount;        // 0: return `result` without writing
    int throwFromEntry;          // CnvFrom / CnvTo / GetZRxCnvReport / ConvertSMF1ToSMF0 throw
    uint32_t version;            // GetZRxVersion
    uint8_t report[4];           // GetZRxCnvReport
    uint32_t reportResult;
    int32_t foldResult;          // ConvertSMF1ToSMF0 when no output is scripted

    // Records.
    int callCount;
    FakeCnvCall last;
    uint32_t reportSizeSeen;
    uint32_t foldCapacitySeen;
    uint32_t foldSourceSizeSeen;

    // The record layout as compiled into the library.
    uint32_t layout[6];          // sizeof, then offsetof each field in order
};

using FakeCnvStateFn = FakeCnvState* (*)();
#define FAKE_CNV_STATE_ENTRY "FakeCnv_State"
