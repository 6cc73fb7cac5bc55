/*
 * Checks how raw track bytes become a list of events with absolute times, lengths and kinds. Most
 * images are put together by hand, so that single bytes can be cut, overlong or misplaced; Parse
 * reads them and the getters show what was stored. Classify, which gives an event its kind, is
 * also called directly. The last test writes an image with the tool's own writers and parses it,
 * which ties the two sides to the same byte layout.
 */
#include "formats/smf_track.h"

#include "core/chunks/byte_stream.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A format-0 image: the 14-byte header with `division`, then one track of
// `events` whose stated length is `statedLength` (the real length when -1).
Bytes Image(const Bytes& events, uint16_t division = 480, long statedLength = -1)
{
    // These 18 bytes and the four length bytes after them put the first event at offset 22.
    Bytes image = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1,
                   static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division), 'M', 'T', 'r', 'k'};
    const uint32_t n = statedLength < 0 ? static_cast<uint32_t>(events.size()) : static_cast<uint32_t>(statedLength);
    // MIDI files store numbers with the highest byte first: a length of 4 becomes 0, 0, 0, 4.
    for (int shift = 24; shift >= 0; shift -= 8) image.push_back(static_cast<uint8_t>(n >> shift));
    image.insert(image.end(), events.begin(), events.end());
    return image;
}

int Parse(CSmfTrack& track, const Bytes& image)
{
    return track.Parse(image.data(), static_cast<int>(image.size()));
}

uint8_t KindOf(const Bytes& event)
{
    return CSmfEvent::Classify(event.data(), static_cast<uint32_t>(event.size()));
}

} // namespace

