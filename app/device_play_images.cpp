/*
 * Turns the open document, or a ready image taken from a file, into data loaded in the MIDI device
 * or the sound engine, and starts it. A document passes through build, checks, converter and load,
 * and is rebuilt when it is modified or g_forceRebuild is set; otherwise play goes straight to the
 * start call. File images skip build and conversion: a load call comes first, and StartLoadedImage
 * starts them later. The connection type picks the path at each stage, and the int results are 1
 * for success and 0 for stop. The replaceable steps in m_steps stand between this flow and the
 * builders, scanner and converter.
 */
#include "app/device_play_images.h"

#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "formats/cnv_library.h"
#include "formats/output_image_builders.h"
#include "formats/smf_image_buffer.h"
#include "formats/smf_voice_usage.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <climits>

namespace {

// Added to the flags of output format 3 when the contents class is 5.
constexpr uint32_t kClass5Flag = 0x8000000;
constexpr uint32_t kGvFlag = 0x4;
constexpr uint32_t kTunletFlags = 0x50;
// The wave number that PlaySong refuses in a converted format 3 song.
constexpr int kMaxWaveNo = 127;

// Copies the stream's bytes, so the result outlives the stream. A stream without data gives an
// empty vector, which PlayTunlet takes as a part with nothing to convert.
std::vector<uint8_t> BytesOf(const CByteStream& stream)
{
    const uint8_t* data = stream.GetData();
    return data ? std::vector<uint8_t>(data, data + stream.GetSize()) : std::vector<uint8_t>();
}

// The song checker of the converter library type 22, over a copy of the
// image.
class CPlaySongChecker final : public ISongChecker {
public:
    int RunMaxVoiceCheck(const uint8_t* image, std::size_t size, int allVoices, int modeCheck, uint8_t& result1,
                         uint8_t& result2, int& reason, uint32_t& libraryResult) override
    {
        // CByteStream takes its size as an int, so a larger image would be cut by the cast below.
        // It is answered as "no checker", the same as a null image.
        if (!image || size > std::size_t(INT_MAX)) {
            reason = CSmfImageBuffer::kReasonNoChecker;
            return 0;
        }
        CByteStream view(image, int(size));
        CSmfImageBuffer buffer;
        buffer.LoadFrom(view);
        return buffer.RunMaxVoiceCheck(allVoices, modeCheck, &result1, &result2, &reason, &libraryResult);
    }
};

// Converter type of output format 4 by chip mode, contents class and maker.
int Format4Type(ChipMode chipMode, ContentsClass contentsClass, int maker)
{
    // A maker not named in a row falls to the last number of that row. In chip mode 3, for
    // example, maker 5 gives 11 for an ordinary class but 10 for class 6, whose row does not list
    // it.
    if (chipMode == chip::kZr3) {
        if (contentsClass == contents::kClass6) return maker == 1 ? 17 : maker == 2 ? 18 : maker == 4 ? 19 : 10;
        return maker == 2 || maker == 5 ? 11 : maker == 3 ? 12 : maker == 4 ? 13 : 10;
    }
    if (chipMode == chip::kZr5) {
        if (contentsClass == contents::kClass6) return maker == 1 ? 30 : maker == 2 ? 31 : maker == 4 ? 32 : 26;
        return maker == 2 ? 27 : maker == 4 ? 28 : maker == 5 ? 36 : 26;
    }
    // Chip modes other than 3 and 5 share type 10, whatever the class and maker.
    return 10;
}

// The classes for which SendSongImage sends section marks and end points after a load.
bool IsSectionClass(ContentsClass contentsClass)
{
    return contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass4 ||
           contentsClass == contents::kClass5 || contentsClass == contents::kClass8;
}

// The time base of a chip-mode-3/5 song in whole ms (0 when it is not one).
int TimebaseMsOf(const CZR1Doc& doc)
{
    // A time base that is not a whole number of milliseconds also gives 0, as rounding would pass
    // on a wrong value: 20000 gives 20, while 4167 leaves a remainder of 167 and gives 0.
    const int micros = doc.GetTimebaseMicros();
    return micros > 0 && micros % 1000 == 0 ? micros / 1000 : 0;
}

} // namespace

CDevicePlayImages::CDevicePlayImages(IPlayImageFrame& frame) : m_frame(frame)
{
    // An empty set makes SetSteps fill in every default, so the steps can be called without
    // testing them first.
    SetSteps({});
}

