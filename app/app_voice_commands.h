#pragma once
#include <string>

class CByteStream;
class CCmdUI;
class CKwtApp;
class CVoiceLibrary;
class CZR2FmVoiceList;
class CZR3ImportVZRFileDlg;
class IMainWindow;

// The File menu's voice commands: Voice Open, Voice Save and Import Voice
// List (ZR-2), in the voice file format of the working chip mode, and the
// save of a changed voice library the application asks for before the
// library is replaced. A part the application owns; it has no state of its
// own (the voice library, the chip mode and the contents class are the
// application's), and CKwtApp keeps its names as forwarders.
class CAppVoiceCommands {
public:
    explicit CAppVoiceCommands(CKwtApp& app) : m_app(app) {}
    CAppVoiceCommands(const CAppVoiceCommands&) = delete;
    CAppVoiceCommands& operator=(const CAppVoiceCommands&) = delete;

    // The commands and their updates in the application's command map, and
    // the voice library's save seam.
    void BuildCommands();
    void OnFileVoiceOpen();
    void OnFileVoiceSave();
    void OnFileImportVoiceList();
    // Enabled while nothing plays.
    void OnUpdateWhenStopped(CCmdUI& ui);
    // The read mode of a chosen ZR-3/ZR-5 voice file by contents class and
    // maker.
    int GetVoiceLoadKind() const;
    bool LoadZr1VoiceFile();
    bool LoadZr2VoiceFile();
    bool LoadVoiceSetFile(int loadKind);
    // The Voice Save of the chip mode; true only when the file was written.
    bool SaveVoiceFileOfMode();
    bool SaveZr1VoiceFile();
    bool SaveZr2VoiceFile();
    // The voices of the checked banks of a ZR-2 voice list into the voice
    // set: melody banks at bank MSB 124, drum kits at 125.
    void ImportZr2Voices(const CZR2FmVoiceList& list, const CZR3ImportVZRFileDlg& banks);

private:
    void ShowVoiceFileOpenFailure(const std::string& path);
    // The voice set as a ".vz3" file or, with vz5, as a ".vz5" file (a ".vz3"
    // one when the name chosen ends so).
    bool SaveVoiceSetFile(bool vz5);
    bool WriteVoiceFile(const std::string& path, const CByteStream& image);
    IMainWindow* Frame() const;
    CVoiceLibrary& Library() const;

    CKwtApp& m_app;
};