TEST(SmfEvent, ClassifiesByStatusMakerCommandAndCueText)
{
    struct Case {
        const char* what;
        Bytes bytes;
        uint8_t kind;
    };
    // For system exclusive the bytes at offsets 5 and 6 decide the kind: 7D 01 is song info
    // whatever stands at offsets 2 to 4. A message of length 4 ends before offset 6 and stays
    // kSmfOther. A cue needs meta type 07, the exact text length and all of its bytes, so START
    // with length 6 or cut after STA is no cue. Channel numbers play no part: 0x93 is a note just
    // like 0x80.
    const Case cases[] = {
        {"note-on", {0x93, 60, 100}, kSmfNote},
        {"note-off", {0x80, 60, 0}, kSmfNote},
        {"control change", {0xB0, 7, 100}, kSmfOtherChannel},
        {"program change", {0xC2, 5}, kSmfOtherChannel},
        {"master volume", {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 0x64, 0xF7}, kSmfMasterVolume},
        {"channel setup", {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7D, 0x02, 0xF7}, kSmfChannelSetup},
        {"voice def", {0xF0, 0x06, 0x43, 0x79, 0x07, 0x7F, 0x01, 0xF7}, kSmfVoiceDef},
        {"wave data", {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F, 0x05, 0xF7}, kSmfWaveData},
        {"song info", {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7D, 0x01, 0xF7}, kSmfSongInfo},
        {"maker bytes are not compared", {0xF0, 0x05, 0x00, 0x00, 0x00, 0x7D, 0x01}, kSmfSongInfo},
        {"sysex of length 4", {0xF0, 0x04, 0x43, 0x79, 0x06, 0x7F}, kSmfOther},
        {"sysex length beyond its bytes", {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F}, kSmfOther},
        {"other maker command", {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F, 0x0B, 0xF7}, kSmfOther},
        {"START", {0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T'}, kSmfCueStart},
        {"STOP", {0xFF, 0x07, 0x04, 'S', 'T', 'O', 'P'}, kSmfCueStop},
        {"START of length 6", {0xFF, 0x07, 0x06, 'S', 'T', 'A', 'R', 'T', 'X'}, kSmfOther},
        {"START cut short", {0xFF, 0x07, 0x05, 'S', 'T', 'A'}, kSmfOther},
        {"START as a marker", {0xFF, 0x06, 0x05, 'S', 'T', 'A', 'R', 'T'}, kSmfOther},
        {"end of track", {0xFF, 0x2F, 0x00}, kSmfOther},
        {"empty", {}, kSmfOther},
    };
    for (const auto& c : cases) EXPECT_EQ(KindOf(c.bytes), c.kind) << c.what;
}

TEST(SmfTrack, ParsesEventsWithAbsoluteTimesAndTheLastNoteOff)
{
    // The length 0x16 is 22: five bytes from 43 to 03, sixteen of 0x11 and the closing F7. With F0
    // and the length byte the event has 24 bytes; the leading 0x00 is its delta time and does not
    // belong to it.
    Bytes longSysEx = {0x00, 0xF0, 0x16, 0x43, 0x79, 0x06, 0x7D, 0x03};
    longSysEx.insert(longSysEx.end(), 16, 0x11);
    longSysEx.push_back(0xF7);
    // A delta time carries seven bits per byte, so 81 00 is 1 * 128 + 0 = 128. The sums 128, 128 +
    // 16 = 144 and 144 + 32 = 176 are the times expected below.
    Bytes events = {
        0x00, 0xFF, 0x51, 0x03, 0x00, 0x04, 0x12,   // tick length
        0x00, 0xFF, 0x07, 0x05, 'S', 'T', 'A', 'R', 'T',
        0x81, 0x00, 0x90, 60, 100,                  // +128
        0x10, 0xC1, 0x05,                           // +16
        0x20, 0x90, 60, 0,                          // +32: note-on velocity 0 ends the note
    };
    events.insert(events.end(), longSysEx.begin(), longSysEx.end());
    const Bytes tail = {0x00, 0xFF, 0x2F, 0x00, 0x90, 0x01};   // bytes after the end are not read
    events.insert(events.end(), tail.begin(), tail.end());

    CSmfTrack track;
    ASSERT_EQ(Parse(track, Image(events, 96)), 1);
    EXPECT_EQ(track.GetDivision(), 96);
    EXPECT_TRUE(track.GetName().empty());
    // The end-of-track is stored as an event too and is the seventh.
    ASSERT_EQ(track.GetEventCount(), 7);
    struct Expect {
        uint32_t time, length;
        uint8_t kind;
    };
    // Lengths count the status, type and length bytes but not the delta time: the tick length is
    // FF 51 03 and three data bytes, so 6.
    const Expect expected[] = {
        {0, 6, kSmfOther}, {0, 8, kSmfCueStart}, {128, 3, kSmfNote}, {144, 2, kSmfOtherChannel},
        {176, 3, kSmfNote}, {176, 24, kSmfOther}, {176, 3, kSmfOther},
    };
    for (int i = 0; i < 7; ++i) {
        const CSmfEvent* e = track.GetEvent(i);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetTime(), expected[i].time) << i;
        EXPECT_EQ(e->GetLength(), expected[i].length) << i;
        EXPECT_EQ(e->GetKind(), expected[i].kind) << i;
    }
    // An event longer than the inline bytes keeps all its bytes.
    EXPECT_EQ(0, std::memcmp(track.GetEvent(5)->GetData(), longSysEx.data() + 1, 24));
    EXPECT_EQ(track.GetLastNoteOffTime(), 176u);
    // An index past either end gives null, not a stale or neighbouring event.
    EXPECT_EQ(track.GetEvent(7), nullptr);
    EXPECT_EQ(track.GetEvent(-1), nullptr);
}

TEST(SmfTrack, ATrackWithoutEndOfTrackIsReadToItsStatedLength)
{
    const Bytes events = {0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0};
    // The stated length 4 covers the delta time and the note-on. The note-off lies in the image
    // but outside the track, so no note-off time is found.
    Bytes image = Image(events, 480, 4);   // only the first event is inside the track
    CSmfTrack track;
    ASSERT_EQ(Parse(track, image), 1);
    EXPECT_EQ(track.GetEventCount(), 1);
    EXPECT_EQ(track.GetLastNoteOffTime(), 0u);

    ASSERT_EQ(Parse(track, Image(events)), 1);
    // The same track object is parsed again: two events, not three, show that Parse drops those of
    // the earlier image.
    EXPECT_EQ(track.GetEventCount(), 2);
    EXPECT_EQ(track.GetLastNoteOffTime(), 0x60u);
}

TEST(SmfTrack, RefusesMalformedTracksAndKeepsWhatWasReadBefore)
{
    // Its note-off at tick 16 would give a last note-off time of 16 if parsing went on to a good
    // end; the failing cases below must report 0.
    const Bytes goodNote = {0x00, 0x90, 60, 100, 0x10, 0x80, 60, 0};
    struct Case {
        const char* what;
        Bytes image;
        int eventsBefore;
    };
    auto withNote = [&](const Bytes& rest) {
        Bytes e = goodNote;
        e.insert(e.end(), rest.begin(), rest.end());
        return Image(e);
    };
    // This parser refuses running status, so 61 in the place of a status byte ends the parse.
    // Variable-length numbers may take four bytes at most: 8F FF FF 7F is still read, as
    // 33,554,431, and fails because the track is shorter. Faults inside the track keep the two
    // events read before them. A track length beyond the image is found before the first event,
    // hence the count of 0.
    const Case cases[] = {
        {"running status", withNote({0x10, 61, 100}), 2},
        {"data byte first", Image({0x00, 0x3C, 0x40}), 0},
        {"delta of five bytes", withNote({0x81, 0x80, 0x80, 0x80, 0x00, 0x90, 1, 1}), 2},
        {"sysex length of five bytes", withNote({0x00, 0xF0, 0x81, 0x80, 0x80, 0x80, 0x00}), 2},
        {"sysex longer than the track", withNote({0x00, 0xF0, 0x7F, 0x43, 0xF7}), 2},
        {"meta longer than the track", withNote({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'}), 2},
        {"note cut by the track end", withNote({0x00, 0x90, 60}), 2},
        {"delta cut by the track end", withNote({0x81}), 2},
        {"track longer than the image", Image(goodNote, 480, 9), 0},
        {"track length near 2^32", Image(goodNote, 480, 0xFFFFFFF0L), 0},
    };
    for (const auto& c : cases) {
        CSmfTrack track;
        EXPECT_EQ(Parse(track, c.image), 0) << c.what;
        EXPECT_EQ(track.GetEventCount(), c.eventsBefore) << c.what;
        // The note-off read before the failure is not stored.
        EXPECT_EQ(track.GetLastNoteOffTime(), 0u) << c.what;
    }
}

TEST(SmfTrack, RefusesImagesTooShortForTheTrackHead)
{
    const Bytes image = Image({0x00, 0xFF, 0x2F, 0x00});
    // 14 header bytes and 8 bytes of track head make 22, so each shorter prefix is refused.
    for (size_t n = 0; n < 22; ++n) {
        CSmfTrack track;
        EXPECT_EQ(track.Parse(image.data(), static_cast<int>(n)), 0) << n;
    }
    CSmfTrack track;
    EXPECT_EQ(track.Parse(nullptr, 100), 0);
    EXPECT_EQ(track.Parse(image.data(), -5), 0);
}

TEST(SmfTrack, ReadsTheImageTheBuildersWrite)
{
    using namespace sq::toolsmf;
    CByteStream s;
    // The track length is not known until the events are written. The writer returns where it
    // goes, and PatchTrackLength fills it in; Parse depends on it, so the patch has to come after
    // the last event.
    const int lengthAt = WriteImageHead(s, kDefaultDivision);
    auto delta = [&](uint32_t d) { WriteVlq(s, d); };
    delta(0);
    WriteTickLength(s, 1042);
    delta(0);
    WriteSongInfoSysEx(s, {1, 0x32, 1, 0, 0});
    const uint8_t status[kChannelCount] = {};
    delta(0);
    WriteChannelSetupSysEx(s, status);
    delta(0);
    WriteMasterVolumeSysEx(s, 100);
    const uint8_t pcm[kPcmBlockBytes] = {};
    delta(0);
    WriteVoiceDefSysEx(s, kFormSong, {kUserDrumBank, 0, 10, 36, kVoiceTypePcm}, pcm, sizeof pcm);
    // Must hold at least kWaveDataPieceBytes bytes, the count passed along with it below.
    const uint8_t wave[4000] = {};
    delta(0);
    WriteWaveDataSysEx(s, 1, kMorePieces | 2, 8000, wave, kWaveDataPieceBytes);
    delta(0);
    WriteCuePoint(s, kCueStart);
    delta(0);
    const uint8_t note[] = {0x90, 60, 100};
    s.Write(note, 3);
    // The one delta time that is not 0, so the note-off time expected at the end is 200.
    delta(200);
    const uint8_t off[] = {0x90, 60, 0};
    s.Write(off, 3);
    delta(0);
    WriteCuePoint(s, kCueStop);
    delta(0);
    WriteEndOfTrack(s);
    PatchTrackLength(s, lengthAt);

    CSmfTrack track;
    ASSERT_EQ(track.Parse(s.GetData(), s.GetSize()), 1);
    std::vector<uint8_t> kinds;
    for (int i = 0; i < track.GetEventCount(); ++i) kinds.push_back(track.GetEvent(i)->GetKind());
    // One kind per written event, in order. The first and last entries are the tick length and the
    // end-of-track, which have no kind of their own.
    const std::vector<uint8_t> expected = {kSmfOther,   kSmfSongInfo, kSmfChannelSetup, kSmfMasterVolume,
                                           kSmfVoiceDef, kSmfWaveData, kSmfCueStart,     kSmfNote,
                                           kSmfNote,     kSmfCueStop,  kSmfOther};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(track.GetDivision(), kDefaultDivision);
    EXPECT_EQ(track.GetLastNoteOffTime(), 200u);
}
