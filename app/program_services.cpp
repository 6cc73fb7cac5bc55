/*
 * Publishes the members of one record, and later the main frame's parts, through global install
 * calls, and withdraws them by installing null. The parts mask decides which groups are touched,
 * while the frame group waits for AttachMainFrame. Removal mirrors installation in reverse order,
 * group by group and within each group.
 */
#include "app/program_services.h"

#include "app/kwt_app.h"
#include "app/device_play_images.h"
#include "app/playing_song_guard.h"
#include "app/voice_lookup_exports.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/document_io_services.h"
#include "core/services/gv_services.h"
#include "core/services/output_image_services.h"
#include "core/services/song_change_services.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/services/wave_services.h"
#include "playback/midi_out_ctrl.h"
#include "playback/playback_host.h"

// A mask of 5 (kProcess | kFrame) gives 5 & 2 = 0, so the document group is left alone here and,
// as m_parts is const, in the destructor too.
CProgramServices::CProgramServices(CKwtApp& app, unsigned parts)
    : m_app(app), m_parts(parts), m_appServices(app), m_documentShell(app)
{
    if (m_parts & kProcess) {
        InstallWaveServices(&m_waves);
        InstallGvServices(&m_gvScripts);
        InstallAppServices(&m_appServices);
        InstallVoiceLookupApp(&m_app);
    }
    if (m_parts & kDocuments) {
        InstallToolSmfCodecs(&m_codecs);
        InstallOutputImageBuilders(&m_imageBuilders);
        InstallDocumentIoServices(&m_documentIo);
        InstallDocumentShellServices(&m_documentShell);
    }
}

CProgramServices::~CProgramServices()
{
    // Does nothing when the frame has already been detached.
    DetachMainFrame();
    // The application's pointer is cleared only while it still names this record, so one set to
    // another record since then survives.
    if (m_app.GetServices() == this) m_app.SetServices(nullptr);
    if (m_parts & kDocuments) {
        InstallDocumentShellServices(nullptr);
        InstallDocumentIoServices(nullptr);
        InstallOutputImageBuilders(nullptr);
        InstallToolSmfCodecs(nullptr);
    }
    if (m_parts & kProcess) {
        InstallVoiceLookupApp(nullptr);
        InstallAppServices(nullptr);
        InstallGvServices(nullptr);
        InstallWaveServices(nullptr);
    }
}

void CProgramServices::AttachMainFrame(const FrameParts& frame)
{
    if (!(m_parts & kFrame)) return;
    // These are the addresses of the objects behind the references, so the FrameParts record may
    // be a temporary, but the objects themselves must live until DetachMainFrame.
    InstallMessagePoster(&frame.poster);
    InstallPlaybackHost(&frame.playback);
    InstallMainFrameServices(&frame.views);
    InstallDeviceServices(&frame.engine);
    InstallDevicePlayImages(&frame.playImages);
    m_songGuard = std::make_unique<CPlayingSongGuard>(frame.window);
    InstallSongChangeServices(m_songGuard.get());
    m_frameAttached = true;
}

void CProgramServices::DetachMainFrame()
{
    if (!m_frameAttached) return;
    // Uninstalled before the reset, so the installed pointer does not outlast the guard it names.
    InstallSongChangeServices(nullptr);
    m_songGuard.reset();
    InstallDevicePlayImages(nullptr);
    InstallDeviceServices(nullptr);
    InstallMainFrameServices(nullptr);
    InstallPlaybackHost(nullptr);
    InstallMessagePoster(nullptr);
    m_frameAttached = false;
}
