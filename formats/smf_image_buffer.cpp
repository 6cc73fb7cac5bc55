/*
 * Holds one block of song data and passes it to an external converter library that judges it.
 * Alloc sets the capacity and LoadFrom also fills the block and sets the length, so one of them
 * has to run before RunMaxVoiceCheck, which returns 0 for an empty block. The check hands over the
 * whole capacity, not the length, and folds the library's result into 1 or 0 with an optional
 * reason.
 */
#include "formats/smf_image_buffer.h"

#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "formats/cnv_library.h"

#include <new>
#include <vector>

namespace {
constexpr int kSongCheckerType = cnvtype::kSongChecker;

// The profile's "ZR-3_ModeSetting": 0, 1 or 2 on a sound installation.
int ZR3ModeSetting()
{
    return App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
}
} // namespace

uint8_t* CSmfImageBuffer::Alloc(uint32_t size)
{
    // The old block goes before the new one is requested, so a failed allocation leaves an empty
    // buffer with both sizes 0.
    m_data.reset();
    m_size = 0;
    m_length = 0;
    if (size) {
        m_data.reset(new (std::nothrow) uint8_t[size]);
        if (!m_data) throw sq::kErrNoMemory;
    }
    m_size = size;
    return m_data.get();
}

void CSmfImageBuffer::LoadFrom(CByteStream& stream)
{
    const uint32_t size = static_cast<uint32_t>(stream.GetSize());
    Alloc(size);
    m_length = size;
    if (size) stream.Read(m_data.get(), size);
}

int CSmfImageBuffer::RunMaxVoiceCheck(int allVoices, int modeCheck, uint8_t* resultByte1,
                                      uint8_t* resultByte2, int* reason, uint32_t* libraryResult)
{
    if (reason) *reason = kReasonNone;
    if (libraryResult) *libraryResult = 0;
    if (!m_data || m_size == 0) return 0;

    uint32_t flags = 0;
    if (allVoices == 1) flags += 2;
    const ChipMode mode = App().GetZRMode();
    if (mode == chip::kZr3 && modeCheck == 1) flags += 8;
    if (mode == chip::kZr5 && modeCheck == 1) flags += 0x10;

    CCnvLibrary checker;
    if (!checker.IsAvailable(kSongCheckerType, CCnvLibrary::kTo)) {
        if (reason) *reason = kReasonNoChecker;
        return 0;
    }
    std::vector<uint8_t> output;
    uint32_t result = 0;
    try {
        // The output limit is computed in 64 bits, because doubling a size of 2 GiB or more would
        // wrap in 32.
        result = checker.ConvertBytes(kSongCheckerType, CCnvLibrary::kTo, m_data.get(), m_size,
                                      2 * uint64_t(m_size), flags, output);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    if (libraryResult) *libraryResult = result;
    // 0 means the call itself failed (the library went away or the entry
    // threw): nothing was checked, so nothing is accepted.
    if (result == 0) {
        if (reason) *reason = kReasonNoChecker;
        return 0;
    }
    // A result with the top bit set is an error code; the caller gets it through libraryResult,
    // while the two result bytes stay untouched.
    if (result >= 0x80000000u) return 0;

    if (resultByte1) *resultByte1 = static_cast<uint8_t>(flags >> 24);
    if (resultByte2) *resultByte2 = static_cast<uint8_t>(flags >> 16);
    if (flags & 8) {
        const int setting = ZR3ModeSetting();
        return setting >= 0 && setting <= 2 ? 1 : 0;
    }
    return 1;
}
