/*
 * The converter library interface: the one record, the result codes and the
 * option and warning bits that cross between the program and every converter
 * library, and the entries those libraries export. Plain C, so that a
 * converter written in C can include it as well as the program and our own
 * C++ libraries.
 *
 * Layout of CnvParam. The record was five 32-bit words (20 bytes) when
 * pointers were 32 bits wide. Here the two buffer pointers are pointer-sized
 * and the counts stay 32-bit, in the same order, so the program and every
 * library built for this machine see the same offsets (on a 64-bit build
 * the record is 40 bytes with natural alignment). The program passes
 * CNV_PARAM_SIZE, the sizeof of this build, as the entries' second argument;
 * our libraries read only the pointer and ignore the size.
 */
#ifndef SONQUILL_CNV_INTERFACE_H
#define SONQUILL_CNV_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CnvParam {
    uint32_t flags;        /* option bits in; options, warnings and signature state out */
    uint8_t* input;        /* source bytes, owned by the caller */
    uint32_t inputLength;  /* number of source bytes */
    uint8_t* output;       /* the caller's output buffer; the result is written from its start */
    uint32_t outputSize;   /* capacity in; bytes written out, set only when the whole result fits */
} CnvParam;

#define CNV_PARAM_SIZE ((uint32_t)sizeof(CnvParam))

/* ---- Results --------------------------------------------------------------
 * 1 .. 0x7FFFFFFF: success, the number of bytes written to output.
 * 0: nothing was done; only the program's binding produces it (library or
 *    entry missing, an exception escaped the entry).
 * 0x80000000 and above: an error code, one bit per reason.
 * CNV_ERR_LIBRARY_UNUSABLE: only the program's binding produces it: the
 *    library's file is there, but cannot be used (the judgement of its
 *    headers or the loader refused it); the binding keeps why. */
#define CNV_ERR_FAILED            0x80000000u
#define CNV_ERR_OUTPUT_OVERFLOW   0x80000001u
#define CNV_ERR_ILLEGAL_FORMAT    0x80000002u
#define CNV_ERR_TOO_MANY_VOICES   0x80000003u
#define CNV_ERR_ILLEGAL_PARAMETER 0x80000004u
#define CNV_ERR_ILLEGAL_EVENT     0x80000008u
#define CNV_ERR_TEMP_OVERFLOW     0x80000010u
#define CNV_ERR_RAM_OVERFLOW      0x80000020u
#define CNV_ERR_UNSUPPORTED_TYPE  0x80000040u
#define CNV_ERR_TOO_SHORT         0x80000080u
#define CNV_ERR_ILLEGAL_ORVA      0x80000100u
#define CNV_ERR_LIBRARY_UNUSABLE  0xC0000000u

/* A result counts as success when it is not 0 and lies below 0x80000000. */
#define CNV_SUCCEEDED(result) ((uint32_t)(result) != 0u && (uint32_t)(result) < 0x80000000u)

/* ---- Option bits of flags, set by the program before a call --------------- */
#define CNV_MODE_BITS      0x0000000Bu /* 0x01 always; 0x02 and 0x08 carry the mode setting */
#define CNV_FLAG_GV        0x00000004u
#define CNV_TIMEBASE_MASK  0x00000070u /* sequence step code: 2 = 4 ms, 3 = 5 ms, 4 = 10 ms, 5 = 20 ms */
#define CNV_TIMEBASE_SHIFT 4
#define CNV_FLAG_COMPRESS  0x00000080u
#define CNV_GV_TYPE_MASK   0x00003000u
#define CNV_MOBILE_TYPE_1  0x00200000u
#define CNV_MOBILE_TYPE_2  0x00400000u
#define CNV_FLAG_CLASS5    0x08000000u

/* ---- Output bits ------------------------------------------------------------
 * One bit means different things for the SMF family (converter types 7, 24)
 * and the ORVA family (types 8, 20, 21, 25, 29, 33). */