// Defined here because the header only declares CCnvLibrary, and the unique_ptr needs the complete
// type to delete it.
CDevicePlayImages::~CDevicePlayImages() = default;

// Replaces the whole set: a member left empty gets its default, not the step that was set before.
// A test can therefore replace one step and keep the others real.
void CDevicePlayImages::SetSteps(Steps steps)
{
    m_steps = std::move(steps);
    if (!m_steps.buildSong)
        m_steps.buildSong = [](CZR1Doc& doc, CByteStream& out) { return doc.makeZR3NativeFormat(out, 1, 1, 1); };
    if (!m_steps.buildTunlet)
        m_steps.buildTunlet = [](CZR1Doc& doc, std::array<CByteStream*, 4>& parts) {
            return doc.MakeNativeImageForDevice(*parts[0], *parts[1], *parts[2], *parts[3], 1);
        };
    // The default captures this, which holds because the unique_ptr member keeps the object from
    // being copied.
    if (!m_steps.convert)
        m_steps.convert = [this](CnvParam& param, int type) {
            // Each conversion gets a new library object, which replaces the last one. It stays in
            // m_library after the call because the report step reads from the same object.
            m_library = std::make_unique<CCnvLibrary>();
            return m_library->Convert(&param, CNV_PARAM_SIZE, type, CCnvLibrary::kTo);
        };
    if (!m_steps.report)
        m_steps.report = [this](uint8_t report[4], int type) {
            // Without an earlier default conversion there is no library to ask, and the answer is
            // the failure code that PlaySong shows as a message.
            return m_library ? m_library->GetCnvReport(report, 4, type) : CNV_ERR_FAILED;
        };
    if (!m_steps.scan)
        m_steps.scan = [](const uint8_t* image, std::size_t size, int modeSetting, uint32_t& flags, uint32_t& pcm) {
            CSmfVoiceUsage usage;
            CPlaySongChecker checker;
            // A failed scan leaves flags and pcm as the caller set them, so they count only when
            // the answer is 1.
            if (!usage.Scan(image, size, modeSetting, nullptr, &checker)) return 0;
            flags = usage.GetResultFlags();
            pcm = usage.GetStreamPcmFormats();
            return 1;
        };
    if (!m_steps.usesWave)
        m_steps.usesWave = [](CZR1Doc& doc, int waveNo) { return doc.IsWaveNoUsed(waveNo, -1); };
}

CZR1Doc* CDevicePlayImages::Document() const { return m_frame.GetPlayDocument(); }

uint32_t CDevicePlayImages::ModeFlags(int modeSetting)
{
    // Settings other than 1 and 2 are taken as 0, so a stray profile value such as 5 gives the
    // plain mode bits.
    return COutputImageBuilders::ModeBits(modeSetting == 1 || modeSetting == 2 ? modeSetting : 0);
}

CDevicePlayImages::Conversion CDevicePlayImages::SongConversion(int outputFormat, ChipMode chipMode, ContentsClass contentsClass,
                                                                int makerId, int modeSetting, int timebaseMs,
                                                                bool compressed, bool gvOn, int mobileType)
{
    // Chip mode 5 has its own converter types; any other mode takes the second number of each
    // pair. The factor is the output buffer's size in multiples of the input image, so it must
    // leave room for the largest result expected of that type.
    const bool zr5 = chipMode == chip::kZr5;
    Conversion c;
    c.flags = ModeFlags(modeSetting);
    switch (outputFormat) {
    case 0: c.type = zr5 ? 34 : 9, c.factor = 4; break;
    case 2: c.type = zr5 ? 24 : 7, c.factor = 7; break;
    case 3:
        c.type = zr5 ? 25 : 8, c.factor = 2;
        if (compressed) c.flags |= CNV_FLAG_COMPRESS;
        c.flags |= COutputImageBuilders::TimebaseFlag(timebaseMs);
        if (contentsClass == contents::kClass5) c.flags |= kClass5Flag;
        if (zr5 && gvOn) c.flags |= kGvFlag;
        break;
    case 4:
        c.type = Format4Type(chipMode, contentsClass, makerId), c.factor = 4;
        // Types 13 and 27 come from Format4Type for makers 4 and 2 outside class 6. Mobile types 2
        // and 3 share one flag, 0 adds none, and any other value, such as the profile default of
        // 1, gets the second flag.
        if (c.type == 13 || c.type == 27) {
            if (mobileType == 2 || mobileType == 3) c.flags |= 0x400000;
            else if (mobileType != 0) c.flags |= 0x200000;
        }
        break;
    // A format not listed, such as 1, gives type -1, and PlaySong then sends the image as it was
    // built. The flags set above are not used in that case.
    default: c.type = -1; break;
    }
    return c;
}

