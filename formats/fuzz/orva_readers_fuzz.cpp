// Both ORVA readers over an arbitrary image, through the import host, with
// voice banks that allow every octave, the part filter on and off.
#include <cstddef>
#include <cstdint>

#include "core/chunks/byte_stream.h"
#include "core/voices/fm_voice_bank.h"
#include "formats/orva_event_reader.h"
#include "formats/orva_event_reader_ex.h"
#include "formats/orva_import_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The cap of 1 MiB also keeps the size well inside an int, which the casts to int below rely
    // on.
    if (size > 0x100000) return 0;
    static CFmVoiceBank bank0;
    static CFmVoiceBank bank1;
    // The lambda runs once per process, before the first pass, and later inputs reuse the same
    // filled banks.
    static const bool filled = [] {
        for (int p = 0; p < CFmVoiceBank::kVoiceCount; ++p) {
            // The high four bits are all set and the low two cycle through 0 to 3, so voice 6 gets
            // 0xF2.
            bank0.GetEntry(p)[32] = uint8_t(0xF0 | (p & 3));
            bank1.GetEntry(p)[32] = uint8_t(p);  // some allow no octave
        }
        return true;
    }();
    (void)filled;

    unsigned sum = 0;
    try {
        // Pass 0 runs the plain reader, pass 1 the extended one without a filter and pass 2 with
        // "PA". The streams and the host are built anew, so no pass starts from another's position
        // or output. An int thrown in one pass ends the remaining ones too.
        for (int pass = 0; pass < 3; ++pass) {
            CByteStream image(data, static_cast<int>(size));
            CByteStream out;
            COrvaImportHost host(image, bank0, bank1, out);
            int result;
            if (pass == 0) {
                COrvaEventReader reader;
                reader.SetHost(&host, &host);
                result = reader.Parse();
            } else {
                COrvaEventReaderEx reader;
                reader.SetPartMarkFilter(pass == 2 ? "PA" : nullptr);
                reader.SetHost(&host, &host);
                result = reader.Parse();
            }
            sum += static_cast<unsigned>(result) + static_cast<unsigned>(out.GetSize());
        }
    } catch (int) {
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
