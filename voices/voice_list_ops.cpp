/*
 * Carries out the Voice Lists' commands on the voice library: pasting and storing voices, moving
 * banks and GV voices to and from files, and running the outside GV editor. Voices are addressed
 * by bank, program and note, where note 255 means a voice found by its program alone. Imports read
 * the file into objects of their own and then put voices into the library; exports build the whole
 * file in memory before the disk is touched. File failures are told to the user here, and false
 * goes back to the caller. The host, where one is given, refreshes the views and lends its MIDI
 * engine.
 */
#include "voices/voice_list_ops.h"

#include "app/kwt_app.h"
#include "app/editor_host.h"
#include "app/file_command_paths.h"
#include "app/string_table.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_voice_files.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_library.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "playback/midi_out_ctrl.h"
#include "playback/zr_sound_player.h"
#include "strings/string_ids.h"
#include "voices/voice_list_dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <memory>

namespace vlist {

namespace {

constexpr unsigned kNormalMsb = 124;
constexpr unsigned kDrumMsb = 125;
// Lies outside the wave numbers 0 to 127. It is both the answer of FindFreeWaveNo when none is
// left and, in an import's map, the mark of a wave not renumbered yet.
constexpr unsigned kNoWave = 255;
constexpr int kBasicWaveOfFile[3] = {15, 23, 31};

// Pastes and imports make this test before they give a voice's wave another number.
bool IsRamPcm(const CVoiceItem& v) { return v.GetKind() == 1 && v.GetRomWave() == 0; }

std::string Lower(std::string s)
{
    // The unsigned char matters: tolower is undefined for the negative values that plain chars
    // above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& path, const char* ending)
{
    // Only the path is lowered, so the ending has to be given in lower case.
    const std::string lower = Lower(path);
    const std::size_t n = std::strlen(ending);
    return lower.size() >= n && lower.compare(lower.size() - n, n, ending) == 0;
}

// The file name after the last separator, and its title and extension.
std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LoadText(int id)
{
    std::string text;
    StringTable().Load(id, text);
    return text;
}

void UpdateVoiceViews(IEditorHost* host)
{
    if (host) host->UpdateVoiceViews();
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out)
{
    return platform::ReadFileBytes(path, out);
}

} // namespace

// ---------------------------------------------------------------------------
// Pastes and the voice editor sheet

bool PasteVoice(CKwtApp& app, const CVoiceItem& clip, int kind, unsigned msb, unsigned lsb, unsigned program,
                unsigned note)
{
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    CVoiceItem copy;
    // The clip stays as it is, since the wave numbers below may change; they change in this copy.
    copy.Assign(clip);
    if (kind == 2 && IsRamPcm(copy)) {
        // The wave belongs to the song: it takes a number the library does
        // not use yet.
        const unsigned free = lib.GetVoiceSet().FindFreeWaveNo();
        // Refused before anything is stored, so the library is unchanged.
        if (free == kNoWave) {
            app.AppMessageBox(msg::kWaveNumbersExceeded);
            return false;
        }
        copy.SetWaveId(free);
        copy.SetWaveNo(free);
    }
    if (note == 255)
        lib.SetVoice(msb, lsb, program, copy);
    else
        lib.SetVoiceKey(msb, lsb, program, note, copy);
    if (kind == 2) {
        lib.MergeSameWaves(&copy);
        // The song's basic waveforms the operators select come along, unless
        // the library already holds the same bytes.
        if (CZR1Doc* doc = app.GetDocument(); doc && copy.GetKind() == 0) {
            // Operators count from 1. A slot for which the song has no waveform is passed over,
            // and where the compared bytes differ the song's block replaces the library's without
            // a question.
            for (int op = 1; op <= copy.GetOperatorCount(); ++op) {
                const int slot = int(copy.GetWaveSelect(op));
                const CNamedBlock* song = doc->GetBasicWave(slot);
                if (!song) continue;
                if (const CNamedBlock* held = lib.GetBasicWave(slot)) {
                    const std::size_t n = std::min(held->GetDataSize(), song->GetDataSize());
                    if (n == 0 || std::memcmp(held->GetData(), song->GetData(), n) == 0) continue;
                }
                lib.SetBasicWave(slot, *song);
            }
        }
    }
    // No view is refreshed here, unlike in StoreEditedVoice; that is left to the caller.
    lib.SetModified(1);
    return true;
}

namespace {

// Gives the set's own item, which callers change in place, or null when the key holds no voice.
CVoiceItem* FindStored(CVoiceSet& set, unsigned msb, unsigned lsb, unsigned program, unsigned note)
{
    return note == 255 ? set.FindVoice(msb, lsb, program) : set.FindVoiceKey(msb, lsb, program, note);
}

} // namespace

bool StoreEditedVoice(CKwtApp& app, const CVoiceItem& edited, unsigned note, IEditorHost* host)
{
    if (!edited.IsUserVoice()) return false;
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    CVoiceSet& set = lib.GetVoiceSet();
    // The place comes from the edited voice's own numbers; only the note is given by the caller.
    const unsigned msb = edited.GetBankMSB(), lsb = edited.GetBankLSB(), program = edited.GetProgram();
    CVoiceItem* stored = FindStored(set, msb, lsb, program, note);
    if (!stored) {
        // An empty place first gets a blank voice, so that there is an item to assign to. The
        // second look-up is needed because the edit must go into the set's item, not into the
        // local one.
        CVoiceItem fresh;
        if (note == 255)
            set.SetVoice(msb, lsb, program, fresh);
        else
            set.SetVoiceKey(msb, lsb, program, note, fresh);
        stored = FindStored(set, msb, lsb, program, note);
        if (!stored) return false;
    }
    // Compared before the Assign below, after which the two would no longer differ. Storing an
    // unchanged voice thus leaves the library unmodified, and a library already modified skips the
    // comparison.
    if (!lib.IsModified() && (!stored->IsSameContents(edited) || !stored->IsSameHeader(edited))) lib.SetModified(1);
    stored->Assign(edited);
    // Sent even when the edit changed nothing; without a host or an engine the voice is only
    // stored.
    if (TMidiOutCtrl* engine = host ? host->HostEngine() : nullptr) engine->SendVoice(edited, 0);
    lib.MergeSameWaves(&edited);
    UpdateVoiceViews(host);
    return true;
}

void DropMissingWavesAt(CKwtApp& app, unsigned msb, unsigned lsb, unsigned program, unsigned note)
{
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    // A place without a voice is left alone.
    if (CVoiceItem* stored = FindStored(lib.GetVoiceSet(), msb, lsb, program, note)) lib.DropMissingBasicWaves(stored);
}

// ---------------------------------------------------------------------------
// Bank voice files

int BankReadMode(ContentsClass contentsClass, int makerId)
{
    // The maker counts only for these two classes: class 1 gives 4 with maker 5 but 0 with
    // another, while class 4 gives 2 with any maker.
    if ((contentsClass == contents::kClass1 || contentsClass == contents::kClass7) && makerId == 5) return 4;
    if (contentsClass == contents::kClass4 || contentsClass == contents::kClass6) return 2;
    return 0;
}

namespace {

// Step 9 of an import: the file's basic waveforms 15, 23 and 31.
void OfferBasicWaves(CKwtApp& app, CVoiceSet& file, IEditorHost* host)
{
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    // The question below comes up when each side has at least one of the three, even in different
    // slots: a library with only 15 and a file with only 31 still ask.
    bool libraryHas = false, fileHas = false;
    for (int slot : kBasicWaveOfFile) {
        libraryHas = libraryHas || lib.GetBasicWave(slot) != nullptr;
        fileHas = fileHas || file.GetBasicWave(slot) != nullptr;
    }
    if (libraryHas && fileHas && app.AppMessageBox(msg::kBasicWavesExist) != kIdYes) {
        UpdateVoiceViews(host);
        return;
    }
    // One mark per slot in the order 15, 23, 31, which is the order of the message's arguments. A
    // slot the file lacks keeps the library's waveform and is reported as not overwritten.
    std::string marks[3];
    bool copied = false;
    for (int i = 0; i < 3; ++i) {
        const CNamedBlock* block = file.GetBasicWave(kBasicWaveOfFile[i]);
        marks[i] = LoadText(block ? str::kVListOverwritten : str::kVListNotOverwritten);
        if (!block) continue;
        lib.SetBasicWave(kBasicWaveOfFile[i], *block);
        copied = true;
    }
    if (copied) {
        // Like the voices, copied waveforms are a change of the library.
        lib.SetModified(1);
        app.AppMessageBox(msg::kBasicWavesOverwritten, {marks[0], marks[1], marks[2]});
    }
    UpdateVoiceViews(host);
}

int ReadBankFile(CKwtApp& app, CVoiceSet& file, const std::string& path)
{
    // In ZR-3 mode the extension is not looked at. Otherwise it picks the reader, and mode 2
    // becomes 3 for a .vz3 file. An unknown extension gives 0, which the caller treats as a
    // failure, as it does anything but 1.
    int mode = BankReadMode(app.GetContentsClass(), app.GetMakerID());
    if (app.GetZRMode() == chip::kZr3) return file.ReadVz3(path, mode);
    if (EndsWith(path, ".vz3")) return file.ReadVz3(path, mode == 2 ? 3 : mode);
    if (EndsWith(path, ".vz5")) return file.ReadVz5(path, mode);
    return 0;
}

} // namespace

bool ImportBankFile(CKwtApp& app, const BankSelection& sel, int tab, const std::string& path, IEditorHost* host)
{
    // The voice pointers collected below point into this set, so they must not outlive the call.
    CVoiceSet file;
    if (ReadBankFile(app, file, path) != 1) {
        // Named, with why when the file itself cannot be read.
        const FileMessage failure = VoiceFileFailureMessage(path);
        app.AppMessageBox(failure.id, failure.args);
        return false;
    }
    // The file's first voice of the tab's kind names the bank taken. Each
    // look-up over the file is one walk of it for a whole bank (or drum
    // program), so the import costs a few walks of the file and of the
    // library however many voices they hold.
    auto firstOf = [](const std::array<CVoiceItem*, 128>& found) -> const CVoiceItem* {
        for (const CVoiceItem* v : found)
            if (v) return v;
        return nullptr;
    };
    const CVoiceItem* first = nullptr;
    if (tab == kTabNormal) {
        // The search stays under the selected MSB and stops at the lowest LSB with a voice: a file
        // with voices in LSB 2 and 5 gives bank 2. For drums the programs are searched the same
        // way within the selected bank.
        for (unsigned lsb = 0; lsb <= 9 && !first; ++lsb) first = firstOf(file.FindPrograms(sel.msb, lsb));
    } else {
        for (unsigned program = 0; program <= 9 && !first; ++program)
            first = firstOf(file.FindNotes(sel.msb, sel.lsb, program));
    }
    const unsigned fileMsb = first ? first->GetBankMSB() : 0;
    // A Normal tab takes only MSB 124 and a Drum tab only 125; finding no voice at all also counts
    // as not fitting.
    const bool fits = first && fileMsb == (tab == kTabNormal ? kNormalMsb : kDrumMsb);
    if (!fits) {
        app.AppMessageBox(msg::kImportBankDiffers);
        // The file's basic waveforms do not depend on the bank, so they are still offered, but the
        // import counts as failed whatever becomes of them.
        OfferBasicWaves(app, file, host);
        return false;
    }
    // These numbers say where to read in the file; the selection says where to write. A Normal
    // voice at LSB 2, program 7 goes to program 7 of the selected LSB, and a drum voice keeps its
    // note but takes the selected program.
    const unsigned fileLsb = first->GetBankLSB(), fileProgram = first->GetProgram();

    CVoiceLibrary& lib = app.GetVoiceLibrary();
    CVoiceSet& set = lib.GetVoiceSet();
    // The fills the file's bank fills, as (library voice, file voice).
    struct Slot {
        unsigned program, note;
        CVoiceItem* source;
    };
    std::vector<Slot> fills;
    if (tab == kTabNormal) {
        const std::array<CVoiceItem*, 128> found = file.FindPrograms(kNormalMsb, fileLsb);
        for (unsigned program = 0; program <= 127; ++program)
            if (CVoiceItem* v = found[program]) fills.push_back({program, 255, v});
    } else {
        const std::array<CVoiceItem*, 128> found = file.FindNotes(kDrumMsb, fileLsb, fileProgram);
        for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note)
            if (CVoiceItem* v = found[note]) fills.push_back({sel.program, note, v});
    }

