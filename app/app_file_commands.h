#pragma once
#include <string>

class CCmdUI;
class CCommandMap;
class CKwtApp;
struct COrvaBuildOptions;

// The File menu's song commands: New, Open, Import from SMF, Close, Reload
// from SMF, Save and Save As with the saves of each chip mode, and their
// update handlers. A part the application owns; it keeps no state of its
// own (the document, the frame and the document operations stay the
// application's), reaches the application only through its public members,
// and CKwtApp keeps its names as forwarders.
class CAppFileCommands {
public:
    explicit CAppFileCommands(CKwtApp& app);
    CAppFileCommands(const CAppFileCommands&) = delete;
    CAppFileCommands& operator=(const CAppFileCommands&) = delete;

    // The File menu's commands and their update handlers in the router
    // (the export and import items call the application's own).
    void Register(CCommandMap& commands);

    void OnFileNew();
    void OnFileOpen();
    void OnFileImportSmf();
    void OnFileSave();
    void OnFileSaveAs();
    void OnFileClose();
    void OnFileReloadSmf();
    void OnUpdateFileOpen(CCmdUI& ui);
    void OnUpdateFileImportSmf(CCmdUI& ui);
    void OnUpdateFileSave(CCmdUI& ui);
    void OnUpdateFileSaveAs(CCmdUI& ui);
    void OnUpdateFileReloadSmf(CCmdUI& ui);

    // Save and Save As of the chip mode; true only when the song was written.
    bool SaveDocument();
    bool SaveDocumentAsDialog();
    bool SaveZr1Song();
    bool SaveZr2Song();
    bool SaveOrvaSong();
    bool SaveAsZr1Song();
    bool SaveAsZr2Song();
    bool AskNameAndSaveZr12(const std::string& comment);
    bool SaveAsOutputFile();
    bool SaveDocumentAs(const std::string& path, bool checkBoard = true);
    bool CheckBoardLink();

    std::string GetOutputExtension() const;
    int GetOutputFilterId() const;
    int GetFileProbeType(bool open) const;
    int BuildDocumentZr1Image(std::string& reason);
    // A song that replaced the one before starts at its start: the
    // position field, the play position and the engine's.
    void StartAtSongStart();

    // A file a command refuses by its name (its extension) is named: with
    // why it cannot be read where it cannot (a missing file is not one of
    // an illegal format), else as of an illegal format.
    static void SayFileRefused(CKwtApp& app, const std::string& path);
    // A song file whose load failed: a load that said why (a message shown
    // since `said`, GetMessagesShown before it) has said it; else a file
    // that could not be read at all is named with the system's reason, and
    // one that was read is named with `malformed` (a text of one "%s", or
    // of none where the chip mode's text names no file).
    static void SaySongLoadFailure(CKwtApp& app, const std::string& path, unsigned said, int malformed);

private:
    bool SaveAsOrFail(const std::string& path);
    void KeepSaveOptions(const COrvaBuildOptions& options, bool optionWord);
    bool CreateDocumentFrom(const std::string& path, int how, int a, int b);
    void RefreshAfterLoad();

    CKwtApp& m_app;
};
