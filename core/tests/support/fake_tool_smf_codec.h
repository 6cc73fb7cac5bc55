/*
 * Stands in for the codec that turns a song into a tool SMF image and back, without encoding or
 * decoding anything. One script, owned by the factory, is shared by reference with each codec it
 * creates: answers are read from it, and what the codecs receive is logged in it. For a write, the
 * setters collect settings in the codec and the conversion files them as one record. For a read,
 * the script's callback fills the codec's song, which the getters then hand out.
 */
#pragma once
// A scripted fake of the tool SMF codec for the model's tests: the test sets
// what every codec answers and reads what the document handed in. Install
// one for the length of a test with ScopedFakeToolSmfCodecs.
#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/setup_data.h"
#include "core/services/tool_smf_codec_services.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Outlives the single codecs, so a test can still read the log after the document has dropped its
// codec. Most answers are looked up at call time and may change midway; contentsInfo is copied
// when a codec is made, so set it before that.
struct FakeCodecScript {
    // Answers of every codec.
    int writeResult = 1;
    // Handed out through the conversion's result pointer, and only when writeResult is not 1;
    // GetResult answers 0 regardless.
    uint32_t writeFailureCode = 0;
    int readResult = 1;
    uint32_t densityTotalBytes = 0;
    uint32_t densityDurationMs = 0;
    uint32_t maxDensity = 0;
    uint32_t densityPeakTime = 0;
    uint32_t densityGvFlag = 0;
    int densityError = 0;
    uint32_t stmPeakRate = 0;
    uint32_t stmPeakTime = 0;
    std::vector<CDensitySample> densitySamples;
    std::vector<CStmSizeSample> stmSamples;
    CContentsInfo contentsInfo;  // what a codec starts with
    // Fills the decoded song of every codec that reads an image (null: the
    // read leaves the codec empty).
    std::function<void(class FakeToolSmfCodec&)> onRead;

    // What the document handed in.
    struct Write {
        uint32_t timebaseMicros = 0;
        uint32_t timebaseMs = 0;
        int beats = 0;
        uint8_t outputMode = 0;
        bool partTable = false;
        std::vector<std::string> items;     // "tick:bytes:end:mark"
        std::vector<std::string> pcmItems;
        // Borrowed pointers, not copies: follow them only while the voices of the setup data are
        // alive. Comparing them shows which voice object sat at which index.
        std::vector<const CVoiceItem*> voices;  // of the setup data, by index
        CGvScriptSet scripts;
    };
    std::vector<Write> writes;
    int reads = 0;
    std::vector<uint32_t> densityWindows;
    int codecsMade = 0;
};

class FakeToolSmfCodec : public IToolSmfCodec {
public:
    explicit FakeToolSmfCodec(FakeCodecScript& script) : m_script(script), m_contents(script.contentsInfo) {}

    int SetContentsInfo(const CContentsInfo& info) override { m_contents = info; return 1; }
    // Clears first, so a second call replaces the voices instead of adding to them, and position i
    // stays voice index i.
    int SetSetupData(const CSetupData& setup) override
    {
        m_write.voices.clear();
        for (int i = 0; i < CSetupData::kVoices; ++i) m_write.voices.push_back(setup.GetVoice(i));
        return 1;
    }
    int SetTimebaseMicros(uint32_t micros) override { m_write.timebaseMicros = micros; return 1; }
    int SetTimebaseMs(uint32_t ms) override { m_write.timebaseMs = ms; return 1; }
    int SetBeatsPerMeasure(int beats) override { m_write.beats = beats; return 1; }
    int SetGvScriptSet(const CGvScriptSet& set) override { m_write.scripts = set; return 1; }
    // Logged straight into the script rather than the pending write, so it shows up even if no
    // conversion follows.
    int SetDensityWindow(uint32_t ms) override { m_script.densityWindows.push_back(ms); return 1; }

    // The lists are turned to text at once, so the log doesn't depend on the items living on.
    int ConvertToZR3Native(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems, uint32_t* result,
                           const uint8_t* partTable, uint8_t outputMode) override
    {
        m_write.outputMode = outputMode;
        m_write.partTable = partTable != nullptr;
        m_write.items = Dump(items);
        m_write.pcmItems = Dump(pcmItems);
        // Filed before the result is decided, so a write scripted to fail is logged as well.
        // m_write isn't reset afterwards: a second conversion by this codec carries the earlier
        // settings unless they are set again.
        m_script.writes.push_back(m_write);
        if (m_script.writeResult != 1) {
            if (result) *result = m_script.writeFailureCode;
            return m_script.writeResult;
        }
        // Only a successful write puts anything in the output: four marker bytes, not a readable
        // file.
        output.WriteString("MThd");
        return 1;
    }
    int ConvertFromZR3Native(CByteStream& image, uint32_t*, int, int) override
    {
        // Counted before the check for an empty image, so a read that returns 0 for lack of data
        // still counts. The image is not consumed.
        ++m_script.reads;
        if (image.GetRemaining() <= 0) return 0;
        // Runs before readResult is returned, so a read scripted to fail can still leave a filled
        // song behind.
        if (m_script.onRead) m_script.onRead(*this);
        return m_script.readResult;
    }