    // The library's voices of the selected bank, by program (Normal) or
    // note (Drum): the voices the fills replace, and the ones they become.
    auto libraryVoices = [&] {
        return tab == kTabNormal ? set.FindPrograms(sel.msb, sel.lsb) : set.FindNotes(sel.msb, sel.lsb, sel.program);
    };
    // Must match how libraryVoices fills its array, by program for Normal and by note for Drum.
    auto indexOf = [&](const Slot& s) { return tab == kTabNormal ? s.program : s.note; };

    // The waves of the voices about to be replaced are released first, so
    // their numbers count as free; voices the file leaves alone keep theirs.
    const std::array<CVoiceItem*, 128> olds = libraryVoices();
    // All places are released before the first voice is stored, so a number freed by the last one
    // can already serve the first.
    for (const Slot& s : fills) {
        CVoiceItem* old = olds[indexOf(s)];
        if (!old || !old->GetWaveRecord()) continue;
        old->SetWaveRecord(nullptr, 0);
        old->SetWaveId(0);
        lib.MergeSameWaves(old);
    }

    // map gives the new number of a file wave that had to move, and used tells which numbers are
    // taken. used is filled after the release above, so the numbers freed there count as free.
    uint8_t map[128];
    bool used[128];
    std::fill(std::begin(map), std::end(map), uint8_t(kNoWave));
    for (unsigned n = 0; n < 128; ++n) used[n] = set.IsWaveNoUsed(n);