// ---------------------------------------------------------------------------
// The song

int CDevicePlayImages::PlaySong(TMidiOutCtrl& engine)
{
    if (!engine.OpenPorts()) return 0;
    CZR1Doc* doc = Document();
    int ok = 1;
    // With no document the build is skipped and ok stays 1, so the start code at the end runs on
    // whatever is already loaded.
    if (doc) {
        const ContentsClass contentsClass = App().GetContentsClass();
        const ChipMode mode = App().GetZRMode();
        // Checked on every play, even when the document has not changed and nothing is rebuilt.
        if (!doc->CheckPlayLimits()) return 0;
        if (doc->IsModified(2) || g_forceRebuild) {
            g_forceRebuild = 0;
            CByteStream smf;
            // A build that reports success but leaves the stream empty stops here too, so the scan
            // and the converter get at least one byte.
            if (!m_steps.buildSong(*doc, smf) || smf.GetSize() <= 0) return 0;
            std::vector<uint8_t> image = BytesOf(smf);

            const int modeSetting = doc->GetZR3ModeSetting();
            // The scan works on the image before conversion. An exceeded voice limit stops each of
            // these classes, while stream PCM formats are treated by class: class 1 refuses them,
            // class 7 ignores them, and classes 2, 3 and 8 only show a message in chip mode 3 and
            // go on.
            if (contentsClass == contents::kClass1 || contentsClass == contents::kClass2 ||
                contentsClass == contents::kClass3 || contentsClass == contents::kClass7 ||
                contentsClass == contents::kClass8) {
                uint32_t flags = 0, pcm = 0;
                if (!m_steps.scan(image.data(), image.size(), modeSetting, flags, pcm)) return 0;
                const bool over = (flags & CSmfVoiceUsage::kLimitExceeded) != 0;
                if (contentsClass == contents::kClass1) {
                    // The comma operator shows the message and then returns 0, as do the similar
                    // returns below.
                    if (over) return ::AppMessageBox(msg::kSaveMonoOverflow), 0;
                    if (pcm) return ::AppMessageBox(msg::kSave8BitPcm), 0;
                } else if (contentsClass == contents::kClass7) {
                    if (over) return ::AppMessageBox(msg::kSaveMonoOverflow), 0;
                } else {
                    if (over) return ::AppMessageBox(msg::kSaveMonoOverflow), 0;
                    if (pcm && mode == chip::kZr3) ::AppMessageBox(msg::kCheck8BitPcm);
                }
            }
            if (contentsClass == contents::kClass2 || contentsClass == contents::kClass3 ||
                contentsClass == contents::kClass8) {
                // -1 means there is no rate to compare. It has to be ruled out before the cast,
                // which would turn it into 4294967295 and put it over nearly any limit.
                const int peak = doc->GetStmPeakRate();
                if (peak != -1 && uint32_t(peak) > GetStmRateLimit()) {
                    ::AppMessageBox(msg::kSaveStreamPcmRate, {MsgArg(unsigned(peak))});
                    return 0;
                }
            }

            const int format = App().GetProfileInt("Setting", "OutputFormat", 3);
            const Conversion c = SongConversion(format, mode, contentsClass, App().GetMakerID(), modeSetting,
                                                TimebaseMsOf(*doc), doc->GetCompress() != 0, App().IsGVOn(),
                                                App().GetProfileInt("Setting", "Mobile Type", 1));
            std::vector<uint8_t> sent;
            if (c.type < 0) {
                sent = std::move(image);
            } else {
                // The product is formed in 64 bits because the converter record holds 32-bit
                // sizes. With factor 7, an image of 700000000 bytes would need 4900000000, above
                // 4294967295, and is reported as an overflow instead of wrapping to a small
                // buffer.
                const uint64_t capacity = uint64_t(c.factor) * image.size();
                if (capacity > UINT32_MAX) return App().ReportConverterError(c.type, CNV_ERR_OUTPUT_OVERFLOW, 0), 0;
                std::vector<uint8_t> output(std::size_t(capacity), 0);
                CnvParam param{};
                param.flags = c.flags;
                param.input = image.data();
                param.inputLength = uint32_t(image.size());
                param.output = output.data();
                param.outputSize = uint32_t(capacity);
                uint32_t result = m_steps.convert(param, c.type);
                // On success the result is the number of bytes written. A count above the buffer's
                // size cannot be valid output, and the resize below would pad it with zeros and
                // send it, so it becomes an error first.
                if (CNV_SUCCEEDED(result) && result > output.size()) result = CNV_ERR_OUTPUT_OVERFLOW;
                // A missing library answers 0: nothing is shown here; the
                // engine's own failure message follows.
                if (result == 0) return 0;
                if (!CNV_SUCCEEDED(result)) {
                    App().ReportConverterError(c.type, result, param.flags);
                    return 0;
                }
                App().ReportConverterWarnings(c.type, param.flags);
                output.resize(result);
                // Format 3 songs that use wave 127 are refused, except in classes 1, 6 and 7. The
                // test runs after the converter, so converter errors and warnings are shown before
                // this message.
                if (format == 3 && contentsClass != contents::kClass1 && contentsClass != contents::kClass6 &&
                    contentsClass != contents::kClass7 && m_steps.usesWave(*doc, kMaxWaveNo)) {
                    ::AppMessageBox(msg::kWave127);
                    return 0;
                }
                // The report belongs to the conversion just made, so it must be read before
                // another convert call replaces the library. A report that cannot be read shows a
                // message and play goes on; 0x80000001 stops it; any other answer stores the four
                // bytes in the document and refreshes the bar.
                if (format == 4 && contents::IsMelodyClass(contentsClass) && contentsClass != contents::kClass6 &&
                    mode == chip::kZr5 && (App().GetMakerID() == 2 || App().GetMakerID() == 5)) {
                    uint8_t report[4] = {};
                    const uint32_t r = m_steps.report(report, c.type);
                    if (r == CNV_ERR_FAILED) ::AppMessageBox(msg::kReportFailed);
                    else if (r == 0x80000001u) return ::AppMessageBox(msg::kReportInadequate), 0;
                    else {
                        doc->SetCnvReportValue(report);
                        m_frame.RefreshReportBar();
                    }
                }
                sent = std::move(output);
            }
            // The image is a local vector, so the device or player is handed its bytes while this
            // call lasts.
            ok = SendSongImage(engine, doc, sent);
        }
    }
    if (!ok) return 0;
    // The device is started by a message and the engine by its player, whose Start answers 0 for
    // success and is turned into 1 here. Any other connection has nothing to start and counts as
    // success.
    if (engine.GetConnectionType() == TMidiOutCtrl::kMidiDevice) return engine.SendStartMessage() ? 1 : 0;
    if (engine.GetConnectionType() >= TMidiOutCtrl::kEngine) return engine.GetSoundPlayer().Start(0) == 0 ? 1 : 0;
    return 1;
}

