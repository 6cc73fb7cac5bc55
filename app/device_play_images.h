#pragma once
#include "core/services/modes.h"
#include "formats/cnv_interface.h"
#include "playback/playback_host.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CByteStream;
class CCnvLibrary;
class CZR1Doc;

// What the play images ask of the main frame: the song, the position
// display, the key and tempo controls and the bars to refresh. The rest
// (modes, profile values, messages, busy dialog) comes through App().
class IPlayImageFrame {
public:
    virtual ~IPlayImageFrame() = default;
    // The open song, or null.
    virtual CZR1Doc* GetPlayDocument() = 0;
    // The device profile to the device (melody classes before an upload).
    virtual void SendDeviceProfile() = 0;
    // The entered play position minus its range's start (0 when none).
    virtual int GetPositionEditOffset() const = 0;
    virtual bool IsPositionEntered() const = 0;
    virtual void ClearPositionEdit() = 0;
    virtual int GetKeyControlValue() const = 0;
    virtual int GetTempoControlValue() const = 0;
    virtual void RefreshControlBar() = 0;
    virtual void RefreshReportBar() = 0;
};

// The play images of chip modes 3 and 5: the song image built from the
// document and converted by the profile's output format, the four Tunlet
// images of contents class 4, and the ready images of files, handed to the
// device (connection 1) or the sound engine (2 to 4) and started. Installed
// by the main frame while it lives.
class CDevicePlayImages final : public IDevicePlayImages {
public:
    // The steps that reach outside the program, replaceable by tests: the
    // document's tool SMF image and Tunlet part images, one converter call
    // (its result; the record's output count is set on success) and the
    // conversion report of the library of the last call, the mono-mode scan
    // (1 when the image may be used; flags and stream-PCM formats as
    // CSmfVoiceUsage gives them).
    struct Steps {
        std::function<int(CZR1Doc&, CByteStream&)> buildSong;
        std::function<int(CZR1Doc&, std::array<CByteStream*, 4>&)> buildTunlet;
        std::function<uint32_t(CnvParam&, int type)> convert;
        std::function<uint32_t(uint8_t report[4], int type)> report;
        std::function<int(const uint8_t*, std::size_t, int modeSetting, uint32_t& flags, uint32_t& pcmFormats)> scan;
        std::function<bool(CZR1Doc&, int waveNo)> usesWave;
    };

    explicit CDevicePlayImages(IPlayImageFrame& frame);
    ~CDevicePlayImages() override;
    void SetSteps(Steps steps);

    int PlaySong(TMidiOutCtrl& engine) override;
    int PlayTunlet(TMidiOutCtrl& engine) override;
    int LoadFileImage(TMidiOutCtrl& engine, const std::vector<uint8_t>& image) override;
    int LoadFileTunlet(TMidiOutCtrl& engine, const std::vector<uint8_t>& image) override;
    int StartLoadedImage(TMidiOutCtrl& engine) override;

    // The converter type, output buffer factor (of the image size) and the
    // flags of a song conversion, by output format; type -1 sends the tool
    // image unconverted.
    struct Conversion {
        int type = -1;
        uint32_t factor = 0;
        uint32_t flags = 0;
    };
    static Conversion SongConversion(int outputFormat, ChipMode chipMode, ContentsClass contentsClass, int makerId,
                                     int modeSetting, int timebaseMs, bool compressed, bool gvOn, int mobileType);
    // The low flag byte of a mode setting: 1, 3 or 11 (1 for other values).
    static uint32_t ModeFlags(int modeSetting);

private:
    int SendSongImage(TMidiOutCtrl& engine, CZR1Doc* doc, const std::vector<uint8_t>& image);
    void ReinitEngine(TMidiOutCtrl& engine);
    void SendSectionPoints(TMidiOutCtrl& engine, CZR1Doc& doc);
    // The slot transport when nothing has to be loaded: 1 (from the
    // position, after a slot seek) or 3 (from the start).
    void StartSlotTransport(TMidiOutCtrl& engine);
    int StartPlayer(TMidiOutCtrl& engine);
    int LoadToPlayer(TMidiOutCtrl& engine, const std::vector<uint8_t>& image);
    CZR1Doc* Document() const;

    IPlayImageFrame& m_frame;
    Steps m_steps;
    // The library of the last conversion, so that its report can be read.
    std::unique_ptr<CCnvLibrary> m_library;
    // The Tunlet images last loaded to the four slots (empty: none).
    std::array<std::vector<uint8_t>, 4> m_tunlet;
};
