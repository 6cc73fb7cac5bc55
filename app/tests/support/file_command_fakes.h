#pragma once
// Scripted document operations, a document that writes what the scripted
// image build left it, and a user interface that answers file dialogs, for
// the tests of the file, export and import commands and of the batch run.
#include "app/document_file_ops.h"
#include "app/file_dialog_panel.h"
#include "app/file_command_paths.h"
#include "app/kwt_app_services.h"
#include "app/tests/support/app_test_support.h"
#include "core/services/app_services.h"
#include "core/document/zr1_doc.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// What the scripted documents do, shared by every document the fakes make.
struct DocScript {
    int openResult = 1;            // OnOpenDocument
    bool saveFails = false;        // OnSaveDocument reports a file error
    std::vector<std::string> opened;
    std::vector<std::string> saved;
};

// A document whose file operations are scripted: a load answers the
// script's result; a save writes the parts the last image build left it
// (part 1 to the path, parts 2 to 4 beside it as song_2.tnf ...).
class ScriptedDoc : public CZR1Doc {
public:
    explicit ScriptedDoc(DocScript& script) : m_script(script) {}

    int OnOpenDocument(const std::string& path) override
    {
        m_script.opened.push_back(path);
        if (!m_script.openResult) return 0;
        SetPathName(path);
        return 1;
    }
    int OnSaveDocument(const std::string& path) override
    {
        if (m_script.saveFails) return 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].empty()) continue;
            const std::string file = TunletPartPath(path, int(i) + 1);
            if (file.empty() || !WriteWholeFile(file, parts[i].data(), parts[i].size())) return 0;
            m_script.saved.push_back(file);
            NoteSavedFile(file);
        }
        parts.clear();
        return 1;
    }

    // The output images of the last build, part 1 first.
    std::vector<std::string> parts;

private:
    DocScript& m_script;
};

// The document operations with scripted answers and records of the calls.
class FakeDocOps : public IDocumentFileOps {
public:
    explicit FakeDocOps(DocScript& script) : docScript(script) {}
    DocScript& docScript;

    // Scripted answers.
    int checkResult = 1;
    int makeResult = 1;
    int makeMessage = 0;         // the message the build shows, if any
    std::vector<MsgArg> makeMessageArgs;
    bool makeSetsReportFlag = false;
    std::vector<std::string> imageParts{"MMMD-image"};
    int saveImageSize = 100;
    int orvaResult = 1;
    int compileResult = 1;
    std::string zr1Image;        // the compiled ZR-1 song image
    std::string compileReason;
    int compileMessage = 0;      // the message the compile shows, if any
    int toolSmfResult = 1;
    std::string toolSmf = "MThd-tool";
    int writeSmfResult = 1;
    std::string smfZr1 = "MThd-zr1";
    std::map<int, CNotesLeftOut> smfZr1Tied;  // the notes the ZR-1 writer tied at its cap
    int reloadResult = 1;
    uint32_t convertResult = 0;
    std::string convertOutput;
    uint32_t convertFlagsOr = 0;
    std::set<std::pair<int, int>> available;

    // Records.
    std::vector<COrvaBuildOptions> builds;
    std::vector<std::string> reloads;
    struct Call {
        int type, direction;
        uint32_t flags, inputLength, capacity;
    };
    std::vector<Call> converts;
    std::vector<std::pair<int, int>> probes;

    std::unique_ptr<CZR1Doc> NewDocument() override { return std::make_unique<ScriptedDoc>(docScript); }
    int CheckBeforeExport(CZR1Doc&) override { return checkResult; }
    int MakeOrvaImages(CZR1Doc& doc, const COrvaBuildOptions& options) override
    {
        builds.push_back(options);
        doc.SetReportFlag(makeSetsReportFlag ? 1 : 0);
        if (makeMessage) App().MessageBox(makeMessage, makeMessageArgs);
        if (auto* scripted = dynamic_cast<ScriptedDoc*>(&doc)) scripted->parts = makeResult ? imageParts : std::vector<std::string>{};
        return makeResult;
    }
    int MakeSaveImageZR12(CZR1Doc& doc) override
    {
        if (auto* scripted = dynamic_cast<ScriptedDoc*>(&doc)) scripted->parts = imageParts;
        return saveImageSize;
    }
    int BuildOrvaImage(CZR1Doc&, CByteStream& image, const SetupBlock&) override
    {
        if (orvaResult) image.WriteString("MMMD");
        return orvaResult;
    }
    int CompileZr1SongImage(CByteStream&, CFmVoiceBank&, CFmVoiceBank&, CByteStream& output, std::string& reason,
                            std::vector<COrvaNoteOutcome>*, const CZR1Doc&) override
    {
        output.Write(zr1Image.data(), zr1Image.size());
        reason = compileReason;
        if (compileMessage) App().MessageBox(compileMessage, {});
        return compileResult;
    }
    int MakeToolSmfImage(CZR1Doc&, CByteStream& out, int, int, int) override
    {
        if (toolSmfResult) out.Write(toolSmf.data(), toolSmf.size());
        return toolSmfResult;
    }
    int WriteSmfZR1(CZR1Doc&, CByteStream& out, const SetupBlock&, std::map<int, CNotesLeftOut>& tiedAtCap) override
    {
        tiedAtCap = writeSmfResult ? smfZr1Tied : std::map<int, CNotesLeftOut>{};
        out.Write(smfZr1.data(), smfZr1.size());
        return writeSmfResult;
    }
    int ReloadFromSmf(CZR1Doc&, const std::string& path) override
    {
        reloads.push_back(path);
        return reloadResult;
    }
    uint32_t Convert(CnvParam& param, int type, int direction) override
    {
        converts.push_back({type, direction, param.flags, param.inputLength, param.outputSize});
        param.flags |= convertFlagsOr;
        if (!convertOutput.empty() && convertOutput.size() <= param.outputSize)
            std::copy(convertOutput.begin(), convertOutput.end(), param.output);
        return convertResult;
    }
    bool IsConverterAvailable(int type, int direction) override
    {
        probes.push_back({type, direction});
        return available.count({type, direction}) != 0;
    }
};