/* ORVA family */
#define CNV_WARN_FS_ADJUSTED   0x00020000u
#define CNV_ERR_FS_UNSUPPORTED 0x00040000u /* detail of CNV_ERR_FAILED */
#define CNV_WARN_MONO_NOTES    0x00080000u
#define CNV_WARN_NOTES_TIED    0x00100000u
#define CNV_WARN_ILLEGAL_CHUNK 0x01000000u
#define CNV_WARN_HIGH_NOTES    0x04000000u
/* SMF family */
#define CNV_WARN_BANK_ADJUSTED         0x01000000u
#define CNV_FLAG_DEFAULT_MASTER_VOLUME 0x04000000u
#define CNV_WARN_SMF_NOTES_TIED        0x08000000u
#define CNV_FLAG_CHANNEL_STATUS_META   0x10000000u
#define CNV_WARN_INVALID_INFO          0x20000000u
/* both families */
#define CNV_ERR_DURATION_RANGE 0x02000000u /* detail of CNV_ERR_FAILED */

/* Creator-signature state of the ORVA family, in CNV_ATSIG_MASK. */
#define CNV_ATSIG_MASK           0x70000000u
#define CNV_ATSIG_SHIFT          28
#define CNV_ATSIG_SOFTWARE       1
#define CNV_ATSIG_OTHER_TOOL     2
#define CNV_ATSIG_LOWER_VERSION  3
#define CNV_ATSIG_UPPER_VERSION  4
#define CNV_ATSIG_ILLEGAL_MAGIC  5
#define CNV_ATSIG_NOT_FOUND      6
#define CNV_ATSIG_STATE(flags)   (((uint32_t)(flags) & CNV_ATSIG_MASK) >> CNV_ATSIG_SHIFT)
#define CNV_ATSIG_FLAGS(state)   (((uint32_t)(state) << CNV_ATSIG_SHIFT) & CNV_ATSIG_MASK)

/* ---- Entries ----------------------------------------------------------------
 * Exported undecorated with C linkage. Nothing is thrown out of an entry; a
 * library allocates nothing that outlives the call and keeps no pointer into
 * either buffer. Calls into one loaded library must not overlap. */
#if defined(__GNUC__)
#define CNV_EXPORT __attribute__((visibility("default")))
#else
#define CNV_EXPORT
#endif

/* "CnvFrom": foreign bytes in input become a tool SMF image in output.
 * "CnvTo": a tool SMF image in input becomes the foreign format in output. */
typedef uint32_t (*CnvEntryFn)(CnvParam* param, uint32_t paramSize);
/* "GetZRxVersion": the low 16 bits hold four 4-bit digits, major first. */
typedef uint32_t (*CnvVersionFn)(void);
/* "GetZRxCnvReport" (optional): fills a 4-byte report; 0 or an error code. */
typedef uint32_t (*CnvReportFn)(void* report, uint32_t reportSize);

#define CNV_ENTRY_FROM    "CnvFrom"
#define CNV_ENTRY_TO      "CnvTo"
#define CNV_ENTRY_VERSION "GetZRxVersion"
#define CNV_ENTRY_REPORT  "GetZRxCnvReport"

/* The output block of the SMF converters' CnvFrom (a Standard MIDI File
 * made a tool SMF image): at most CNV_SMF_IMAGE_BYTES_PER_FILE_BYTE bytes
 * for each byte of the file, and besides them the voice declarations at
 * the image's start, one of at most CNV_SMF_VOICE_DECLARATION_BYTES for
 * each user voice the song plays, of which a converter declares at most
 * CNV_SMF_MAX_VOICES. A note of a few bytes can make a voice of its own (a
 * key of a user drum set), so a block of so many bytes per file byte alone
 * is too small for a short song of many voices. */
#define CNV_SMF_IMAGE_BYTES_PER_FILE_BYTE 7u
#define CNV_SMF_VOICE_DECLARATION_BYTES 64u
#define CNV_SMF_MAX_VOICES 4096u

