#pragma once
// The process-wide services of one run, in one record. The lower layers
// reach the application, the file formats, the sound and GV layers and the
// main frame through small installed interfaces; this record owns every
// implementation the program installs and is the one place that installs and
// removes them. The program builds it (program/main.cpp) and hands it to
// the application; the main frame's part is handed over when the frame is
// made and taken back while it goes.
#include "app/document_shell.h"
#include "app/kwt_app_services.h"
#include "formats/document_io.h"
#include "formats/output_image_builders.h"
#include "formats/tool_smf_codec_factory.h"
#include "gv/gv_script_services.h"
#include "sound/wave_reader_services.h"

#include <memory>

class CKwtApp;
class CDevicePlayImages;
class CPlayingSongGuard;
class IMainFrameServices;
class IMainWindow;
class IMessagePoster;
class IPlaybackHost;
class TMidiOutCtrl;

class CProgramServices {
public:
    // What a record installs.
    enum Parts : unsigned {
        // The sound layer's wave readers, the GV layer's scripts, the
        // application's services and its voice lookup exports.
        kProcess = 1,
        // What the song document asks of the layers above it: the tool SMF
        // codec, the output image builders, the converter import, the shell.
        kDocuments = 2,
        // The main frame as view host, message poster, playback host and,
        // through its engine, device.
        kFrame = 4,
        kAll = kProcess | kDocuments | kFrame,
    };

    // Installs the process and document parts at once.
    explicit CProgramServices(CKwtApp& app, unsigned parts = kAll);
    // Removes everything it installed.
    ~CProgramServices();
    CProgramServices(const CProgramServices&) = delete;
    CProgramServices& operator=(const CProgramServices&) = delete;

    // The frame's part (when the record has it): installed when the frame
    // is made, removed while it goes (after its windows, before its bars).
    // The frame's parts: its window messages, its playback host, its view
    // refreshes, its engine (the device), the engine's song images, and the
    // frame itself, whose engine and Stop guard the song's events while
    // they play (CPlayingSongGuard).
    struct FrameParts {
        IMessagePoster& poster;
        IPlaybackHost& playback;
        IMainFrameServices& views;
        TMidiOutCtrl& engine;
        CDevicePlayImages& playImages;
        IMainWindow& window;
    };
    void AttachMainFrame(const FrameParts& frame);
    void DetachMainFrame();

private:
    CKwtApp& m_app;
    const unsigned m_parts;
    CWaveReaderServices m_waves;
    CGvScriptServices m_gvScripts;
    CKwtAppServices m_appServices;
    CToolSmfCodecFactory m_codecs;
    COutputImageBuilders m_imageBuilders;
    CDocumentIo m_documentIo;
    CDocumentShell m_documentShell;
    std::unique_ptr<CPlayingSongGuard> m_songGuard;
    bool m_frameAttached = false;
};