// Boxes as ScriptedUi answers them, file dialogs from a script (cancelled
// when it is empty), and a count of warning beeps. A dialog with an option
// panel initialises it as the real dialog does, then runs the next panel
// action on it (the user's clicks); while the panel refuses OK the dialog
// cannot be accepted and counts as cancelled.
class FileUi : public ScriptedUi {
public:
    using PanelAction = std::function<void(CFileDialogPanel&)>;
    std::deque<std::string> files;
    std::deque<PanelAction> panelActions;
    std::vector<FileDialogSpec> dialogs;
    int beeps = 0;

    bool GetFileName(const FileDialogSpec& spec, std::string& path) override
    {
        dialogs.push_back(spec);
        if (spec.panel) {
            spec.panel->OnInitDialog();
            if (!panelActions.empty()) {
                PanelAction action = std::move(panelActions.front());
                panelActions.pop_front();
                if (action) action(*spec.panel);
            }
        }
        if (files.empty()) return false;
        if (spec.panel && !spec.panel->IsOkEnabled()) return false;
        path = files.front();
        files.pop_front();
        return true;
    }
    void Beep() override { ++beeps; }
};

// An application installed for a chip mode and contents class, with the
// scripted operations in place of the document's.
class FileCommandTest : public AppTest {
protected:
    FileUi fileUi;
    DocScript script;
    FakeDocOps* ops = nullptr;
    CKwtAppServices services{app};

    void SetUp() override
    {
        AppTest::SetUp();
        app.SetUiServices(&fileUi);
        InstallAppServices(&services);
        auto fake = std::make_unique<FakeDocOps>(script);
        ops = fake.get();
        app.SetDocumentFileOps(std::move(fake));
    }
    void TearDown() override
    {
        app.SetDocument(nullptr);
        InstallAppServices(nullptr);
        AppTest::TearDown();
    }

    // The installation and the working chip mode.
    void Use(ChipMode chipMode, ContentsClass contentsClass, int maker = 1) { Install(contentsClass, maker, false, chipMode); }

    // A scripted song at a path, changed or not.
    ScriptedDoc& OpenSong(const std::string& path, bool modified = true)
    {
        auto doc = std::make_unique<ScriptedDoc>(script);
        doc->SetPathName(path);
        // A song of one note: a refused build is the builder's doing, not a
        // song without a note to write.
        const uint8_t note[3] = {0x90, 60, 100};
        doc->EditMidiList().push_back(new CMidiEvent(0, 480, 3, note));
        if (modified) doc->SetModified(0);
        else doc->ClearModified();
        ScriptedDoc& ref = *doc;
        app.SetDocument(std::move(doc));
        return ref;
    }

    // Whether a box of the string id was shown.
    bool Shown(int id) const { return fileUi.Shown(id); }
    // The log's entries as "text|detail" pairs.
    std::vector<std::string> LogEntries() const
    {
        std::vector<std::string> entries;
        for (unsigned i = 0; i + 1 < app.GetAccessLogCount(); i += 2)
            entries.push_back(app.GetAccessLogLine(i) + "|" + app.GetAccessLogLine(i + 1));
        return entries;
    }
    bool Logged(const std::string& text, const std::string& detail) const
    {
        for (const std::string& e : LogEntries())
            if (e.find(text) != std::string::npos && e.find(detail) != std::string::npos) return true;
        return false;
    }
};