void CDevicePlayImages::ReinitEngine(TMidiOutCtrl& engine)
{
    engine.GetSoundPlayer().ResetEngine(2, engine.GetCreateMode(2));
    m_frame.RefreshControlBar();
}

void CDevicePlayImages::SendSectionPoints(TMidiOutCtrl& engine, CZR1Doc& doc)
{
    // Section 0's mark and end point go out first, then those of the section being played. When
    // that is section 0, the same pair is sent twice.
    engine.SendPlayMark(uint32_t(doc.GetMarkerTimeMs(0, 0)));
    engine.SendPlayEndPoint(uint32_t(doc.GetSectionLengthMs(0, 0, 0)));
    const int section = engine.GetPlaySection();
    engine.SendPlayMark(uint32_t(doc.GetMarkerTimeMs(section, 0)));
    engine.SendPlayEndPoint(uint32_t(doc.GetSectionLengthMs(section, 0, 0)));
}

// Loads the converted song and then sends the play controls. A failed load is kept in ok rather
// than returned at once, so that EndBusy is reached and the busy state opened below is closed
// again.
int CDevicePlayImages::SendSongImage(TMidiOutCtrl& engine, CZR1Doc* doc, const std::vector<uint8_t>& image)
{
    const int connection = engine.GetConnectionType();
    const ContentsClass contentsClass = App().GetContentsClass();
    App().BeginBusy(6);
    int ok = 1;
    if (connection == TMidiOutCtrl::kEngine) ReinitEngine(engine);
    engine.SendRepeat(g_repeatOn);
    if (connection == TMidiOutCtrl::kMidiDevice) {
        engine.SendUploadBegin();
        if (contents::IsMelodyClass(contentsClass)) m_frame.SendDeviceProfile();
        // The upload is closed with SendUploadEnd only when all the pieces went out.
        ok = engine.SendSongPieces(image.data(), image.size());
        if (ok) engine.SendUploadEnd();
    } else if (connection >= TMidiOutCtrl::kEngine) {
        CZrSoundPlayer& player = engine.GetSoundPlayer();
        // The player's old data is closed and unloaded before the new image is loaded. A negative
        // answer from Load is a failure, and Open is then left out.
        player.CloseData(0);
        player.Unload(0);
        ok = player.Load(image.data(), int(image.size()), 1, nullptr, nullptr) >= 0;
        if (ok) player.Open(0, 0);
    }
    if (ok && doc && IsSectionClass(contentsClass)) SendSectionPoints(engine, *doc);
    if (connection >= TMidiOutCtrl::kEngine) engine.GetSoundPlayer().Standby(0);
    // Marked only after a successful load, so a failed one does not record the document as sent.
    if (ok && doc) doc->SetModified(4);
    // The offset must be read before ClearPositionEdit empties the entry. The entered position
    // thus serves one load.
    engine.SendSeek(uint32_t(m_frame.GetPositionEditOffset()), 1);
    m_frame.ClearPositionEdit();
    if (doc) engine.SetPosition(doc->GetMarkerTimeMs(engine.GetPlaySection(), 0));
    engine.SendKeyControl(m_frame.GetKeyControlValue());
    engine.SendTempoControl(m_frame.GetTempoControlValue());
    App().EndBusy();
    return ok;
}

