#include "formats/cnv_library.h"

#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "platform/file_version.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>

namespace {

// A zeroed block from calloc: a large one comes as fresh pages that cost
// neither time nor memory until the converter writes into them, where a
// zero-filled vector touches every byte of a block sized for the worst case.
struct CFreeBlock {
    void operator()(uint8_t* block) const { std::free(block); }
};
using ZeroedBlock = std::unique_ptr<uint8_t, CFreeBlock>;

ZeroedBlock AllocateZeroed(std::size_t size)
{
    if (size == 0) return nullptr;
    ZeroedBlock block(static_cast<uint8_t*>(std::calloc(size, 1)));
    if (!block) throw std::bad_alloc();
    return block;
}

// Library file names by converter type; types whose name depends on the
// installation (22, 27) are answered in GetLibraryName.
constexpr const char* kLibraryNames[CCnvLibrary::kMaxType + 1] = {
    "CnvZR1SMF.DLL",          // 0
    "CnvZR1Orva.DLL",         // 1
    "CnvZR1.DLL",             // 2
    "CnvZR1MFi.DLL",          // 3
    "CnvZR2SMF.DLL",          // 4
    "CnvZR2Orva.DLL",         // 5
    "CnvZR2MFi.DLL",          // 6
    "CnvZR3SMF.DLL",          // 7
    "CnvZR3Orva_SW.DLL",      // 8
    "CnvZR3HARD.DLL",         // 9
    "CnvZR3MFi.DLL",          // 10
    "CnvZR3MFi_N.DLL",        // 11
    "CnvZR3MFi_F.DLL",        // 12
    "CnvZR3MFi_S.DLL",        // 13
    "",                       // 14
    "",                       // 15
    "",                       // 16
    "CnvZR3MFiTunlet.DLL",    // 17
    "CnvZR3MFiTunlet_N.DLL",  // 18
    "CnvZR3MFiTunlet_SO.DLL", // 19
    "CnvZR3OrvaTunlet_SW.DLL",// 20
    "CnvZR3Orva_SW.DLL",      // 21
    "",                       // 22: the song checker, by chip mode
    "",                       // 23
    "CnvZR5SMF.DLL",          // 24
    "CnvZR5Orva_SW.DLL",      // 25
    "CnvZR5MFi.DLL",          // 26
    "",                       // 27: by contents class
    "CnvZR5MFi_S.DLL",        // 28
    "CnvZR5OrvaTunlet_SW.DLL",// 29
    "CnvZR5MFiTunlet.DLL",    // 30
    "CnvZR5MFiTunlet_N.DLL",  // 31
    "CnvZR5MFiTunlet_SO.DLL", // 32
    "CnvZR5Orva_SW.DLL",      // 33
    "CnvZR5HARD.DLL",         // 34
    "ZRxGVDLL.DLL",           // 35
    "CnvZR5MLD_SS.DLL",       // 36
};

constexpr const char* kSmfFoldLibrary = "SmfFold.DLL";

// Animation modes of the busy dialog while an entry runs.
constexpr int kBusyFrom = 4;
constexpr int kBusyTo = 3;

uint64_t g_loadCount = 0;

CCnvLibrary::Refusal& RefusalRecord()
{
    static CCnvLibrary::Refusal refusal;
    return refusal;
}

// Remembered probe answers by library file name: whether it exports the
// entries of direction kFrom and kTo.
struct ProbeAnswer {
    bool from = false;
    bool to = false;
};

std::map<std::string, ProbeAnswer>& Probes()
{
    static std::map<std::string, ProbeAnswer> probes;
    return probes;
}

std::string ThreeDigits(unsigned a, unsigned b, unsigned c)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u.%u.%u", a, b, c);
    return text;
}

} // namespace

CCnvLibrary::~CCnvLibrary() = default;

std::string CCnvLibrary::GetLibraryName(int type)
{
    if (type < 0 || type > kMaxType) return {};
    if (type == cnvtype::kSongChecker) return App().GetZRMode() == chip::kZr5 ? "ZR5Crestcheck.dll" : "Crestcheck.DLL";
    if (type == 27) {
        const ContentsClass contentsClass = App().GetContentsClass();
        if (contentsClass == contents::kClass1) return "CnvZR5MLD_N.DLL";
        if (contentsClass == contents::kClass7) return "CnvZR5MFiDEV_N.DLL";
        return {};
    }
    return kLibraryNames[type];
}

std::string CCnvLibrary::GetEntryName(int direction)
{
    if (direction == kFrom) return CNV_ENTRY_FROM;
    if (direction == kTo) return CNV_ENTRY_TO;
    return {};
}