    std::array<CVoiceItem*, 128> current = libraryVoices();
    bool failed = false;
    for (const Slot& s : fills) {
        CVoiceItem voice;
        voice.Assign(*s.source);
        if (IsRamPcm(voice) && voice.GetWaveRecord()) {
            // The mask keeps the number within the 128 entries of both arrays.
            const unsigned old = voice.GetWaveNo() & 0x7F;
            // A number that is free in the library is kept and deliberately not marked as used:
            // further file voices with the same wave then keep it too and go on sharing it.
            if (used[old]) {
                unsigned number = map[old];
                // Say the library uses 5 and two file voices share wave 5. The first gets a free
                // number, perhaps 9, and map[5] becomes 9; the second finds 9 there and takes it
                // without asking for another.
                if (number == kNoWave) number = set.FindFreeWaveNo();
                if (number == kNoWave) {
                    // The message comes once however many voices fail. Only the voice without a
                    // number is skipped; later ones that need no new number are still stored.
                    if (!failed) app.AppMessageBox(msg::kWaveNumbersExceeded);
                    failed = true;
                    continue;
                }
                map[old] = uint8_t(number);
                // Marked so that a later file voice whose own number is 9 is moved as well, rather
                // than landing on the wave just placed there.
                used[number] = true;
                voice.SetWaveId(number);
                voice.SetWaveNo(number);
            }
        }
        // The library's set stores it as its SetVoice and SetVoiceKey do,
        // over the voice the key finds there now.
        CVoiceItem*& stored = current[indexOf(s)];
        // A null note stores a program voice, a note pointer a drum key. The returned item is the
        // set's own, which MergeSameWaves needs, not the local voice.
        stored = set.PutVoice(stored, voice, sel.msb, sel.lsb, s.program, tab == kTabNormal ? nullptr : &s.note);
        lib.MergeSameWaves(stored);
        lib.SetModified(1);
    }
    UpdateVoiceViews(host);
    // Logged only when every voice found its place. The basic waveforms are offered after the
    // voices in either case and do not change the answer.
    if (!failed) app.AppLogMessage(msg::kLogImportBankVoice, path);
    OfferBasicWaves(app, file, host);
    return !failed;
}

int CheckExportName(const std::string& path)
{
    // Folders are cut off first, so a dot in a folder's name is not taken for an extension.
    const std::string name = FileNameOf(path);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return msg::kFileNoExtension;
    // The dot's index is the title's length in bytes: 59 passes, 60 is refused. With several dots
    // the last one counts.
    if (dot >= 60) return msg::kFileNameTooLong;
    return 0;
}

bool ExportBankFile(CKwtApp& app, const BankSelection& sel, int tab, const std::string& path)
{
    CVoiceLibrary& lib = app.GetVoiceLibrary();
    CVoiceSet out;
    // All slots go into the file, although an import offers only the three of kBasicWaveOfFile.
    for (int slot = 0; slot < CVoiceSet::kBasicWaveSlots; ++slot) out.SetBasicWave(slot, lib.GetBasicWave(slot));
    if (tab == kTabNormal) {
        for (unsigned program = 0; program <= 127; ++program) {
            const CVoiceItem* v = lib.GetVoice(sel.msb, sel.lsb, program, 255);
            if (!v) continue;
            // Filed under the numbers the voice itself carries, and looked up by the same numbers,
            // so that the merge works on the copy in out and not on the library's voice.
            out.SetVoice(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), *v);
            out.MergeSameWaves(out.FindVoice(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram()));
        }
    } else {
        for (unsigned note = kFirstDrumNote; note <= kLastDrumNote; ++note) {
            const CVoiceItem* v = lib.GetVoice(sel.msb, sel.lsb, sel.program, note);
            if (!v) continue;
            out.SetVoiceKey(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), note, *v);
            out.MergeSameWaves(out.FindVoiceKey(v->GetBankMSB(), v->GetBankLSB(), v->GetProgram(), note));
        }
    }
    // The name is checked before anything is written, and its answer is already the id of the
    // message to show.
    if (const int refusal = CheckExportName(path)) {
        app.AppMessageBox(refusal);
        return false;
    }
    CByteStream stream;
    // The writers fill a stream in memory, so an exception from them ends in a message while a
    // file already at the path stays as it was.
    try {
        if (app.GetZRMode() == chip::kZr3) {
            out.WriteVz3(stream, 1, nullptr);
        } else if (EndsWith(path, ".vz3")) {
            // Only a .vz3 written outside ZR-3 mode collects a report of adjustments; any other
            // extension is written as .vz5.
            uint32_t report = 0;
            out.WriteVz3(stream, 1, &report);
            ReportVoiceImportAdjustments(report);
        } else {
            out.WriteVz5(stream, 1, 0);
        }
    } catch (...) {
        app.AppMessageBox(msg::kSaveVoiceIllegalBank);
        return false;
    }
    // The file is replaced whole or not at all; a failure names the file and
    // the system's reason (the voices themselves were fine).
    if (!WriteWholeFileOrSay(app, msg::kSaveVoiceFileFailed, path, stream.GetData(), std::size_t(stream.GetSize())))
        return false;
    app.AppLogMessage(msg::kLogExportBankVoice, path);
    return true;
}

