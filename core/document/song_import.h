#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/services/modes.h"
#include "core/services/notes_left_out.h"

class CByteStream;
class CContentsInfo;
class CMidiEvent;
class CZR1Doc;
struct CSongLoadLosses;
class IToolSmfCodec;

// Loading songs into the document and rebuilding it from a decoded song: the
// Standard MIDI File import of every chip mode (core/document/song_import.cpp,
// the chip-mode-1/2 reader in song_smf_zr12.cpp), the ZR-1 song file
// (song_zr1_file.cpp) and the chip-mode-1/2 reshaping after a load
// (song_zr12_reshape.cpp, song_note_overlaps.cpp), the tool SMF
// images and the native song files (core/document/song_native.cpp), and the rebuild
// from a codec's decoded song with its backup and restore
// (core/document/song_rebuild.cpp). Owned by the song document; no state of its own.
//
// It holds a reference to the whole document rather than to a few of its
// parts: a load and a rebuild replace nearly everything the document keeps
// (events and timing, the voice assign map, the stream-PCM slots, the setup
// data, the basic waveforms, the GV-Script set, the contents information,
// the figures, the voice usage, the note flags, the marker points, the play
// range and the load flags), and they run the document's own operations on
// the way (the voice assignment and usage scan, the channel settings and
// Tunlet parts, the marker points, the GV channel and AL voices, the
// validation, the channel set-up, the length and density figures, the change
// flags). The document lets it reach its members for that; it uses nothing
// of the document but these loads and the rebuild.
class CSongImport {
public:
    static constexpr int kChannels = 16;
    static constexpr int kVamEntries = 512;
    static constexpr int kBasicWaveSlots = 32;
    static constexpr int kMarkerKinds = 10;

    explicit CSongImport(CZR1Doc& doc) : m_doc(doc) {}
    CSongImport(const CSongImport&) = delete;
    CSongImport& operator=(const CSongImport&) = delete;

    // The operations of the same names of CZR1Doc (core/document/zr1_doc.h says what
    // each does).
    int LoadSmf(const std::string& path);
    int LoadSmfImage(std::vector<uint8_t> file);
    int ReadSmfZR1(const std::string& path);
    int ReadSmfZR1Image(const uint8_t* data, size_t size);
    int ConvertFromSMF_ZR3(const std::string& path);
    int ConvertFromSMF_ZR3Image(const std::vector<uint8_t>& file);
    int ReloadFromSmf(const std::string& path);
    int FinishLoadZR12();
    int ResolveNoteOverlapsZR12(bool struckAgainIsNew);
    bool DiffersFromCodec(IToolSmfCodec& codec) const;
    int ReadZR1File(const std::string& path);
    int ReadZR1Image(const uint8_t* data, size_t size);
    int MergeZr1Ties();
    // The work of the last chip-mode-1/2 read of a Standard MIDI File:
    // events read, tracks visited and track heads compared. A read costs
    // about its events times the logarithm of its tracks.
    uint64_t GetLastSmfReadWork() const { return m_smfReadWork; }
    int ReadNativeFile(const std::string& path);
    int ReadNativeImage(const uint8_t* data, size_t size);
    // After a native read: the program changes whose voice the read changed
    // (a drum set above 9, the melody bank's LSB 10), each with its channel,
    // time, the song's bank and program and what plays, in one box.
    void SayVoiceChangesRead(const IToolSmfCodec& codec);
    // What ReadNativeImage answers for a song it refuses after saying why
    // (a division in SMPTE frames; in chip modes 1 and 2, a tick length of
    // 0 in a song of division 0, a tempo of 0 in one with a division).
    static constexpr int kNativeRefused = -1;
    int init(IToolSmfCodec& codec, int fresh, int libraryVoices);
    int makeZR3NativeFormat(CByteStream& output, int muteNotes, int showBusy, int checkPcmVoices);
    int MakeNativeImageForDevice(CByteStream& part1, CByteStream& part2, CByteStream& part3, CByteStream& part4,
                                 int muteNotes);

private:
    // The song as it stood before a rebuild in place, put back when the
    // rebuild fails.
    struct CSongBackup;
    std::unique_ptr<CSongBackup> BackupSong();
    void RestoreSong(CSongBackup& backup);
    int RebuildSong(IToolSmfCodec& codec, int fresh, int libraryVoices);
    // The rebuild's steps (core/document/song_rebuild.cpp), sharing one pass.
    struct CRebuildPass;
    void ResetDeviceForDecodedClass(CRebuildPass& p);
    void ClearSongInPlace(CRebuildPass& p);
    void ResetTimingAndMarkers(CRebuildPass& p);
    void TakeChannelEvents(CRebuildPass& p);
    void TakeStreamPcmEvents(CRebuildPass& p);
    void TakeSetupData(CRebuildPass& p);
    void TakeGvScriptSet(CRebuildPass& p);
    int AssignVoicesFromEvents(CRebuildPass& p);
    void TakeDecodedVoicesAndWaves(CRebuildPass& p);
    int CompactVoiceMap();
    void BringDeviceUpToDate(CRebuildPass& p);
    void ReserveStreamPcm(CRebuildPass& p);
    int CheckVoicesAndVolume(CRebuildPass& p);
    void KeepUsedBasicWaves();
    void TakeContentsInfo(CRebuildPass& p);
    int TakeTimingFigures(CRebuildPass& p);
    // The reload's import steps with the rebuild in place.
    int ImportSmfThroughConverter(std::vector<uint8_t> file, int reload);
    std::unique_ptr<IToolSmfCodec> DecodeImportImage(std::vector<uint8_t>& image, int reload);
    // Names per channel the notes a decode did not read (keys the song
    // cannot hold).
    void NameNotesNotRead(const IToolSmfCodec& codec);
    void AdjustImportedContentsInfo(CContentsInfo& info, uint32_t flags, bool gvOn, ContentsClass contentsClass);
    void CheckImportedSong(ChipMode mode, ContentsClass contentsClass, int modeSetting, int reload);
    void TakeLibraryBasicWaves();
    void LightFirstPlayingChannel();
    // ResolveNoteOverlapsZR12, gathering the notes of the song it merges,
    // of which no piece stays, and that have no length, and the pieces of
    // the notes it cuts (none when `losses` is null). Its second step is
    // SequenceChannelNotes (core/document/song_note_overlaps.h).
    int ResolveNoteOverlaps(bool struckAgainIsNew, CSongLoadLosses* losses);

    // The steps of the chip-mode-1/2 reader (core/document/song_smf_zr12.cpp).
    struct CSmfZr1Read;
    CMidiEvent* AddSmfEvent(uint64_t tick, const uint8_t* bytes, size_t length);
    void ReadSmfTrackEventsAt(CSmfZr1Read& r, size_t track, uint64_t now);
    void ReadSmfChannelMessage(CSmfZr1Read& r, size_t track, uint8_t status, uint64_t now);
    void ReadSmfMetaEvent(CSmfZr1Read& r, size_t track, uint64_t now);
    void TakeSmfLyricHeader(const std::string& text);
    void ReportLostTempoChanges(const CSmfZr1Read& r);
    // A native song read in chip mode 1 or 2: the tempo it starts with
    // becomes the song's, and its later changes are kept to be named, as a
    // Standard MIDI File's are. A song of division 0 counts its ticks in its
    // tick length: it gets the division and tempo that time a tick so.
    void TakeNativeTempoZR12();
    bool TakeSmfRehearsalCue(const std::string& text, int tick, int fmm);

    CZR1Doc& m_doc;
    uint64_t m_smfReadWork = 0;
};