// ---------------------------------------------------------------------------
// Tunlet songs (contents class 4)

void CDevicePlayImages::StartSlotTransport(TMidiOutCtrl& engine)
{
    // A rewind or an entered position leads to a seek before the transport call. The rewind mark
    // is cleared last, since the test reads it, so the next start does not seek again on its
    // account.
    const int slot = engine.GetCurrentSlot();
    if (engine.IsRewind() || m_frame.IsPositionEntered()) {
        engine.SendSlotSeek(slot, uint32_t(m_frame.GetPositionEditOffset()));
        m_frame.ClearPositionEdit();
        engine.SendSlotTransport(slot, 1);
    } else {
        engine.SendSlotTransport(slot, 3);
    }
    engine.ClearRewind();
}

int CDevicePlayImages::StartPlayer(TMidiOutCtrl& engine)
{
    const int connection = engine.GetConnectionType();
    if (connection == TMidiOutCtrl::kMidiDevice) {
        StartSlotTransport(engine);
        return 1;
    }
    if (connection >= TMidiOutCtrl::kEngine) {
        // The player's value runs opposite to g_repeatOn: 0 while repeat is on, 1 while it is off.
        // SendRepeat, by contrast, takes g_repeatOn as it is.
        engine.GetSoundPlayer().SetRepeat(g_repeatOn ? 0 : 1);
        return engine.GetSoundPlayer().Start(0) == 0 ? 1 : 0;
    }
    return 1;
}