bool CCnvLibrary::Load(const std::string& name)
{
    m_hModule.Close();
    m_refusedPresent = false;
    if (name.empty()) return false;
    ++g_loadCount;
    platform::LibraryFailure failure;
    if (m_hModule.Open(name, failure)) return true;
    Refusal& refusal = RefusalRecord();
    refusal.file = platform::LibraryPath(name);
    refusal.failure = failure;
    // A file that is not there is an installation without the library,
    // which the program's paths for absent libraries serve; one that is
    // there and cannot be used is said.
    std::error_code error;
    m_refusedPresent = failure.kind != platform::LibraryFailure::kFile || std::filesystem::exists(refusal.file, error);
    return false;
}

uint32_t CCnvLibrary::RefusedLoadResult() const
{
    return m_refusedPresent ? CNV_ERR_LIBRARY_UNUSABLE : 0;
}

const CCnvLibrary::Refusal& CCnvLibrary::LastRefusal()
{
    return RefusalRecord();
}

uint64_t CCnvLibrary::GetLoadCount()
{
    return g_loadCount;
}

bool CCnvLibrary::ProbeAvailable(int type, int direction)
{
    if (direction != kFrom && direction != kTo) return false;
    const std::string name = GetLibraryName(type);
    if (name.empty()) return false;
    auto& probes = Probes();
    auto found = probes.find(name);
    if (found == probes.end()) {
        CCnvLibrary library;
        ProbeAnswer answer;
        if (library.Load(name)) {
            answer.from = library.m_hModule.Symbol(CNV_ENTRY_FROM) != nullptr;
            answer.to = library.m_hModule.Symbol(CNV_ENTRY_TO) != nullptr;
        }
        found = probes.emplace(name, answer).first;
    }
    return direction == kFrom ? found->second.from : found->second.to;
}

void CCnvLibrary::ForgetProbes()
{
    Probes().clear();
}

uint32_t CCnvLibrary::Convert(CnvParam* param, uint32_t /*paramSize*/, int type, int direction)
{
    const uint32_t result = Run(param, type, direction);
    // A failed conversion may mean the library went or changed: its probe
    // answers are asked again.
    if (result == 0 || result >= CNV_ERR_FAILED) Probes().erase(GetLibraryName(type));
    return result;
}

uint32_t CCnvLibrary::CallWithBuffers(uint8_t* input, std::size_t inputLength, uint64_t capacity, uint32_t& flags,
                                      std::vector<uint8_t>& output, const RecordCall& call)
{
    output.clear();
    if (capacity > UINT32_MAX) return CNV_ERR_OUTPUT_OVERFLOW;
    const ZeroedBlock block = AllocateZeroed(static_cast<std::size_t>(capacity));
    CnvParam param{};
    param.flags = flags;
    param.input = input;
    param.inputLength = static_cast<uint32_t>(inputLength);
    param.output = block.get();
    param.outputSize = static_cast<uint32_t>(capacity);
    uint32_t result = call(param);
    flags = param.flags;
    // A count past the block cannot be bytes that were written into it.
    if (CNV_SUCCEEDED(result) && result > capacity) result = CNV_ERR_OUTPUT_OVERFLOW;
    if (CNV_SUCCEEDED(result) && result > 0) output.assign(block.get(), block.get() + result);
    return result;
}

uint32_t CCnvLibrary::ConvertBytes(int type, int direction, uint8_t* input, std::size_t inputLength, uint64_t capacity,
                                   uint32_t& flags, std::vector<uint8_t>& output)
{
    return CallWithBuffers(input, inputLength, capacity, flags, output,
                           [&](CnvParam& param) { return Convert(&param, CNV_PARAM_SIZE, type, direction); });
}

uint32_t CCnvLibrary::Run(CnvParam* param, int type, int direction)
{
    if (!Load(GetLibraryName(type))) return RefusedLoadResult();
    const std::string entryName = GetEntryName(direction);
    if (entryName.empty()) return 0;
    const auto entry = m_hModule.Function<CnvEntryFn>(entryName.c_str());
    if (!entry) return 0;

    // The library's call needs nothing of the program, so the application
    // may run it beside its busy dialog's animation.
    uint32_t result = 0;
    App().RunBusy(direction == kFrom ? kBusyFrom : kBusyTo, [&] {
        try {
            result = entry(param, CNV_PARAM_SIZE);
        } catch (...) {
            result = 0;
        }
    });
    return result;
}

