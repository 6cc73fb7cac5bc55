// The application's board play: the song image put on the evaluation board,
// its start, stop and rewind, the play counter, and the MIDI thru link's
// connection.
#include "app/app_device.h"

#include "app/kwt_app.h"

#include "core/chunks/byte_stream.h"
#include "core/document/zr1_doc.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

void CAppDevice::SetBoardReadTimeout(unsigned ms)
{
    m_boardReadTimeoutMs = ms;
    if (m_pBoardLink) m_pBoardLink->SetReadTimeout(ms);
}

bool CAppDevice::UploadZr1ImageToBoard()
{
    if (!m_pBoardLink || !m_app.GetDocument()) return false;
    std::uint8_t block[272];
    m_app.GetDocument()->GetSetupBlock(block, 0);
    CByteStream image;
    std::string reason;
    if (!m_app.BuildZr1Image(image, block, reason)) {
        m_app.GetDocument()->SetModified(0);
        return false;
    }
    // A built image counts as the board's only once it is on the board.
    m_bBoardImageLoaded = false;
    if (image.GetSize() >= CKwtApp::kBoardImageLimit) {
        m_app.AppMessageBox(msg::kZr1TooLarge);
        return false;
    }
    if (m_pBoardLink->UploadImage(image.GetData(), image.GetSize()) != 1) return false;
    m_bBoardImageLoaded = true;
    return true;
}

int CAppDevice::StartBoardPlay()
{
    if (!m_pBoardLink || !m_bBoardImageLoaded) return 0;
    return m_pBoardLink->StartPlay(m_boardPlayFlag, m_app.GetMasterVolume(), m_app.GetHeadphoneVolume());
}

int CAppDevice::SendBoardVolumes()
{
    if (!m_pBoardLink) return 0;
    const int sp = m_app.GetSpeakerVolume();
    const int hp = m_app.GetHeadphoneVolume();
    if (m_boardVolumesLink == m_pBoardLink.get() && m_boardVolumesSent[0] == sp && m_boardVolumesSent[1] == hp)
        return 1;
    if (m_pBoardLink->SetVolumes(sp, hp) != 1) return 0;
    m_boardVolumesLink = m_pBoardLink.get();
    m_boardVolumesSent[0] = sp;
    m_boardVolumesSent[1] = hp;
    return 1;
}

int CAppDevice::RewindBoardPlay()
{
    if (!m_pBoardLink || !m_bBoardImageLoaded) return 0;
    m_boardPausePosition = 0;
    return 1;
}

bool CAppDevice::ReadBoardCounter(int& value)
{
    return m_pBoardLink && m_pBoardLink->ReadCounter(value, m_boardVersion) == 1;
}

void CAppDevice::InstallMidiThruSeam()
{
    m_app.GetSeams().connectMidiThru = [this](int thruIn, int thruOut) {
        // The engine forgets the output it borrowed before the link closes
        // it.
        if (m_app.GetFrame()) m_app.GetFrame()->GetMidiOutCtrl().ReleaseMidiOut();
        m_app.GetMidiThru().SetInDevice(thruIn);
        m_app.GetMidiThru().SetOutDevice(thruOut);
        m_app.GetMidiThru().Connect();
    };
}