/* "GetZRxVoiceChanges" (optional; the SMF converters): the program changes
 * of the song whose voice the library's last CnvFrom changed, as the image
 * it wrote plays them against what the song selects. Fills `records` with
 * up to `capacity` of them in the song's order and returns how many there
 * are (more than `capacity` when not all fit). It keeps the first
 * CNV_VOICE_CHANGES_KEPT in memory of its own until its next call (nothing
 * is allocated for them) and counts the others. A CnvFrom that failed, or
 * any other call, leaves none. */
typedef struct CnvVoiceChange {
    uint32_t tick;       /* of the program change, in the file's ticks */
    uint8_t channel;     /* 0 to 15 */
    uint8_t songMsb;     /* the bank the song selects for it: CNV_NO_BANK where it selects none */
    uint8_t songLsb;
    uint8_t songProgram;
    uint8_t msb;         /* the bank and program the image plays */
    uint8_t lsb;
    uint8_t program;
    uint8_t reserved;    /* 0 */
} CnvVoiceChange;
#define CNV_NO_BANK 0xFFu
#define CNV_VOICE_CHANGES_KEPT 4096u
typedef uint32_t (*CnvVoiceChangesFn)(CnvVoiceChange* records, uint32_t capacity);
#define CNV_ENTRY_VOICE_CHANGES "GetZRxVoiceChanges"
/* The ORVA/Tunlet libraries answer the same entry after a CnvTo: the kept
 * program changes whose voice their file plays otherwise than the image
 * selects, with the image's ticks and the part's channels (0 to 3). */

/* The SMF folder library "SmfFold", entry "ConvertSMF1ToSMF0": folds a
 * format-1 Standard MIDI File into format 0. Returns the number of bytes
 * written (above 0), or one of the codes below; never throws. */
typedef int32_t (*SmfFoldFn)(const uint8_t* source, uint32_t sourceSize,
                             uint8_t* destination, uint32_t destinationCapacity);
#define SMF_FOLD_ENTRY         "ConvertSMF1ToSMF0"
#define SMF_FOLD_MALFORMED     (-1) /* not a Standard MIDI File, or a broken one */
#define SMF_FOLD_NOT_NEEDED    (-2) /* already format 0 */
#define SMF_FOLD_UNSUPPORTED   (-3) /* format 2, or no track to fold */
#define SMF_FOLD_NO_MEMORY     (-5)
#define SMF_FOLD_TOO_SMALL     (-6) /* destination too small; nothing written */

/* Declarations of the entries, so that a library's definitions are checked
 * against the types above. The program never links them: it looks them up
 * by name in the library it loaded. */
CNV_EXPORT uint32_t CnvFrom(CnvParam* param, uint32_t paramSize);
CNV_EXPORT uint32_t CnvTo(CnvParam* param, uint32_t paramSize);
CNV_EXPORT uint32_t GetZRxVersion(void);
CNV_EXPORT uint32_t GetZRxCnvReport(void* report, uint32_t reportSize);
CNV_EXPORT uint32_t GetZRxVoiceChanges(CnvVoiceChange* records, uint32_t capacity);
CNV_EXPORT int32_t ConvertSMF1ToSMF0(const uint8_t* source, uint32_t sourceSize,
                                     uint8_t* destination, uint32_t destinationCapacity);

/* ---- File version -----------------------------------------------------------
 * Each of our shared libraries carries its file version (major, minor, build,
 * revision) in one exported data symbol, which the program reads for its
 * version texts. Use once in one source file of the library. */
#define CNV_FILE_VERSION_SYMBOL "SqFileVersion"
#ifdef __cplusplus
#define CNV_DEFINE_FILE_VERSION(major, minor, build, revision) \
    extern "C" CNV_EXPORT const uint16_t SqFileVersion[4];      \
    extern "C" CNV_EXPORT const uint16_t SqFileVersion[4] = {(major), (minor), (build), (revision)};
#else
#define CNV_DEFINE_FILE_VERSION(major, minor, build, revision) \
    CNV_EXPORT const uint16_t SqFileVersion[4] = {(major), (minor), (build), (revision)};
#endif

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* SONQUILL_CNV_INTERFACE_H */
