#pragma once
// Path rules of the file commands: extension tests, the name-length rules
// of the save dialogs, Tunlet part file names, and the one way the
// commands write a whole file.
#include "core/services/app_services.h"
#include "platform/dynamic_library.h"

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// The text ends with the tail, letters compared without regard to case.
bool EndsWithNoCase(const std::string& text, const std::string& tail);
// The three letters are the extension (not empty), without regard to case.
bool IsExtension(const std::string& letters, const std::string& extension);
// The song files the program opens by name (dropped on the main window, on
// the command line): the extension, whether the file goes to the File List
// rather than into a document, and the File Access Log text of its open (0:
// the opener logs nothing of its own).
struct SongFileKind {
    const char* extension; // with its dot, lower case
    bool toFileList;
    int logId;
};
// The kind of the path by its extension (any case); null for a file the
// program does not open by name.
const SongFileKind* SongFileKindOf(const std::string& path);
// The path's extension as typed, from its last '.', is `extension` (with
// its dot, in lower case) as it is or in capitals: the File List takes
// "a.mmf" and "a.MMF" but refuses "a.Mmf".
bool HasExtensionInOneCase(const std::string& path, const std::string& extension);
// The path names an ORVA file (".mmf", ".tnf" or ".mld", any case): such
// files go to the File List rather than into a document.
bool IsOrvaFileName(const std::string& path);
// The chosen file's name without folder and extension ("song" of
// "/a/song.tnf"; "song" of "/a/song.").
std::string FileTitleOf(const std::string& path);
// The message a save dialog refuses the chosen name with: 7026 when its file
// title is longer than 59 characters, 7180 when it has no extension; 0 when
// the name is taken.
int SaveNameFault(const std::string& path);
// The extension of the path (as typed) when it is that of a kind of file the
// program reads or writes other than `written` (".mid", ".zr1", ".Z5N",
// ".mmf" beside "tnf" ...): a save under that name would put one kind's
// bytes under another's name, which that kind's readers refuse later.
// Empty when the name is free of that fault (no extension included).
std::string OtherKindExtension(const std::string& path, const std::string& written);
// The part from the last '/' on, the '/' included; the whole path when it
// has none.
std::string TailFromLastSeparator(const std::string& path);
// The file of Tunlet part 2 to 4 of a path: the path without its last four
// characters, "_", the part and those four characters ("song_2.tnf"); the
// path itself for part 1. Empty when the path has four characters or fewer.
std::string TunletPartPath(const std::string& path, int part);
// The path of a Standard MIDI File a song reloads from: the path when it
// ends in ".mid"; for an edit-locked Tunlet part file ending in "_2" to
// "_4" before its extension, the common file without that ending; else the
// path with its last three characters replaced by "mid".
std::string ReloadSmfPath(const std::string& path, bool tunletPartsShareSmf);

// Writes the bytes to the path through a temporary file in the same folder
// that is renamed over it, so a failed write leaves any old file whole.
// False when anything failed (nothing is left behind then).
bool WriteWholeFile(const std::string& path, const void* data, std::size_t size);

// Whether the path names a regular file that opens for reading. Asked
// without waiting: a pipe or a device of that name is looked at, never
// opened, so a name that someone placed beside a song cannot block the
// window.
bool IsReadableFile(const std::string& path);

// Why the file cannot be read, as the reason a message gives after its name:
// "it is a folder", "it is not a file (a device or a pipe)", "it is larger
// than N MB" (maxBytes, the bound of the reader) in the interface language,
// or the system's reason of a failed open ("No such file or directory").
// Empty when it can be read: what failed is then its content.
std::string FileReadFailureReason(const std::string& path, std::size_t maxBytes);

// Why a file the program needs cannot serve before its content is looked
// at, in the interface language: missing, a folder or no file, too large,
// unreadable with the system's reason, or empty. Empty when it reads and
// holds something: what failed is then its content.
std::string FileUnusableReason(const std::string& path);

// Why a library the program loads cannot serve (the file itself and what
// the judgement of its headers found, platform::LoadLibrary), in the
// interface language and without the file's name, which the message gives:
// a file that is missing, a folder or empty is said so, and so is a file
// that is no library, damaged or cut short, and the loader's reasons the
// program tells apart (a library, a symbol or a version it needs, an entry
// it lacks); the loader's own text only where no other reason says it
// (inside the table's words for it). Empty for kNone and kNoResult, whose
// words are the caller's.
std::string LibraryFailureReason(const std::string& path, const platform::LibraryFailure& failure);

// The message of a file that could not be opened, naming it: `unreadable`
// (a text of the form "...\"%s\" can not be read: %s") with the reason when
// the file itself cannot be read (FileReadFailureReason, with the reader's
// bound maxBytes), else `malformed` (a text with one "%s"): it was read, and
// its content failed.
struct FileMessage {
    int id;
    std::vector<MsgArg> args;
};
FileMessage FileOpenFailureMessage(const std::string& path, std::size_t maxBytes, int unreadable, int malformed);
// The same for a WAV or AIFF file whose import failed in the wave reader; a
// file that was read and is an 8-bit file (which the import refused for
// its kind) is 7203, not of an illegal format.
FileMessage SoundFileFailureMessage(const std::string& path);
// The message of a voice file that did not load, naming it: 7416 with why
// it cannot serve (FileUnusableReason), else 7415 (of an illegal format).
FileMessage VoiceFileFailureMessage(const std::string& path);

// The message of a write of the path that just failed: `failedId`, a text
// of the form "...%s...%s" that takes the file and the system's reason
// (errno's).
FileMessage WriteFailureMessage(int failedId, const std::string& path);
// WriteWholeFile, and a write that failed says so in the app's box
// `failedId` (WriteFailureMessage). False when it failed.
template <class App>
bool WriteWholeFileOrSay(App& app, int failedId, const std::string& path, const void* data, std::size_t size)
{
    if (WriteWholeFile(path, data, size)) return true;
    const FileMessage failure = WriteFailureMessage(failedId, path);
    app.AppMessageBox(failure.id, failure.args);
    return false;
}

// Whether the file that Reload from SMF reads is there, as the menu updates
// ask several times a second. The answer is kept: the file is probed again
// only when the path asked for changes or when the watcher (installed by the
// window side) reports a change in its folder, so that an idle program
// touches no file. Without a watcher every question probes.
class CReloadSourceCheck {
public:
    // The probe itself: true when the path names a regular file that can be
    // opened for reading (IsReadableFile). Tests replace it to count the
    // probes.
    using Probe = std::function<bool(const std::string& path)>;
    // Starts watching the folder (and stops watching the one before); it
    // calls Invalidate when anything in it changes. False when the folder
    // cannot be watched.
    using Watch = std::function<bool(const std::string& folder)>;

    CReloadSourceCheck();
    void SetProbe(Probe probe) { m_probe = std::move(probe); }
    void SetWatch(Watch watch);
    bool HasWatch() const { return static_cast<bool>(m_watch); }
    // The next question probes again.
    void Invalidate() { m_known = false; }
    bool Exists(const std::string& path);

private:
    Probe m_probe;
    Watch m_watch;
    std::string m_path;
    std::string m_folder;
    bool m_watching = false;
    bool m_known = false;
    bool m_exists = false;
};
