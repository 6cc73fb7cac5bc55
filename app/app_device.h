#pragma once
#include "core/services/app_services.h"
#include "core/services/modes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CBoardLink;
class CKwtApp;

// The sound hardware behind the application: the serial link to the
// evaluation board and the board play, the engine's connection, the
// firmware check and upload, the device check, profile and reset, and the
// MIDI thru link's connection. A part the application owns, with the
// device's state as its own; it reaches the application only through its
// public members, and CKwtApp keeps its names as forwarders.
class CAppDevice {
public:
    explicit CAppDevice(CKwtApp& app);
    ~CAppDevice();
    CAppDevice(const CAppDevice&) = delete;
    CAppDevice& operator=(const CAppDevice&) = delete;

    // Serial port and device set-up (app/app_device.cpp).
    bool OpenComPort(int port);
    int InitDevice(ChipMode chipFamily, bool notify);
    bool CheckFirmware(ChipMode chipFamily);
    int DownloadFirmware(ChipMode chipFamily, const void* data, int size, int flag);
    bool CheckDevice(ChipMode chipFamily, bool show);
    bool CheckDevice(ChipMode chipFamily, bool show, std::string& reason);
    bool CheckZr3Device(std::string& message);
    bool CheckZr5Device(std::string& message);
    void ResetDevice();
    void SendDeviceProfile();
    void GetDeviceProfile(std::uint8_t& kind, std::uint8_t& a, std::uint8_t& b, std::uint8_t& c) const;
    void ApplyBlinkSettings();
    void ConfirmResetDevice(bool ask, bool notify);
    void OnFirmwareUpload();
    [[noreturn]] void EndAfterDeviceFailure(int messageId);
    bool ReadBoardStatus(char status[2]);
    bool IsBoardAlive();
    int StopBoardPlay();
    int SetupBoardPlay(int octave, const std::uint8_t* words, int keyCode, int lengthType);
    std::string ComPortDevice(int port) const;
    static std::vector<std::uint8_t> BuiltInFirmware();

    // Board play and the MIDI thru link (app/app_board.cpp).
    void SetBoardReadTimeout(unsigned ms);
    bool UploadZr1ImageToBoard();
    int StartBoardPlay();
    int SendBoardVolumes();
    int RewindBoardPlay();
    bool ReadBoardCounter(int& value);
    void InstallMidiThruSeam();

    // The device's state.
    CBoardLink* GetBoardLink() const { return m_pBoardLink.get(); }
    void CloseBoardLink();
    int GetComPort() const { return m_comPort; }
    // What the last OpenComPort that failed saw, for a line on standard
    // error: no port (with the system's reason), or a port where no board
    // answered.
    const std::string& GetPortFailure() const { return m_portFailure; }
    void SetComPort(int port) { m_comPort = port; }
    int GetBoardVersion() const { return m_boardVersion; }
    void SetBoardImageLoaded(bool loaded) { m_bBoardImageLoaded = loaded; }

private:
    std::string ExitReason(int reasonId, const std::vector<MsgArg>& args = {}) const;
    std::string UnknownChipModeReason() const;

    CKwtApp& m_app;
    std::unique_ptr<CBoardLink> m_pBoardLink;
    int m_comPort = 0;
    int m_boardPlayFlag = 0;
    bool m_bBoardImageLoaded = false;
    int m_boardPausePosition = 0;
    int m_boardVersion = 0;
    std::string m_portFailure;
    // The volumes the board was last given, and over which link.
    const CBoardLink* m_boardVolumesLink = nullptr;
    int m_boardVolumesSent[2] = {-1, -1};
    unsigned m_boardReadTimeoutMs = 15000;
};
