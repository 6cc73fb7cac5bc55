// Feeds arbitrary bytes to the file parser and the signature check, walks a
// parsed file into song information, events and voices, and checks that
// writing a parsed file, parsing the result and writing again gives the same
// bytes.
#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_file_chunk.h"
#include "converters/orva_tunlet/orva_signature.h"
#include "fake_song_info.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace orva_cnv;

namespace {

struct OwnedItems {
    CMidiItemList list;
    ~OwnedItems() { list.DeleteAllItems(); }
};

std::vector<uint8_t> ImageOf(const CByteStream& s)
{
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    try {
        CByteStream reader(input.data(), static_cast<int>(input.size()));
        const COrvaSigCheck check = CheckSignature(reader);
        if (check.state < 0 || check.state > CNV_ATSIG_NOT_FOUND) std::abort();
    } catch (int) {
    }

    COrvaFileChunk file;
    uint32_t flags = 0;
    try {
        CByteStream reader(input.data(), static_cast<int>(input.size()));
        file.Parse(reader, &flags);
        orva_test::CFakeSongInfo info;
        file.ReadContentsInfo(info, false);
        file.ReadInfoText(info);
        OwnedItems items;
        file.DecodeSequence(items.list, &flags);
        orva_test::CFakeSetupVoices setup;
        file.ToSetupVoices(setup);
        const auto encoded = COrvaSequenceChunk::Encode(items.list);
        if (encoded->GetSize() == 0) std::abort();
    } catch (int) {
        return 0;
    }

    try {
        CByteStream once;
        file.Write(once);
        once.Rewind();
        COrvaFileChunk again;
        again.Parse(once, nullptr);
        CByteStream twice;
        again.Write(twice);
        if (ImageOf(once) != ImageOf(twice)) std::abort();
    } catch (int) {
        std::abort();
    }
    return 0;
}
