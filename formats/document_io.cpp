#include "formats/document_io.h"

#include "formats/cnv_library.h"

#include <cstdint>
#include <new>

namespace {

// The converter writes at most seven bytes of image per byte of file.
constexpr uint64_t kImageBytesPerFileByte = 7;

} // namespace

uint32_t CDocumentIo::ConvertSmfToToolImage(int converterType, const std::vector<uint8_t>& file, uint32_t& flags,
                                            std::vector<uint8_t>& image)
{
    image.clear();
    if (file.empty()) return CNV_ERR_ILLEGAL_FORMAT;
    const uint64_t capacity = kImageBytesPerFileByte * file.size();
    // The record's counts are 32-bit: a file whose image could not be
    // counted is refused before anything is allocated for it.
    if (capacity > UINT32_MAX) return CNV_ERR_OUTPUT_OVERFLOW;

    std::vector<uint8_t> input;
    try {
        input = file;
        image.assign(static_cast<size_t>(capacity), 0);
    } catch (const std::bad_alloc&) {
        image.clear();
        return CNV_ERR_OUTPUT_OVERFLOW;
    }

    CnvParam param{};
    param.flags = flags;
    param.input = input.data();
    param.inputLength = static_cast<uint32_t>(input.size());
    param.output = image.data();
    param.outputSize = static_cast<uint32_t>(capacity);

    CCnvLibrary library;
    uint32_t result = library.FoldSmf1To0(&param, input);
    if (result == 0) result = library.Convert(&param, CNV_PARAM_SIZE, converterType, CCnvLibrary::kFrom);
    flags = param.flags;
    // A count past the buffer cannot be an image that was written into it.
    if (CNV_SUCCEEDED(result) && result > image.size()) result = CNV_ERR_OUTPUT_OVERFLOW;
    if (CNV_SUCCEEDED(result))
        image.resize(result);
    else
        image.clear();
    return result;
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
