/*
 * Stands in for the main frame during a batch run, owning the playback engine, the document
 * wrapper and the play images. The constructor builds these and then registers the frame with the
 * program services; the destructor undoes that. Most other calls pass straight to the application,
 * which holds the document, the chip mode and the profile values.
 */
#include "app/batch/batch_frame.h"

#include "app/kwt_app.h"
#include "app/program_services.h"
#include "core/services/modes.h"
#include "core/voices/voice_library.h"
#include "playback/midi_out_ctrl.h"

using namespace settings;

CBatchFrame::CBatchFrame(CKwtApp& app) : m_app(app)
{
    m_fmmMode = app.GetProfileInt(kSectionSetting, "FMMMode", 0) != 0;
    m_engine = std::make_unique<TMidiOutCtrl>();
    // Read once, so later changes in the application do not alter what IsGvAvailableAtStart
    // answers.
    m_gvAvailableAtStart = app.IsGVAvailable();
    m_playDoc = std::make_unique<CPlaybackDocument>();
    m_playImages = std::make_unique<CDevicePlayImages>(*this);
    // Comes last because it dereferences the engine and the play images.
    app.Services().AttachMainFrame({*this, *this, *this, *m_engine, *m_playImages, *this});
}

CBatchFrame::~CBatchFrame()
{
    m_engine->Stop();
    // Detached here, while the members handed over still exist; they are destroyed after this
    // body. The services may already be gone, hence the test.
    if (CProgramServices* services = m_app.GetServices()) services->DetachMainFrame();
}

// The transport's Stop without its bars: the engine or the board stops, and
// a MIDI device of chip mode 3 gets its MIDI thru back.
void CBatchFrame::StopPlayback()
{
    if (m_app.GetProfileValue(kOutputType) == 1) m_engine->Stop();
    else m_app.StopBoardPlay();
    if (m_app.GetZRMode() == chip::kZr3 && m_engine->GetConnectionType() == TMidiOutCtrl::kMidiDevice) {
        if (auto& connect = m_app.GetSeams().connectMidiThru)
            connect(m_app.GetProfileValue(kMIDIDeviceThruIn), m_app.GetProfileValue(kMIDIDeviceThruOut));
    }
}

// The board plays only when a run starts it, which a batch run never does.
bool CBatchFrame::IsStopped() const
{
    return m_app.GetProfileValue(kOutputType) != 1 || !m_engine->IsBusy();
}

void CBatchFrame::SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu)
{
    m_frameMenu = frameMenu;
    m_docMenu = docMenu;
}

void CBatchFrame::SetMasterVolume(int value)
{
    // A value with bit 7 set becomes 127, so 128 and 200 both give 127 while 100 passes unchanged.
    m_app.SetMasterVolume((value & 0x80) ? 127 : value);
}

IPlaybackDocument* CBatchFrame::GetDocument()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return nullptr;
    // One wrapper is pointed at the current document on each call, so a pointer returned earlier
    // follows it too.
    m_playDoc->SetDocument(doc);
    return m_playDoc.get();
}

int CBatchFrame::VoiceBankToIndex(int value) { return CVoiceLibrary::ToIndex(value); }

void CBatchFrame::GetDeviceProfile(uint8_t profile[4])
{
    // Set beforehand, so an entry the application leaves untouched reads 255 for the first and 0
    // for the others.
    profile[0] = 255;
    profile[1] = profile[2] = profile[3] = 0;
    m_app.GetDeviceProfile(profile[0], profile[1], profile[2], profile[3]);
}

int CBatchFrame::GetPellamModeKind() { return m_app.GetPellamModeKind(); }
IMidiThruLink* CBatchFrame::GetThruLink() { return &m_app.GetMidiThru(); }
CZR1Doc* CBatchFrame::GetPlayDocument() { return m_app.GetDocument(); }
void CBatchFrame::SendDeviceProfile() { m_app.SendDeviceProfile(); }