uint32_t CCnvLibrary::FoldSmf1To0(CnvParam* param, std::vector<uint8_t>& inputBlock)
{
    // Without the folder the import goes on with the file as it is; a
    // folder that is there but cannot be used is said.
    if (!Load(kSmfFoldLibrary)) return RefusedLoadResult();
    const auto fold = m_hModule.Function<SmfFoldFn>(SMF_FOLD_ENTRY);
    if (!fold) return 0;
    if (!param || !param->input || param->inputLength == 0) return CNV_ERR_ILLEGAL_FORMAT;

    const uint32_t capacity = static_cast<uint32_t>(
        std::min<uint64_t>(2ull * param->inputLength, UINT32_MAX));
    ZeroedBlock scratch;
    try {
        scratch = AllocateZeroed(capacity);
    } catch (const std::bad_alloc&) {
        return CNV_ERR_ILLEGAL_FORMAT;
    }

    int32_t result = 0;
    try {
        result = fold(param->input, param->inputLength, scratch.get(), capacity);
    } catch (...) {
        result = 0;
    }

    if (result == SMF_FOLD_NOT_NEEDED) return 0;
    if (result == SMF_FOLD_TOO_SMALL) return CNV_ERR_OUTPUT_OVERFLOW;
    // A count past the scratch buffer cannot be a folded file.
    if (result <= 0 || static_cast<uint32_t>(result) > capacity) return CNV_ERR_ILLEGAL_FORMAT;

    try {
        std::vector<uint8_t> folded(scratch.get(), scratch.get() + result);
        inputBlock.swap(folded);
    } catch (const std::bad_alloc&) {
        return CNV_ERR_ILLEGAL_FORMAT;
    }
    param->input = inputBlock.data();
    param->inputLength = static_cast<uint32_t>(result);
    return 0;
}

uint32_t CCnvLibrary::FoldSmf1To0(std::vector<uint8_t>& file)
{
    CnvParam param{};
    param.input = file.data();
    param.inputLength = static_cast<uint32_t>(file.size());
    return FoldSmf1To0(&param, file);
}

uint32_t CCnvLibrary::GetVersion(int type)
{
    if (!Load(GetLibraryName(type))) return 0;
    const auto version = m_hModule.Function<CnvVersionFn>(CNV_ENTRY_VERSION);
    if (!version) return 0;
    try {
        return version();
    } catch (...) {
        return 0;
    }
}

std::string CCnvLibrary::VersionWordText(uint32_t version)
{
    if ((version & 0xFFFFu) == 0) return {};
    return ThreeDigits((version >> 12) & 0xFu, (version >> 8) & 0xFu, (version >> 4) & 0xFu);
}

int CCnvLibrary::GetVersionText(int type, std::string& text)
{
    text = VersionWordText(GetVersion(type));
    return 1;
}

int CCnvLibrary::GetFileVersionText(const std::string& path, std::string& text)
{
    text.clear();
    std::array<uint16_t, 4> version{};
    if (!platform::ReadFileVersion(path, version)) return 0;
    text = ThreeDigits(version[0], version[1], version[2]);
    return 1;
}

uint32_t CCnvLibrary::GetCnvReport(void* report, uint32_t reportSize, int type)
{
    if (GetLibraryName(type).empty() || !m_hModule.IsOpen()) return CNV_ERR_FAILED;
    const auto entry = m_hModule.Function<CnvReportFn>(CNV_ENTRY_REPORT);
    if (!entry) return CNV_ERR_FAILED;
    // The entry always fills four bytes: a smaller report would overflow.
    if (!report || reportSize < 4) return CNV_ERR_FAILED;
    try {
        return entry(report, 4);
    } catch (...) {
        return CNV_ERR_FAILED;
    }
}

std::vector<CnvVoiceChange> CCnvLibrary::GetVoiceChanges(int type)
{
    std::vector<CnvVoiceChange> changes;
    if (GetLibraryName(type).empty() || !m_hModule.IsOpen()) return changes;
    const auto entry = m_hModule.Function<CnvVoiceChangesFn>(CNV_ENTRY_VOICE_CHANGES);
    if (!entry) return changes;
    try {
        // How many there are, then as many as the library keeps.
        const uint32_t count = std::min(entry(nullptr, 0), CNV_VOICE_CHANGES_KEPT);
        changes.resize(count);
        const uint32_t again = entry(changes.data(), count);
        changes.resize(std::min<std::size_t>(changes.size(), again));
    } catch (...) {
        changes.clear();
    }
    return changes;
}

bool CCnvLibrary::IsAvailable(int type, int direction)
{
    if (!Load(GetLibraryName(type))) return false;
    const std::string entryName = GetEntryName(direction);
    return !entryName.empty() && m_hModule.Symbol(entryName.c_str()) != nullptr;
}