// ---------------------------------------------------------------------------
// GV user voice files

bool ImportGvFile(CKwtApp& app, int bank, const std::string& path, IEditorHost* host)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        const FileMessage failure = VoiceFileFailureMessage(path);
        app.AppMessageBox(failure.id, failure.args);
        return false;
    }
    // An empty file could be read but holds no voices, so it gets the message for illegal files,
    // not the one for read failures.
    bool ok = !bytes.empty();
    if (ok) {
        try {
            CGvMapSet mapSet;
            CGvVoiceRecordList list;
            // The order protects the bank: SetList runs only after the file has been parsed and
            // its voices taken out, so a bad file does not reach the library.
            ok = mapSet.Read(bytes.data(), bytes.size()) == 1 && mapSet.GetVoices(list, 2) == 1 &&
                 app.GetVoiceLibrary().GetVoiceSet().GetGvVoices().SetList(std::size_t(bank), list) == 1;
        } catch (...) {
            ok = false;
        }
    }
    if (!ok) {
        app.AppMessageBox(msg::kUserVoiceFileIllegal, {path});
        return false;
    }
    app.AppLogMessage(msg::kLogImportGvUserVoice, path);
    UpdateVoiceViews(host);
    return true;
}

bool ExportGvFile(CKwtApp& app, int bank, const std::string& path)
{
    bool ok = false;
    CChunkBuffer buffer;
    try {
        CGvVoiceRecordList list;
        CGvMapSet mapSet;
        // Each step runs only if the one before answered 1. The result stays in the buffer until
        // the write below, so a bank that cannot be converted creates no file.
        ok = app.GetVoiceLibrary().GetVoiceSet().GetGvVoices().GetList(std::size_t(bank), list) == 1 &&
             mapSet.SetVoices(list) == 1 && mapSet.Write(buffer) == 1;
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        app.AppMessageBox(msg::kSaveVoiceIllegalBank);
        return false;
    }
    if (!WriteWholeFileOrSay(app, msg::kSaveVoiceFileFailed, path, buffer.GetData(), buffer.GetSize())) return false;
    app.AppLogMessage(msg::kLogExportGvUserVoice, path);
    return true;
}

