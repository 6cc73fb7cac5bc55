#pragma once
// The binding of the converter libraries: a converter type (0 to 36) names a
// library file, which is loaded by name at the moment of the call; its
// "CnvFrom" or "CnvTo" entry converts through a CnvParam record. The same
// binding reads the libraries' version words and optional conversion report
// and folds a format-1 Standard MIDI File to format 0 before an import.
//
// Build one object on the stack for one conversion: while it lives, the
// library it loaded last stays loaded (so Convert and then GetCnvReport see
// the same library); the destructor releases it. Nothing of a library is
// kept between conversions; only the answers of ProbeAvailable are
// remembered. User-interface thread only; the binding itself never shows a
// message, callers report the results.
#include "formats/cnv_interface.h"
#include "platform/dynamic_library.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CCnvLibrary {
public:
    // Directions of Convert and IsAvailable.
    enum { kFrom = 0, kTo = 1 };
    static constexpr int kMaxType = 36;

    CCnvLibrary() = default;
    virtual ~CCnvLibrary();
    CCnvLibrary(const CCnvLibrary&) = delete;
    CCnvLibrary& operator=(const CCnvLibrary&) = delete;

    // Loads the type's library and calls the direction's entry with the
    // record while the busy dialog shows. The entry's result: bytes written,
    // or an error code from 0x80000000 up; 0 when the type has no library,
    // the library's file or the entry is missing, or the entry threw;
    // CNV_ERR_LIBRARY_UNUSABLE when the library's file is there but cannot
    // be used (LastRefusal says why). The size argument is not used: the
    // entry receives CNV_PARAM_SIZE.
    uint32_t Convert(CnvParam* param, uint32_t paramSize, int type, int direction);

    // The one way the program calls a converter over bytes: sizes an output
    // block of `capacity` bytes (no block for 0), calls the direction's entry
    // with a record over `input` and the block, and applies the one overflow
    // rule: a capacity that a record's 32-bit count cannot hold, or a count
    // past the block, answers CNV_ERR_OUTPUT_OVERFLOW. After a successful
    // call `output` holds exactly the bytes written; otherwise it is empty.
    // `flags` goes in with the request's flags and comes back with the
    // library's. The converter may write into its input. A block that
    // cannot be had throws std::bad_alloc (callers decide what that means).
    uint32_t ConvertBytes(int type, int direction, uint8_t* input, std::size_t inputLength, uint64_t capacity,
                          uint32_t& flags, std::vector<uint8_t>& output);
    uint32_t ConvertBytes(int type, int direction, std::vector<uint8_t>& input, uint64_t capacity, uint32_t& flags,
                          std::vector<uint8_t>& output)
    {
        return ConvertBytes(type, direction, input.data(), input.size(), capacity, flags, output);
    }
    // The same sizing and rule around another caller of the record (the
    // application's file operations reach the library through a seam of
    // their own).
    using RecordCall = std::function<uint32_t(CnvParam&)>;
    static uint32_t CallWithBuffers(uint8_t* input, std::size_t inputLength, uint64_t capacity, uint32_t& flags,
                                    std::vector<uint8_t>& output, const RecordCall& call);

    // Folds a format-1 Standard MIDI File in the record's input to format 0
    // through the library "SmfFold". `inputBlock` owns the bytes the record's
    // input points to; when the file is folded it receives the folded bytes
    // and the record's input and inputLength are pointed at them. Returns 0
    // when the import may go on (also when "SmfFold" is missing or the file
    // needed no folding), CNV_ERR_OUTPUT_OVERFLOW when the folder ran out of
    // room, CNV_ERR_LIBRARY_UNUSABLE when the folder's file is there but
    // cannot be used (LastRefusal says why), CNV_ERR_ILLEGAL_FORMAT for every
    // other failure.
    uint32_t FoldSmf1To0(CnvParam* param, std::vector<uint8_t>& inputBlock);
    // The same fold of the file in `file` itself.
    uint32_t FoldSmf1To0(std::vector<uint8_t>& file);

    // The library's version word, 0 when the library or the entry is missing.
    uint32_t GetVersion(int type);
    // "major.minor.build" from digits 3, 2 and 1 of the version word; an
    // empty text when its low 16 bits are 0. Returns 1.
    int GetVersionText(int type, std::string& text);
    // "major.minor.build" from the file version a library file carries.
    // Returns 0 when the file carries none (or cannot be read), else 1.
    static int GetFileVersionText(const std::string& path, std::string& text);

    // Calls "GetZRxCnvReport" of the library still held from the preceding
    // Convert with a 4-byte report. CNV_ERR_FAILED unless the type has a
    // library name, a library is held, the entry exists and returns normally.
    uint32_t GetCnvReport(void* report, uint32_t reportSize, int type);

    // Calls "GetZRxVoiceChanges" of the library still held from the
    // preceding Convert: the program changes whose voice that conversion
    // changed, as many as the library keeps, in the song's order. None when
    // the type has no library name, no library is held or it lacks the
    // entry.
    std::vector<CnvVoiceChange> GetVoiceChanges(int type);

    // Loads the type's library (it stays held) and tells whether it exports
    // the direction's entry.
    bool IsAvailable(int type, int direction);

    // IsAvailable with the answer remembered: the menu updates ask many
    // times a second, and a library is loaded only for the first question
    // about it (both directions are answered from that load). The answers
    // are kept per library file, so types whose file follows the chip mode
    // or contents class are asked again after it changes; a failed Convert
    // forgets its library's answers, and ForgetProbes all of them (a new
    // chip mode or installation).
    static bool ProbeAvailable(int type, int direction);
    static void ForgetProbes();
    // The loads of converter libraries this binding has attempted since the
    // program started (for the probe cache's tests).
    static uint64_t GetLoadCount();

    // The library that a load of this binding last could not use, with its
    // file and why; kept until a later load is refused (for the caller that
    // reports CNV_ERR_LIBRARY_UNUSABLE).
    struct Refusal {
        std::string file;
        platform::LibraryFailure failure;
    };
    static const Refusal& LastRefusal();

    // The library file name of a converter type; empty when it has none.
    // Types 22 and 27 depend on the installation's chip mode and contents
    // class.
    static std::string GetLibraryName(int type);
    // "CnvFrom" for direction 0, "CnvTo" for 1, empty otherwise.
    static std::string GetEntryName(int direction);

    // The version word's text, as GetVersionText writes it.
    static std::string VersionWordText(uint32_t version);

private:
    // Releases the held library and loads the named one; false when the name
    // is empty or the library cannot be loaded (kept in LastRefusal).
    bool Load(const std::string& name);
    // What a call answers for the library Load last refused: 0 when its
    // file is missing (or the name empty), CNV_ERR_LIBRARY_UNUSABLE when
    // it is there.
    uint32_t RefusedLoadResult() const;
    // Convert without its bookkeeping.
    uint32_t Run(CnvParam* param, int type, int direction);

    platform::DynamicLibrary m_hModule;
    // The library Load last refused is there (its file exists).
    bool m_refusedPresent = false;
};