    CContentsInfo& GetContentsInfo() override { return m_contents; }
    uint32_t GetResult() const override { return 0; }
    uint32_t GetDensityTotalBytes() const override { return m_script.densityTotalBytes; }
    uint32_t GetDensityDurationMs() const override { return m_script.densityDurationMs; }
    uint32_t GetMaxDensity() const override { return m_script.maxDensity; }
    uint32_t GetDensityFigure3() const override { return m_script.densityPeakTime; }
    uint32_t GetDensityGvFlag() const override { return m_script.densityGvFlag; }
    int GetDensityError() const override { return m_script.densityError; }
    uint32_t GetStmPeakRate() const override { return m_script.stmPeakRate; }
    uint32_t GetStmFigure2() const override { return m_script.stmPeakTime; }
    // Refuses a list that already holds samples: returns 0 and leaves it as it was.
    int CopyDensitySamples(CDensitySampleList& out) const override
    {
        if (!out.IsEmpty()) return 0;
        for (const CDensitySample& s : m_script.densitySamples) out.AddTail(s);
        return 1;
    }
    int CopyStmSizeSamples(CStmSizeSampleList& out) const override
    {
        if (!out.IsEmpty()) return 0;
        for (const CStmSizeSample& s : m_script.stmSamples) out.AddTail(s);
        return 1;
    }

    // The decoded song (what a read leaves; tests fill it directly or
    // through the script's onRead).
    CMidiItemList& GetItemList() override { return m_items; }
    CMidiItemList& GetPcmItemList() override { return m_pcmItems; }
    CSetupData& GetSetupData() override { return m_setup; }
    uint32_t GetTimebaseMicros() const override { return timebaseMicros; }
    uint32_t GetTimebaseMs() const override { return timebaseMs; }
    int GetTempo() const override { return tempo; }
    uint32_t GetDivision() const override { return division; }
    int GetBeatsPerMeasure() const override { return beats; }
    const std::map<int, CNotesLeftOut>& GetNotesNotRead() const override { return notesNotRead; }
    int CopyGvScriptSetTo(CGvScriptSet& set) const override
    {
        set = gvScripts;
        return 1;
    }
    // Parts 1 to 4 write their own marker, part 3 giving "P3"; other numbers write nothing but
    // still return 1.
    int GetPartImage(int part, CByteStream& stream) const override
    {
        if (part >= 1 && part <= 4) stream.WriteString(("P" + std::to_string(part)).c_str());
        return 1;
    }
    // Appends a decoded item (the codec owns it).
    void AddItem(uint32_t tick, std::vector<uint8_t> bytes, uint32_t end = 0, int mark = 0, bool pcm = false)
    {
        // Allocated here and released by the destructor if still listed, so code that takes an
        // item over must remove it from the list first.
        auto* item = new CMidiItem(tick, static_cast<uint32_t>(bytes.size()), bytes.data(), end, mark);
        (pcm ? m_pcmItems : m_items).AddTail(item);
    }
    ~FakeToolSmfCodec() override
    {
        m_items.DeleteAllItems();
        m_pcmItems.DeleteAllItems();
    }
    // Answers about the decoded song. The timebase and beats setters don't touch them, as those
    // values go to the write record. The defaults agree with each other: 1000 microseconds is 1
    // ms.
    uint32_t timebaseMicros = 1000;
    uint32_t timebaseMs = 1;
    int tempo = 120;
    uint32_t division = 480;
    int beats = 4;
    CGvScriptSet gvScripts;
    std::map<int, CNotesLeftOut> notesNotRead;

    // "tick:hex bytes:end:mark" per item.
    static std::vector<std::string> Dump(const CMidiItemList& list)
    {
        std::vector<std::string> lines;
        CMidiItemListIter it(list);
        CMidiItem* item = nullptr;
        while (it.Step(item)) {
            std::string line = std::to_string(item->m_tick) + ":";
            for (uint32_t i = 0; i < item->m_length; ++i) {
                // Room for a space, two hex digits and the terminator; the first byte goes without
                // the space.
                char hex[4];
                std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", item->GetByte(i));
                line += hex;
            }
            line += ":" + std::to_string(item->GetEndTime()) + ":" + std::to_string(item->GetSkipMark());
            lines.push_back(line);
        }
        return lines;
    }

private:
    // A reference into the factory, so a codec must not be used after the factory is gone.
    FakeCodecScript& m_script;
    CContentsInfo m_contents;
    FakeCodecScript::Write m_write;
    CMidiItemList m_items;
    CMidiItemList m_pcmItems;
    CSetupData m_setup;
};

class FakeToolSmfCodecFactory : public IToolSmfCodecFactory {
public:
    FakeCodecScript script;
    // The document is ignored; each call makes a fresh codec with an empty song and write record,
    // tied to the same script.
    std::unique_ptr<IToolSmfCodec> CreateCodec(CZR1Doc&) override
    {
        ++script.codecsMade;
        return std::make_unique<FakeToolSmfCodec>(script);
    }
};

struct ScopedFakeToolSmfCodecs {
    FakeToolSmfCodecFactory codecs;
    ScopedFakeToolSmfCodecs() { InstallToolSmfCodecs(&codecs); }
    ~ScopedFakeToolSmfCodecs() { InstallToolSmfCodecs(nullptr); }
    ScopedFakeToolSmfCodecs(const ScopedFakeToolSmfCodecs&) = delete;
    ScopedFakeToolSmfCodecs& operator=(const ScopedFakeToolSmfCodecs&) = delete;
};
