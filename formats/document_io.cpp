#include "formats/document_io.h"

#include "formats/cnv_library.h"

#include <cstdint>
#include <new>

namespace {

// The converter writes at most seven bytes of image per byte of file.
constexpr uint64_t kImageBytesPerFileByte = 7;

} // namespace

uint32_t CDocumentIo::ConvertSmfToToolImage(int converterType, std::vector<uint8_t> file, uint32_t& flags,
                                            std::vector<uint8_t>& image)
{
    image.clear();
    if (file.empty()) return CNV_ERR_ILLEGAL_FORMAT;
    const uint64_t capacity = kImageBytesPerFileByte * file.size();
    // The record's counts are 32-bit: a file whose image could not be
    // counted is refused before anything is allocated for it.
    if (capacity > UINT32_MAX) return CNV_ERR_OUTPUT_OVERFLOW;

    try {
        CCnvLibrary library;
        uint32_t result = library.FoldSmf1To0(file);
        if (result == 0) result = library.ConvertBytes(converterType, CCnvLibrary::kFrom, file, capacity, flags, image);
        return result;
    } catch (const std::bad_alloc&) {
        image.clear();
        return CNV_ERR_OUTPUT_OVERFLOW;
    }
}

void InstallDocumentIo()
{
    static CDocumentIo io;
    InstallDocumentIoServices(&io);
}

void RemoveDocumentIo()
{
    InstallDocumentIoServices(nullptr);
}