// ---------------------------------------------------------------------------
// The outside GV voice editor

namespace {
void PutDword(GvEditBlock& b, int at, uint32_t v)
{
    // Lowest byte first, whatever the machine's own order: 0x39 at 108 puts 57 into byte 108 and 0
    // into 109 to 111.
    for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = uint8_t(v >> (8 * i));
}
} // namespace

GvEditBlock BuildGvEditBlock(uint8_t voiceNumber, const GvEditSettings& s)
{
    // Starts as all zeros, so bytes not set below stay 0.
    GvEditBlock b{};
    b[46] = voiceNumber;
    b[64] = 0;
    b[66] = uint8_t(GetGvVoiceDefaultWord() & 0xFF);
    b[67] = uint8_t(GetGvVoiceDefaultWord() >> 8);
    // 68/72 and 100/104 would carry addresses of this program's memory, which
    // a 32-bit field cannot hold: they stay 0.
    PutDword(b, 76, s.deviceKind);
    PutDword(b, 80, s.firmwareState);
    const uint8_t play[8] = {1, 1, 0, 0, 1, 2, 0, 100};
    // The eight bytes fill 84 to 91 and end right before the language at 92.
    std::copy(std::begin(play), std::end(play), b.begin() + 84);
    PutDword(b, 92, s.language);
    PutDword(b, 108, 0x39);
    PutDword(b, 112, s.originPch);
    // This byte goes both ways: EditGvVoice reads the volume back from it when the editor answers
    // 1.
    b[116] = uint8_t(s.gvMasterVolume & 0xFF);
    b[117] = 5;
    return b;
}

