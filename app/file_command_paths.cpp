/*
 * Answers the file commands' questions about paths: what kind of song a name means, which related
 * path belongs to it, and why a file could not be used. The name helpers work on the text alone,
 * while the reason helpers look at the file again after the failure, so they describe its state at
 * that moment. Reasons are built in layers: FileReadFailureReason covers reading,
 * FileUnusableReason adds missing and empty files, and the message functions pair the result with
 * a message id. An empty reason means that the file itself showed no fault. CReloadSourceCheck
 * remembers one path's answer to spare repeated probes.
 */
#include "app/file_command_paths.h"

#include "app/message_format.h"
#include "app/string_table.h"
#include "core/services/system_reason.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/file_path.h"
#include "sound/aiff_image.h"
#include "sound/wave_file_reader.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    // Without this test the start position below would lie before the beginning of the text.
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - std::ptrdiff_t(tail.size()), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

bool IsExtension(const std::string& letters, const std::string& extension)
{
    // Equal lengths turn the tail comparison into a whole one. Empty is excluded because two empty
    // strings would otherwise match.
    return !extension.empty() && letters.size() == extension.size() && EndsWithNoCase(letters, extension);
}

bool HasExtensionInOneCase(const std::string& path, const std::string& extension)
{
    // The dot is part of what is compared, so the extension must be passed with it. For ".mid",
    // "a.mid" and "a.MID" match but "a.Mid" does not.
    const std::size_t dot = path.rfind('.');
    const std::string given = dot == std::string::npos ? std::string() : path.substr(dot);
    std::string capitals = extension;
    for (char& c : capitals) c = char(std::toupper(static_cast<unsigned char>(c)));
    return given == extension || given == capitals;
}

const SongFileKind* SongFileKindOf(const std::string& path)
{
    // The table is static, so the returned pointer stays valid and the caller must not free it.
    static const SongFileKind kSongFileKinds[] = {
        {".mmf", true, 0},
        {".tnf", true, 0},
        {".mld", true, 0},
        {".zr1", false, msg::kLogOpenFile},
        {".mid", false, msg::kLogImportSmf},
        {".z3n", false, msg::kLogImportZr3Native},
        {".z5n", false, msg::kLogImportZr5Native},
    };
    for (const SongFileKind& kind : kSongFileKinds)
        if (EndsWithNoCase(path, kind.extension)) return &kind;
    return nullptr;
}

bool IsOrvaFileName(const std::string& path)
{
    const SongFileKind* kind = SongFileKindOf(path);
    return kind && kind->toFileList;
}

std::string FileTitleOf(const std::string& path)
{
    const std::string name = platform::FileNameOf(path);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: "song.v2.mid" gives "song.v2".
    return dot == std::string::npos ? name : name.substr(0, dot);
}

int SaveNameFault(const std::string& path)
{
    constexpr std::size_t kMaxFileTitle = 59;
    // The limit counts bytes without folder and extension, so a letter that takes two bytes in
    // UTF-8 counts twice. Length is tested first, so an overlong name without an extension is
    // reported as too long.
    if (FileTitleOf(path).size() > kMaxFileTitle) return msg::kFileNameTooLong;
    if (platform::ExtensionOf(path).empty()) return msg::kFileNoExtension;
    return 0;
}

std::string OtherKindExtension(const std::string& path, const std::string& written)
{
    // Songs, output and hardware images, voice files and sound files.
    static const char* const kKinds[] = {"mid", "zr1", "z3n", "z5n", "z3h", "z5h", "mmf", "tnf", "mld",
                                         "zre", "vzr", "vz3", "vz5", "sz3", "sz5", "wav", "aif"};
    const std::string ext = platform::ExtensionOf(path);
    // The extension being written is no conflict, and neither is one outside the list: when
    // writing "mid", "a.wav" yields its extension, but "a.v2" yields an empty string.
    if (ext.empty() || IsExtension(ext, written)) return std::string();
    for (const char* kind : kKinds)
        if (IsExtension(ext, kind)) return ext;
    return std::string();
}

std::string TailFromLastSeparator(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The separator stays in the result: "/songs/a.mid" gives "/a.mid".
    return slash == std::string::npos ? path : path.substr(slash);
}