int CDevicePlayImages::PlayTunlet(TMidiOutCtrl& engine)
{
    if (!engine.OpenPorts()) return 0;
    CZR1Doc* doc = Document();
    // Without a document, whatever the slots already hold is started.
    if (!doc) return StartPlayer(engine);
    const int connection = engine.GetConnectionType();
    if (doc->IsModified(2) || g_forceRebuild) {
        g_forceRebuild = 0;
        CByteStream p1, p2, p3, p4;
        std::array<CByteStream*, 4> parts{&p1, &p2, &p3, &p4};
        if (!m_steps.buildTunlet(*doc, parts)) return 0;
        const chip::Profile& row = chip::ProfileOf(App().GetZRMode());
        // A chip mode whose profile does not use converters still has its parts converted, with
        // this fixed type.
        const int type = row.UsesConverters() ? row.tunletConverter : cnvtype::kZr3OrvaTunlet;
        const uint32_t flags = kTunletFlags | ModeFlags(doc->GetZR3ModeSetting());
        for (std::size_t n = 0; n < 4; ++n) {
            std::vector<uint8_t> input = BytesOf(*parts[n]);
            // Emptied before the test, so a part that has no data now does not leave its image
            // from an earlier play in the slot.
            m_tunlet[n].clear();
            if (input.empty()) continue;
            std::vector<uint8_t> output(2 * input.size(), 0);
            CnvParam param{};
            param.flags = flags;
            param.input = input.data();
            param.inputLength = uint32_t(input.size());
            param.output = output.data();
            param.outputSize = uint32_t(output.size());
            uint32_t result = m_steps.convert(param, type);
            // The same guard as for a song: a count beyond the buffer, here twice the part's size,
            // becomes an error before the resize.
            if (CNV_SUCCEEDED(result) && result > output.size()) result = CNV_ERR_OUTPUT_OVERFLOW;
            if (result == 0) return 0;
            if (!CNV_SUCCEEDED(result)) {
                App().ReportConverterError(type, result, param.flags);
                return 0;
            }
            output.resize(result);
            m_tunlet[n] = std::move(output);
        }
        if (connection == TMidiOutCtrl::kEngine || connection == TMidiOutCtrl::kEngineType2) ReinitEngine(engine);
        if (connection == TMidiOutCtrl::kMidiDevice) {
            // All four slots are cleared first, because the loop below skips empty images and
            // would leave their old data on the device.
            for (int slot = 0; slot < 4; ++slot) engine.SendSlotClear(slot);
            int first = -1, mask = 0;
            for (int slot = 0; slot < 4; ++slot) {
                const std::vector<uint8_t>& image = m_tunlet[std::size_t(slot)];
                if (image.empty()) continue;
                // SendSlotData counts slots from 1, while the other slot calls count from 0: the
                // third image goes out as 3 and is made ready as 2.
                if (!engine.SendSlotData(slot + 1, image.data(), image.size(), true)) return 0;
                engine.SendSlotReady(slot);
                // The first filled slot leads and the later ones become bits of the link mask.
                // With images in slots 1, 2 and 3, first is 1 and mask is 4 + 8 = 12. A single
                // image leaves the mask at 0, and no link is sent.
                if (first < 0) first = slot;
                else mask |= 1 << slot;
            }
            engine.SetCurrentSlot(first < 0 ? 0 : first);
            if (mask != 0) engine.SendSlotLink(engine.GetCurrentSlot(), mask);
            engine.SendSlotRepeat(engine.GetCurrentSlot(), g_repeatOn ? 0 : 1);
        } else if (connection >= TMidiOutCtrl::kEngine) {
            CZrSoundPlayer& player = engine.GetSoundPlayer();
            for (int slot = 0; slot < 4; ++slot) {
                // Removed even when the new image is empty, so an unused slot does not keep
                // playing old data.
                player.RemoveTunletData(slot);
                const std::vector<uint8_t>& image = m_tunlet[std::size_t(slot)];
                if (!image.empty() && player.SetTunletData(slot, image.data(), int(image.size()), 1) < 0) return 0;
            }
            // Linked after the loop, when all four slots hold their final contents.
            player.LinkTunletSlots();
            SendSectionPoints(engine, *doc);
            if (engine.IsRewind() || m_frame.IsPositionEntered()) {
                engine.SendSlotSeek(engine.GetCurrentSlot(), uint32_t(m_frame.GetPositionEditOffset()));
                m_frame.ClearPositionEdit();
                engine.SetPosition(doc->GetMarkerTimeMs(engine.GetPlaySection(), 0));
            }
        }
        // The failure returns above skip this mark, so a load that broke off is not recorded as
        // done.
        doc->SetModified(4);
    }
    return StartPlayer(engine);
}

// ---------------------------------------------------------------------------
// Files of the Direct Play and File List windows

int CDevicePlayImages::LoadToPlayer(TMidiOutCtrl& engine, const std::vector<uint8_t>& image)
{
    // Replaces the player's song and leaves it open and on standby, not started. An image the
    // player rejects is reported to the user here, so callers only pass on the 0.
    CZrSoundPlayer& player = engine.GetSoundPlayer();
    player.CloseData(0);
    player.Unload(0);
    if (player.Load(image.data(), int(image.size()), 1, nullptr, nullptr) < 0) {
        ::AppMessageBox(msg::kPlayIllegalStream);
        return 0;
    }
    engine.SendMasterVolume(App().GetMasterVolume());
    player.Open(0, 0);
    player.Standby(0);
    return 1;
}

