#pragma once
#include <cstdint>
#include <string>

#include "core/gv/gv_script_set.h"

// The song's GV-Script set and what is done with GV-Script texts: their
// checks against the language and segment rules, the repairs between the
// romaji and kana forms, and the set-up sent to the device. Owned by the
// song document, which forwards its GV-Script operations here.
class CSongGvScripts {
public:
    CGvScriptSet& Set() { return m_set; }
    const CGvScriptSet& Set() const { return m_set; }
    // The reset empties the set; the map change flags stay.
    void Reset() { m_set.Reset(); }

    // Kind 1: the GV-Script Assign Map's change flag, kind 2: the GV Extend
    // Voice Map's, kind 0: both. GetMapState(0) answers the first flag when
    // it is set, else the second.
    void SetMapState(int kind, int value);
    int GetMapState(int kind) const;

    // Sends the set's channel and type, its GV extend voice data and its 64
    // scripts (normalised; empty when missing), as asked. 1.
    int SendSetup(int sendChannel, int sendName, int sendScripts) const;

    // A text in the expected language with segments of at most 100 bytes;
    // report shows the reason of a refusal.
    static int CheckScript(const std::string& text, int report, int strict);
    // Checks every script of a set; a failing one is removed except for
    // contents classes 5 and 7. 1.
    static int CheckScripts(CGvScriptSet& set);
    // While GVSG is in effect the text, read in the romaji form, is replaced
    // by its repaired kana form (0 when that fails); otherwise 1 unchanged.
    // The set forms do this for every script and answer 1.
    static int NormalizeScript(std::string& text);
    static int NormalizeScripts(CGvScriptSet& set);
    // A Japanese text replaced by its repaired romaji form; 0 when that fails.
    static int NormalizeScriptJP(std::string& text);
    static int NormalizeScriptsJP(CGvScriptSet& set);
    // The repairs of option bits 0-2 with a segment mode; 0 with a message
    // when none is asked or one fails.
    static int ConvertScript(std::string& text, int options, int segmentMode);
    // The script format code of the interface (0x54000000 under GVSG).
    static uint32_t FormatCode();
    // The script text of an entry as bytes.
    static std::string ScriptText(const CGvScriptEntry& entry);

private:
    // Analyses and repairs a text; 0 when a step fails.
    static int Repair(std::string& text, uint32_t formatCode, uint32_t flags, uint32_t segmentMode);
    static int NormalizeEach(CGvScriptSet& set, int (*normalize)(std::string&));

    CGvScriptSet m_set;
    int m_scriptMapState = 0;
    int m_extVoiceMapState = 0;
};