std::string TunletPartPath(const std::string& path, int part)
{
    if (path.size() <= 4) return std::string();
    if (part == 1) return path;
    // The last four characters are taken as the dot and a three-letter extension, so "song.zr1"
    // with part 3 becomes "song_3.zr1".
    const std::size_t cut = path.size() - 4;
    return path.substr(0, cut) + "_" + std::to_string(part) + path.substr(cut);
}

std::string ReloadSmfPath(const std::string& path, bool tunletPartsShareSmf)
{
    if (EndsWithNoCase(path, ".mid")) return path;
    const std::size_t n = path.size();
    // With the flag set, "song_3.mmf" (n = 10) has '_' at index 4 and '3' at index 5, so it leads
    // to "song.mid". Without the flag it becomes "song_3.mid". Part 1 has no suffix to remove, as
    // TunletPartPath adds none.
    if (tunletPartsShareSmf && n > 6 && path[n - 6] == '_' && path[n - 5] >= '2' && path[n - 5] <= '4')
        return path.substr(0, n - 6) + ".mid";
    if (n < 3) return path;
    return path.substr(0, n - 3) + "mid";
}

bool WriteWholeFile(const std::string& path, const void* data, std::size_t size)
{
    return platform::WriteFileAtomically(path, static_cast<const uint8_t*>(data), size);
}

bool IsReadableFile(const std::string& path)
{
    // SIZE_MAX lifts the size limit, so no file is refused for its length.
    return platform::CheckFileForRead(path, SIZE_MAX) == platform::FileReadFailure::kNone;
}

namespace {

std::string ReasonText(int id, const std::vector<MsgArg>& args)
{
    std::string text;
    StringTable().Load(id, text);
    return FormatMessageText(text, args);
}

} // namespace

std::string FileReadFailureReason(const std::string& path, std::size_t maxBytes)
{
    int error = 0;
    switch (platform::CheckFileForRead(path, maxBytes, &error)) {
    case platform::FileReadFailure::kNone: return std::string();
    case platform::FileReadFailure::kNotRegular: {
        // The error_code form keeps a failing query from throwing; the file is then reported as
        // not being a regular one.
        std::error_code ec;
        return ReasonText(std::filesystem::is_directory(path, ec) ? msg::kReasonFolder : msg::kReasonNotAFile, {});
    }
    case platform::FileReadFailure::kTooLarge:
        // The limit is shown in whole MiB, rounded down: 67108864 >> 20 is 64. It is capped
        // because the message argument is an int.
        return ReasonText(msg::kReasonTooLarge, {static_cast<int>(std::min<std::size_t>(maxBytes >> 20, INT_MAX))});
    case platform::FileReadFailure::kOpen:
    case platform::FileReadFailure::kRead: break;
    }
    return SystemReason(error);
}

std::string FileUnusableReason(const std::string& path)
{
    int error = 0;
    // This check has to come before FileReadFailureReason, which would word a missing file through
    // SystemReason.
    const platform::FileReadFailure failure = platform::CheckFileForRead(path, platform::kDefaultFileReadLimit, &error);
    // A missing file, the commonest case, is said in the interface language.
    if ((failure == platform::FileReadFailure::kOpen || failure == platform::FileReadFailure::kRead) && error == ENOENT)
        return ReasonText(msg::kReasonNoSuchFile, {});
    if (std::string reason = FileReadFailureReason(path, platform::kDefaultFileReadLimit); !reason.empty()) return reason;
    std::error_code sizeError;
    // On failure file_size returns the largest value and sets the error, so only a true size of 0
    // counts as empty.
    if (std::filesystem::file_size(path, sizeError) == 0 && !sizeError) return ReasonText(msg::kReasonEmpty, {});
    return std::string();
}

