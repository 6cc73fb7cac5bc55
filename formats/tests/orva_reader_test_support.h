#pragma once
// Runs the ORVA readers over handmade images (orva_test_image.h) and takes
// the song image apart.
#include <cstdint>
#include <vector>

#include "core/chunks/byte_stream.h"
#include "core/voices/fm_voice_bank.h"
#include "formats/orva_import_host.h"
#include "formats/tests/orva_test_image.h"

namespace orva_test {

// A sink that takes `limit` bytes and refuses everything after them.
class LimitedSink : public COrvaImageSink {
public:
    explicit LimitedSink(size_t limit) : m_limit(limit) {}
    bool Write(const void* bytes, uint32_t n) override
    {
        if (image.size() + n > m_limit) return false;
        const auto* p = static_cast<const uint8_t*>(bytes);
        image.insert(image.end(), p, p + n);
        return true;
    }
    Bytes image;

private:
    size_t m_limit;
};

struct ReaderRun {
    int code = 0;
    Bytes image;  // what reached the output (or the given sink)
};

// Runs a reader with the import host as host (and sink unless one is given).
template <class Reader>
ReaderRun RunReader(const Bytes& file, CFmVoiceBank& bank0, CFmVoiceBank& bank1, LimitedSink* sink = nullptr,
                    const char* partFilter = nullptr)
{
    CByteStream orva(file.data(), int(file.size()));
    CByteStream out;
    COrvaImportHost host(orva, bank0, bank1, out);
    Reader reader;
    if constexpr (requires { reader.SetPartMarkFilter(partFilter); }) reader.SetPartMarkFilter(partFilter);
    reader.SetHost(&host, sink ? static_cast<COrvaImageSink*>(sink) : &host);
    ReaderRun run;
    run.code = reader.Parse();
    run.image = sink ? sink->image : Bytes(out.GetData(), out.GetData() + out.GetSize());
    return run;
}

// The event words after the 84-byte head.
inline Bytes Words(const Bytes& image)
{
    return image.size() > 84 ? Bytes(image.begin() + 84, image.end()) : Bytes();
}

// Sum of the words' durations in chip steps.
inline int TotalSteps(const Bytes& image)
{
    static const int kSteps[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
    const Bytes w = Words(image);
    int sum = 0;
    for (size_t i = 0; i + 1 < w.size(); i += 2) sum += kSteps[(w[i + 1] >> 3) & 0x0F];
    return sum;
}

// The first bytes of the note words (rest words left out).
inline Bytes NoteBytes(const Bytes& image)
{
    const Bytes w = Words(image);
    Bytes notes;
    for (size_t i = 0; i + 1 < w.size(); i += 2)
        if ((w[i] & 0xC0) != 0) notes.push_back(w[i]);
    return notes;
}

} // namespace orva_test