uint32_t GvEditLanguage(bool gvsgOn, int uiLanguage)
{
    // With GVSG on, the interface language no longer matters; otherwise 3 becomes 1, 4 becomes 2
    // and the rest 0.
    if (gvsgOn) return 0;
    switch (uiLanguage) {
    case 3: return 1;
    case 4: return 2;
    default: return 0;
    }
}

bool EditGvVoice(CKwtApp& app, int bank, int number, IEditorHost* host)
{
    TMidiOutCtrl* engine = host ? host->HostEngine() : nullptr;
    // Checked before anything is shut down. Past this line host cannot be null, since the engine
    // came from it.
    if (!engine || !host->IsStopped()) return false;
    CGvVoiceList& gv = app.GetVoiceLibrary().GetVoiceSet().GetGvVoices();
    CGvVoiceRecord record;
    // The range is checked before the cast to a byte, which would turn 256 into voice 0.
    if (bank < 0 || number < 0 || number > 127 || !gv.FindByNumber(std::size_t(bank), uint8_t(number), record))
        return false;

    TMidiOutCtrl& midi = *engine;
    CZrSoundPlayer& player = midi.GetSoundPlayer();
    // Remembered for OpenConnection at the end. After the Shutdown below there is no return before
    // that call, and a new early exit would have to reopen the connection too.
    const int connection = midi.GetConnectionType();
    GvEditSettings settings;
    settings.deviceKind = uint32_t(player.GetDeviceKind());
    settings.firmwareState = uint32_t(player.GetFirmwareState());
    player.Shutdown(1);
    CZR1Doc* doc = app.GetDocument();
    if (doc) doc->SetModified(2);

    settings.language = GvEditLanguage(app.IsGVSGOn(), GetUILanguage());
    settings.originPch = app.GetOriginPch();
    settings.gvMasterVolume = app.GetGvMasterVolume();

    // The voice as a GV voice entry image, program 0.
    std::vector<uint8_t> image;
    {
        // The program is changed in a copy; the record read from the library keeps its own.
        CGvVoiceRecord one = record;
        one.SetProgram(0);
        CGvVoiceEntry entry;
        CChunkBuffer buffer;
        // If a step fails the image stays empty. The editor is still called, but then nothing can
        // be stored unless it fills the image.
        if (entry.SetVoice(CGvVoiceRecordList{one}) == 1 && entry.Write(buffer, 3) == 1 && buffer.GetSize())
            image.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
    GvEditBlock block = BuildGvEditBlock(uint8_t(number), settings);

    bool stored = false;
    const auto& editor = GetVoiceListDialogs().gvVoiceEditor;
    // No installed editor counts as -1, the same as a missing one: nothing is stored and only the
    // clean-up below runs.
    const int answer = editor ? editor(block.data(), kGvEditBlockSize, image) : -1;
    if (answer == 1) {
        if (!image.empty()) {
            CGvVoiceEntry edited;
            CGvVoiceRecordList list;
            // The edited image must parse and hold exactly one voice before SetRecord, last in the
            // chain, touches the library. Otherwise the old voice stays and the answer is false.
            if (edited.Parse(image.data(), image.size()) == 1 && edited.GetVoice(list) == 1 && list.size() == 1 &&
                gv.SetRecord(std::size_t(bank), std::size_t(number), list.front()) == 1) {
                app.GetVoiceLibrary().SetModified(1);
                stored = true;
                UpdateVoiceViews(host);
            }
        }
        if (doc) doc->SetModified(0);
        // Taken over whenever the editor answers 1, even if the voice itself was not stored.
        app.SetGvMasterVolume(block[116]);
    }
    // The setup is sent only when the old connection opened again and a document is there to send
    // it.
    if (midi.OpenConnection(connection) == 1 && doc) doc->SendGVSetup(1, 1, 1);
    host->UpdateControlBar();
    return stored;
}

} // namespace vlist