std::string LibraryFailureReason(const std::string& path, const platform::LibraryFailure& failure)
{
    using Failure = platform::LibraryFailure;
    std::error_code sizeError;
    // An empty file also fails as "not a library", and saying that it is empty tells the user
    // more. If the file shows no fault by now, the switch below still gives a reason for both
    // kinds.
    if (failure.kind == Failure::kFile ||
        (failure.kind == Failure::kNotLibrary && std::filesystem::file_size(path, sizeError) == 0 && !sizeError))
        if (std::string reason = FileUnusableReason(path); !reason.empty()) return reason;
    switch (failure.kind) {
    case Failure::kNone:
    case Failure::kNoResult: break;
    case Failure::kFile: return SystemReason(EIO);
    case Failure::kNotLibrary: return ReasonText(str::kReasonNotALibrary, {});
    case Failure::kDamaged: return ReasonText(str::kReasonHeadersDamaged, {});
    case Failure::kCutShort: return ReasonText(str::kReasonCutShort, {});
    case Failure::kNeedsLibrary: return ReasonText(str::kReasonNeedsLibrary, {failure.detail});
    case Failure::kNeedsSymbol: return ReasonText(str::kReasonNeedsSymbol, {failure.detail});
    case Failure::kNeedsVersion: return ReasonText(str::kReasonNeedsVersion, {failure.detail, failure.version});
    case Failure::kLoader: return ReasonText(str::kReasonLoaderRefuses, {failure.detail});
    case Failure::kNoEntry: return ReasonText(str::kReasonLacksEntry, {failure.detail});
    }
    return std::string();
}

FileMessage VoiceFileFailureMessage(const std::string& path)
{
    // An empty file counts as unreadable here, whereas FileOpenFailureMessage reports it as
    // malformed, because FileReadFailureReason does not look for emptiness.
    const std::string reason = FileUnusableReason(path);
    if (!reason.empty()) return {msg::kUserVoiceFileUnreadable, {path, reason}};
    return {msg::kUserVoiceFileIllegal, {path}};
}

FileMessage FileOpenFailureMessage(const std::string& path, std::size_t maxBytes, int unreadable, int malformed)
{
    const std::string reason = FileReadFailureReason(path, maxBytes);
    if (!reason.empty()) return {unreadable, {path, reason}};
    return {malformed, {path}};
}

FileMessage SoundFileFailureMessage(const std::string& path)
{
    const FileMessage failure =
        FileOpenFailureMessage(path, CAiffImage::kMaxInputSize, msg::kSoundFileUnreadable, msg::kSoundFileMalformed);
    // An unreadable file already has its reason; only a file that could be read is worth the
    // second load below.
    if (failure.id != msg::kSoundFileMalformed) return failure;
    // A sound file that converts as it is but was refused for its kind: the
    // 8-bit files that an ADPCM-only or a 16-bit-only import refuses.
    CWaveFileReader probe;
    std::uint8_t error = 0;
    if (probe.Load(path, CWaveFileReader::kLoadAuto, error) && (probe.GetFormat() == 2 || probe.GetFormat() == 3))
        return {msg::kSoundEightBit, {}};
    return failure;
}

FileMessage WriteFailureMessage(int failedId, const std::string& path)
{
    // errno is copied first because building the strings may overwrite it. For the same reason the
    // caller must come here directly after the failed write, with no other library call between.
    const int error = errno;
    return {failedId, {path, SystemReason(error)}};
}

CReloadSourceCheck::CReloadSourceCheck() : m_probe(IsReadableFile) {}

void CReloadSourceCheck::SetWatch(Watch watch)
{
    m_watch = std::move(watch);
    m_folder.clear();
    // An answer obtained under the previous watch must not outlive it, so the next Exists probes
    // the file again.
    m_watching = m_known = false;
}

bool CReloadSourceCheck::Exists(const std::string& path)
{
    // One path is remembered at a time, so asking for a different one probes the disk even within
    // the same folder.
    if (m_known && path == m_path) return m_exists;
    m_path = path;
    m_exists = m_probe(path);
    // The answer is kept only while its folder is watched: a folder that
    // cannot be watched (missing, no folder named) is asked again each time.
    const std::string folder = platform::FolderOf(path);
    if (m_watch && !folder.empty()) {
        // A further path in the same folder reuses the watch's earlier answer instead of asking
        // for the folder again.
        if (folder != m_folder) m_watching = m_watch(m_folder = folder);
        m_known = m_watching;
    }
    return m_exists;
}