// Sends the image as it is, with no scan or conversion, so it must already be in the form the
// device or engine plays.
int CDevicePlayImages::LoadFileImage(TMidiOutCtrl& engine, const std::vector<uint8_t>& image)
{
    if (!engine.OpenPorts()) return 0;
    const int connection = engine.GetConnectionType();
    if (connection == TMidiOutCtrl::kEngine) ReinitEngine(engine);
    engine.SendRepeat(g_repeatOn);
    int ok = 1;
    if (connection == TMidiOutCtrl::kMidiDevice) {
        engine.SendUploadBegin();
        if (contents::IsMelodyClass(App().GetContentsClass())) m_frame.SendDeviceProfile();
        ok = engine.SendSongPieces(image.data(), image.size());
        if (ok) engine.SendUploadEnd();
    } else if (connection >= TMidiOutCtrl::kEngine) {
        ok = LoadToPlayer(engine, image);
    }
    // A failed load returns before the key and tempo controls are sent.
    if (!ok) return 0;
    engine.SendKeyControl(m_frame.GetKeyControlValue());
    engine.SendTempoControl(m_frame.GetTempoControlValue());
    return 1;
}

int CDevicePlayImages::LoadFileTunlet(TMidiOutCtrl& engine, const std::vector<uint8_t>& image)
{
    if (!engine.OpenPorts()) return 0;
    // The whole set is emptied first, so the file's image in slot 0 is not mixed with parts of an
    // earlier song.
    m_tunlet = {};
    m_tunlet[0] = image;
    const int connection = engine.GetConnectionType();
    if (connection == TMidiOutCtrl::kEngine || connection == TMidiOutCtrl::kEngineType2) ReinitEngine(engine);
    if (connection == TMidiOutCtrl::kMidiDevice) {
        for (int slot = 0; slot < 4; ++slot) engine.SendSlotClear(slot);
        // Slot number 1 here and slot 0 in the calls below are the same slot, as SendSlotData
        // counts from 1.
        if (!engine.SendSlotData(1, image.data(), image.size(), true)) return 0;
        engine.SendSlotReady(0);
        engine.SetCurrentSlot(0);
        engine.SendSlotRepeat(0, g_repeatOn ? 0 : 1);
    } else if (connection >= TMidiOutCtrl::kEngine) {
        CZrSoundPlayer& player = engine.GetSoundPlayer();
        player.SetRepeat(g_repeatOn ? 0 : 1);
        // All four slots are emptied, since the file fills only the first and the link below would
        // otherwise take in leftovers.
        for (int slot = 0; slot < 4; ++slot) player.RemoveTunletData(slot);
        if (player.SetTunletData(0, image.data(), int(image.size()), 1) < 0) {
            ::AppMessageBox(msg::kPlayIllegalStream);
            return 0;
        }
        player.LinkTunletSlots();
    }
    return 1;
}

int CDevicePlayImages::StartLoadedImage(TMidiOutCtrl& engine)
{
    // Needs g_fileImageLoaded, which is only read here; the caller of the load functions has to
    // set it before starting.
    if (!engine.OpenPorts() || !g_fileImageLoaded) return 0;
    const int connection = engine.GetConnectionType();
    const ContentsClass contentsClass = App().GetContentsClass();
    if (connection == TMidiOutCtrl::kMidiDevice) {
        // Class 4 images lie in slots and need the slot transport, while the other classes up to 8
        // start with the song message. A class outside that range sends nothing and still answers
        // 1.
        if (contentsClass == contents::kClass4) StartSlotTransport(engine);
        else if (contents::IsClass1To8(contentsClass)) engine.SendStartMessage();
        return 1;
    }
    if (connection >= TMidiOutCtrl::kEngine) {
        // Set again at each start, so a change of the repeat setting since the load takes effect.
        engine.GetSoundPlayer().SetRepeat(g_repeatOn ? 0 : 1);
        return engine.GetSoundPlayer().Start(0) == 0 ? 1 : 0;
    }
    return 1;
}
