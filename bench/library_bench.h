#pragma once
// What the benchmarks that load songs and call the converter libraries
// share: the services of a load as the example installation answers them,
// one library call, and the main, which loads the libraries from the
// program folder (the build's bin/ beside bench/ unless SONQUILL_BIN_DIR
// names another) and removes the scratch folder of the inputs at the end.
#include "fake_app_services.h"
#include "fake_gv_services.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "platform/dynamic_library.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// The application's services of a load in a chip mode and contents class,
// with the codec, the image builders and the document's file layer.
struct ScopedLoadServices {
    ScopedFakeServices services;
    ScopedFakeGvServices gv;
    explicit ScopedLoadServices(ChipMode mode, ContentsClass contentsClass)
    {
        services.app.zrMode = mode;
        services.app.contentsClass = contentsClass;
        services.app.installedContentsClass = contentsClass;
        InstallToolSmfCodecFactory(true);
        InstallOutputImageBuilderSet(true);
        InstallDocumentIo();
    }
    ~ScopedLoadServices()
    {
        RemoveDocumentIo();
        InstallOutputImageBuilderSet(false);
        InstallToolSmfCodecFactory(false);
    }
    ScopedLoadServices(const ScopedLoadServices&) = delete;
    ScopedLoadServices& operator=(const ScopedLoadServices&) = delete;
};

// One call of a converter library (CCnvLibrary::kTo or kFrom) with room for
// `factor` times the input; the output keeps what was written.
inline uint32_t ConvertWithLibrary(int type, int direction, const std::vector<uint8_t>& in,
                                   std::vector<uint8_t>& out, uint32_t flags, int factor)
{
    out.assign(static_cast<std::size_t>(factor) * in.size() + 65536, 0);
    std::vector<uint8_t> input = in;
    CnvParam param{};
    param.flags = flags;
    param.input = input.data();
    param.inputLength = static_cast<uint32_t>(input.size());
    param.output = out.data();
    param.outputSize = static_cast<uint32_t>(out.size());
    CCnvLibrary library;
    const uint32_t result = library.Convert(&param, CNV_PARAM_SIZE, type, direction);
    if (CNV_SUCCEEDED(result) && result <= out.size()) out.resize(result);
    return result;
}

inline int RunLibraryBenchmarks(int argc, char** argv, const std::filesystem::path& scratch)
{
    namespace fs = std::filesystem;
    if (!std::getenv("SONQUILL_BIN_DIR")) {
        const fs::path bin = fs::path(platform::ProgramDirectory()).parent_path().parent_path() / "bin";
        setenv("SONQUILL_BIN_DIR", (bin.string() + "/").c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return 0;
}

} // namespace bench
