/*
 * Checks the byte formats of a tool SMF image from both sides: writers against fixed bytes, and
 * readers against what the writers made and against damaged input. Build runs a writer on a fresh
 * stream and returns its bytes, and ParseOk opens a maker message so that the decoder for its kind
 * can be applied. Image head, track chunks, maker messages, wave pieces, information blocks, cue
 * texts and sequencer events are each covered in turn. The readers that walk a buffer share one
 * scheme: they move a cursor towards an end and answer kOk, kEnd or kMalformed.
 */
#include "formats/tool_smf_image.h"

#include "core/chunks/byte_stream.h"
#include "formats/sysex_pack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace sq::toolsmf;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Of(const CByteStream& s)
{
    return Bytes(s.GetData(), s.GetData() + s.GetSize());
}

// Takes any callable that writes to a stream, so a table entry can hold the output of one writer
// call.
template <class Write>
Bytes Build(Write write)
{
    CByteStream s;
    write(s);
    return Of(s);
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. The event must also
// be used up exactly, so `event` may hold no bytes after the message.
MakerSysEx ParseOk(const Bytes& event)
{
    MakerSysEx m;
    EXPECT_TRUE(ParseMakerSysEx(event.data(), event.size(), m));
    EXPECT_EQ(m.eventSize, event.size());
    return m;
}

Bytes Ascii(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

} // namespace

TEST(ToolSmfImage, HeadAndTrackLengthFrameTheEvents)
{
    CByteStream s;
    // The length field follows the 14 header bytes and the four letters MTrk, hence offset 18. It
    // is filled in last, once the size of the events is known.
    const int lengthAt = WriteImageHead(s, 480);
    EXPECT_EQ(lengthAt, 18);
    ASSERT_TRUE(WriteTickLength(s, 1042));
    WriteEndOfTrack(s);
    PatchTrackLength(s, lengthAt);
    // 480 is 0x01E0, and the track length 9 is six bytes of tick length plus three of end of
    // track. The writers add no delta times, so none appear here.
    const Bytes expected = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k', 0, 0, 0, 9,
                            0xFF, 0x51, 0x03, 0x00, 0x04, 0x12, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(Of(s), expected);

    ImageHeader header;
    ASSERT_TRUE(ReadImageHeader(expected.data(), expected.size(), header));
    EXPECT_EQ(header.format, 0);
    EXPECT_EQ(header.trackCount, 1);
    EXPECT_EQ(header.division, 480);

    const uint8_t* cursor = expected.data() + kHeaderSize;
    const uint8_t* end = expected.data() + expected.size();
    TrackChunk track;
    ASSERT_EQ(NextTrackChunk(cursor, end, track), ReadResult::kOk);
    EXPECT_EQ(track.size, 9u);
    // The events start after the 14 header bytes and the 8 bytes of the chunk head, at 22.
    EXPECT_EQ(track.data, expected.data() + 22);
    EXPECT_EQ(NextTrackChunk(cursor, end, track), ReadResult::kEnd);

    MetaEvent meta;
    ASSERT_TRUE(ParseMetaEvent(track.data, track.size, meta));
    uint32_t tick = 0;
    ASSERT_TRUE(DecodeTickLength(meta, tick));
    EXPECT_EQ(tick, 1042u);
    EXPECT_EQ(meta.eventSize, 6u);
    // The value has three bytes in the event, so 0xFFFFFF is the largest that can be written.
    EXPECT_FALSE(WriteTickLength(s, 0x1000000));
}

TEST(ToolSmfImage, HostileHeadersAndTrackChunksAreRefused)
{
    Bytes header = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96};
    ImageHeader h;
    EXPECT_TRUE(ReadImageHeader(header.data(), header.size(), h));   // format 1 is read
    EXPECT_EQ(h.trackCount, 2);
    // One byte less than the 14 of a complete header.
    EXPECT_FALSE(ReadImageHeader(header.data(), 13, h));
    header[9] = 2;
    EXPECT_FALSE(ReadImageHeader(header.data(), header.size(), h));
    // Format 0 is put back so that the wrong letter is the only reason left for refusing.
    header[9] = 0;
    header[0] = 'X';
    EXPECT_FALSE(ReadImageHeader(header.data(), header.size(), h));

    struct Case {
        const char* what;
        Bytes chunks;
    };
    // The length has to be compared with the bytes that remain; adding 0xFFFFFFFF to the cursor
    // could wrap around and seem to fit.
    const Case cases[] = {
        {"wrong id", {'M', 'T', 'r', 'x', 0, 0, 0, 0}},
        {"cut chunk head", {'M', 'T', 'r', 'k', 0, 0}},
        {"length past the image", {'M', 'T', 'r', 'k', 0, 0, 0, 3, 0xFF, 0x2F}},
        {"length near 2^32", {'M', 'T', 'r', 'k', 0xFF, 0xFF, 0xFF, 0xFF, 0}},
        {"junk after a good chunk", {'M', 'T', 'r', 'k', 0, 0, 0, 0, 'M'}},
    };
    for (const auto& c : cases) {
        const uint8_t* cursor = c.chunks.data();
        const uint8_t* end = cursor + c.chunks.size();
        TrackChunk t;
        ReadResult r;
        // Good chunks are passed over first, so the last case fails at its stray byte. The result
        // must be kMalformed and not kEnd, which would make damaged data look complete.
        while ((r = NextTrackChunk(cursor, end, t)) == ReadResult::kOk) {}
        EXPECT_EQ(r, ReadResult::kMalformed) << c.what;
    }
}

TEST(ToolSmfImage, ShortMakerMessagesHaveTheirFixedBytes)
{
    struct Case {
        const char* what;
        Bytes bytes, expected;
    };
    // The second byte counts everything after it including F7, so one value gives 7 and three give
    // 9. A tempo up to 0x1FFFFF fits three seven-bit groups, and 0x200000 needs a fourth and
    // length 0x0A. In the song information 0xFD goes out as 7D, with its top bit moved to the
    // leading byte: the fourth of seven positions, 0x08. Writers without data write nothing at
    // all.
    const Case cases[] = {
        {"master volume", Build([](CByteStream& s) { WriteMasterVolumeSysEx(s, 100); }),
         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x00, 100, 0xF7}},
        {"reserve", Build([](CByteStream& s) { WriteStreamPcmReserveSysEx(s, 2); }),
         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x07, 2, 0xF7}},
        {"pair", Build([](CByteStream& s) { WriteStreamPcmPairSysEx(s, 0, 3, 4); }),
         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0, 3, 4, 0xF7}},
        {"wave slot", Build([](CByteStream& s) { WriteWaveSlotSysEx(s, 5, 1, 9); }),
         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0B, 5, 1, 9, 0xF7}},
        {"setting 09", Build([](CByteStream& s) { WriteSettingSysEx(s, kSubSetting09, 1); }),
         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x09, 1, 0xF7}},
        {"setting 10", Build([](CByteStream& s) { WriteSettingSysEx(s, kSubSetting10, 15); }),
         {0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, 15, 0xF7}},
        {"tempo 500,000", Build([](CByteStream& s) { WriteNativeTempoSysEx(s, kDefaultNativeTempo); }),
         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x1E, 0x42, 0x20, 0xF7}},
        {"tempo 0x1FFFFF", Build([](CByteStream& s) { WriteNativeTempoSysEx(s, 0x1FFFFF); }),
         {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x7F, 0x7F, 0x7F, 0xF7}},
        {"tempo 0x200000", Build([](CByteStream& s) { WriteNativeTempoSysEx(s, 0x200000); }),
         {0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x10, 0x01, 0x00, 0x00, 0x00, 0xF7}},
        {"song info", Build([](CByteStream& s) { WriteSongInfoSysEx(s, {0x01, 0x32, 0x01, 0xFD, 0x00}); }),
         {0xF0, 0x0C, 0x43, 0x79, 0x06, 0x7D, 0x01, 0x08, 0x01, 0x32, 0x01, 0x7D, 0x00, 0xF7}},
        {"GV set", Build([](CByteStream& s) { WriteGvSetEvent(s, 3, 1); }),
         {0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 3, 1}},
        {"GV channel mark", Build([](CByteStream& s) { WriteGvChannelMark(s, 3); }), {0xB3, 0x38, 0x01}},
        {"volume", Build([](CByteStream& s) { WriteChannelVolume(s, 15, 90); }), {0xBF, 0x07, 90}},
        {"no info block", Build([](CByteStream& s) { WriteInfoBlockSysEx(s, nullptr, 0); }), {}},
        {"no Tunlet info", Build([](CByteStream& s) { WriteTunletInfoSysEx(s, nullptr, 0); }), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;

    CByteStream s;
    // 0x10000000 needs 29 bits and four groups hold 28, so it is refused before a byte reaches the
    // stream.
    EXPECT_FALSE(WriteNativeTempoSysEx(s, 0x10000000));
    EXPECT_EQ(s.GetSize(), 0);
}

TEST(ToolSmfImage, MakerMessagesReadBackThroughTheirDecoders)
{
    // Song information with a field list after the five bytes.
    {
        // Five fixed bytes come first: class 2, type 0x33, code type 0x23, a zero and copy count
        // 5. Whatever follows them is handed back as the field list.
        Bytes payload = {2, 0x33, 0x23, 0, 5};
        const Bytes list = Ascii("ST:Title,SW:Me");
        payload.insert(payload.end(), list.begin(), list.end());
        const Bytes event = Build([&](CByteStream& s) {
            WriteMakerSysEx(s, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, payload.data(), payload.size());
        });
        SongInfoBytes info;
        Bytes fields;
        ASSERT_TRUE(DecodeSongInfo(ParseOk(event), info, &fields));
        EXPECT_EQ(info.contentsClass, 2);
        EXPECT_EQ(info.contentsType, 0x33);
        EXPECT_EQ(info.codeType, 0x23);
        EXPECT_EQ(info.copyCount, 5);
        EXPECT_EQ(fields, list);

        // The same payload taken from the stream's own bytes, which the
        // message's growth may move, packs the same; a missing one fails.
        CByteStream s;
        s.Write(payload.data(), payload.size());
        ASSERT_TRUE(WriteMakerSysEx(s, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, s.GetData(), payload.size()));
        // The stream still begins with the raw payload, so the message is compared from behind it.
        EXPECT_EQ(Bytes(s.GetData() + payload.size(), s.GetData() + s.GetSize()), event);
        EXPECT_FALSE(WriteMakerSysEx(s, kFormSong, kCmdSong, kSubSongInfo, nullptr, 0, nullptr, 3));
    }
    // Native tempo: both group forms and the quantity form; other bodies fail.
    struct TempoCase {
        Bytes body;
        bool ok;
        uint32_t value;
    };
    // In 9E C2 20 the top bits mark a quantity that goes on; the low seven bits are those of 1E 42
    // 20, so both give 500,000 = 0x7A120. 9E C2 stops while more is announced, two plain bytes are
    // too few and five are too many.
    const TempoCase tempos[] = {
        {{0x1E, 0x42, 0x20}, true, 500000}, {{0x01, 0x00, 0x00, 0x00}, true, 0x200000},
        {{0x9E, 0xC2, 0x20}, true, 0x7A120}, {{0x9E, 0xC2}, false, 0}, {{0x1E, 0x42}, false, 0},
        {{1, 2, 3, 4, 5}, false, 0},
    };
    for (const auto& t : tempos) {
        // The length adds the five bytes from 43 to the sub-command and the closing F7 to the
        // body.
        Bytes event = {0xF0, static_cast<uint8_t>(t.body.size() + 6), 0x43, 0x79, 0x06, 0x7D, 0x10};
        event.insert(event.end(), t.body.begin(), t.body.end());
        event.push_back(0xF7);
        uint32_t value = 0;
        EXPECT_EQ(DecodeNativeTempo(ParseOk(event), value), t.ok) << t.body.size();
        if (t.ok) {
            EXPECT_EQ(value, t.value);
        }
    }
    // Voice definitions: length byte = packed + 11.
    {
        // 0x9A has its top bit set, so the round trip fails if packing loses the top bits.
        const Bytes fm(31, 0x9A);
        const VoiceDefHead head{kUserMelodyBank, 1, 5, 0, kVoiceTypeFm};
        const Bytes event = Build([&](CByteStream& s) {
            ASSERT_TRUE(WriteVoiceDefSysEx(s, kFormZr5Voice, head, fm.data(), fm.size()));
        });
        // 31 bytes pack to 36, and with five message bytes, five head bytes and F7 the length is
        // 47. That is below 128, so it fills just event[1].
        ASSERT_EQ(event[1], PackedLength(31) + 11);
        EXPECT_EQ(event[4], kFormZr5Voice);
        const MakerSysEx m = ParseOk(event);
        VoiceDefHead read;
        Bytes data;
        ASSERT_TRUE(DecodeVoiceDef(m, read, data));
        EXPECT_EQ(read.bankMsb, kUserMelodyBank);
        EXPECT_EQ(read.program, 5);
        EXPECT_EQ(data, fm);
        Bytes unused;
        EXPECT_FALSE(DecodeWaveTable(m, read.type, unused));   // another message
    }
    // Wave-table entry and channel setup.
    {
        const Bytes wave(64, 0xC3);
        const Bytes event = Build([&](CByteStream& s) { WriteWaveTableSysEx(s, 31, wave.data(), wave.size()); });
        // 64 bytes pack to 74; the five message bytes, the index and F7 make 81.
        EXPECT_EQ(event[1], PackedLength(64) + 7);
        uint8_t index = 0;
        Bytes data;
        ASSERT_TRUE(DecodeWaveTable(ParseOk(event), index, data));
        EXPECT_EQ(index, 31);
        EXPECT_EQ(data, wave);

        uint8_t status[kChannelCount];
        for (int i = 0; i < kChannelCount; ++i) status[i] = static_cast<uint8_t>(0x80 | i);
        const Bytes setup = Build([&](CByteStream& s) { WriteChannelSetupSysEx(s, status); });
        EXPECT_EQ(setup[1], 19 + 6);
        Bytes read;
        // The 0 means that no plain bytes stand before the packed ones, unlike in messages with an
        // index or a head.
        ASSERT_TRUE(UnpackBody(ParseOk(setup), 0, read));
        EXPECT_EQ(read, Bytes(status, status + kChannelCount));
    }
}

// A piece is limited so that its packed body stays at 4,000 bytes: 3,500 for voice waves and 3,498
// for wave data, whose sample rate takes the other two. An empty wave still counts as one piece.
TEST(ToolSmfImage, WavesTravelInPiecesOfFixedSize)
{
    EXPECT_EQ(PieceCount(3500, kVoiceWavePieceBytes), 1u);
    EXPECT_EQ(PieceCount(3501, kVoiceWavePieceBytes), 2u);
    EXPECT_EQ(PieceCount(3498, kWaveDataPieceBytes), 1u);
    EXPECT_EQ(PieceCount(3499, kWaveDataPieceBytes), 2u);
    EXPECT_EQ(PieceCount(0, kWaveDataPieceBytes), 1u);

    Bytes wave(kVoiceWavePieceBytes + 1);
    // The varying pattern reveals shifted or swapped bytes, which a constant fill would hide.
    for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>(i * 7);
    CByteStream s;
    EXPECT_FALSE(WriteVoiceWaveSysEx(s, 4, 0, wave.data(), wave.size()));   // too big for one piece
    // The refused piece must leave the stream empty, as the next one is written to the same stream
    // and measured from its start.
    EXPECT_EQ(s.GetSize(), 0);
    ASSERT_TRUE(WriteVoiceWaveSysEx(s, 4, kMorePieces | 1, wave.data(), kVoiceWavePieceBytes));
    const Bytes first = Of(s);
    // 3,500 bytes pack to 4,000; the length (4,008) takes two quantity bytes.
    EXPECT_EQ(first.size(), 1u + 2u + 4008u);
    WavePiece piece;
    ASSERT_TRUE(DecodeVoiceWave(ParseOk(first), piece));
    EXPECT_EQ(piece.id, 4);
    EXPECT_EQ(piece.flags, kMorePieces | 1);
    EXPECT_EQ(piece.data, Bytes(wave.begin(), wave.begin() + kVoiceWavePieceBytes));

    const Bytes stream = Build([&](CByteStream& out) {
        ASSERT_TRUE(WriteWaveDataSysEx(out, 7, kWaveStereo | 2, 22050, wave.data(), kWaveDataPieceBytes));
    });
    // One status byte, two length bytes, then 8 for the message bytes, id, flags and F7. The two
    // rate bytes are packed with the wave, which is why 3,500 is measured and not 3,498.
    EXPECT_EQ(stream.size(), 1u + 2u + 8u + static_cast<size_t>(PackedLength(3500)));
    WavePiece pcm;
    ASSERT_TRUE(DecodeWaveData(ParseOk(stream), pcm));
    EXPECT_EQ(pcm.id, 7);
    EXPECT_EQ(pcm.rate, 22050);
    EXPECT_EQ(pcm.flags & kWaveFormatMask, 2);
    EXPECT_EQ(pcm.data, Bytes(wave.begin(), wave.begin() + kWaveDataPieceBytes));
    CByteStream refused;
    EXPECT_FALSE(WriteWaveDataSysEx(refused, 7, 0, 8000, wave.data(), kWaveDataPieceBytes + 1));

    // A wave-data piece whose unpacked body lacks its two rate bytes.
    const Bytes cut = {0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7F, 0x05, 7, 0, 0x00, 0x10, 0xF7};
    EXPECT_FALSE(DecodeWaveData(ParseOk(cut), pcm));
}

TEST(ToolSmfImage, HostileMakerMessagesAreRefused)
{
    struct Case {
        const char* what;
        Bytes event;
    };
    // Each event breaks one rule of the frame: status F0, a length of at most four bytes that fits
    // the data, maker 43, device 79 and a sub-command. In the case beyond the bytes, 0x0C = 12 are
    // announced and six follow.
    const Case cases[] = {
        {"empty", {}},
        {"not F0", {0xF7, 0x05, 0x43, 0x79, 0x06, 0x7D, 0x01}},
        {"length cut", {0xF0, 0x81}},
        {"length of five bytes", {0xF0, 0x81, 0x80, 0x80, 0x80, 0x00, 0x43}},
        {"length beyond the bytes", {0xF0, 0x0C, 0x43, 0x79, 0x06, 0x7D, 0x01, 0xF7}},
        {"huge length", {0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x43, 0x79, 0x06, 0x7D, 0x01, 0xF7}},
        {"too short for the sub-command", {0xF0, 0x04, 0x43, 0x79, 0x06, 0x7D}},
        {"other maker", {0xF0, 0x06, 0x41, 0x79, 0x06, 0x7D, 0x01, 0xF7}},
        {"other device", {0xF0, 0x06, 0x43, 0x10, 0x06, 0x7D, 0x01, 0xF7}},
    };
    for (const auto& c : cases) {
        MakerSysEx m;
        EXPECT_FALSE(ParseMakerSysEx(c.event.data(), c.event.size(), m)) << c.what;
    }

    // The body ends at the first F7; bytes before the stated end stay outside it.
    const Bytes early = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x0C, 3, 0xF7, 0x00, 0x00};
    MakerSysEx m = ParseOk(early);
    EXPECT_EQ(m.bodySize, 1u);
    uint8_t index = 0;
    Bytes data;
    EXPECT_TRUE(DecodeWaveTable(m, index, data));
    EXPECT_TRUE(data.empty());

    // Decoders refuse bodies too short for their head bytes.
    const Bytes shortVoice = {0xF0, 0x08, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, 0xF7};
    VoiceDefHead head;
    EXPECT_FALSE(DecodeVoiceDef(ParseOk(shortVoice), head, data));
    // The four body bytes unpack to 1, 2, 3, two short of the five fixed bytes.
    const Bytes shortInfo = {0xF0, 0x0A, 0x43, 0x79, 0x06, 0x7D, 0x01, 0x00, 1, 2, 3, 0xF7};
    SongInfoBytes info;
    EXPECT_FALSE(DecodeSongInfo(ParseOk(shortInfo), info));
    const Bytes noWaveHead = {0xF0, 0x06, 0x43, 0x79, 0x06, 0x7F, 0x03, 0xF7};
    WavePiece piece;
    EXPECT_FALSE(DecodeVoiceWave(ParseOk(noWaveHead), piece));
}

TEST(ToolSmfImage, InformationBlocksRoundTrip)
{
    CByteStream text, binary;
    // An item is a two-letter tag, a 16-bit length with the high byte first, and the data. A
    // length of 0 is allowed and the item is still written.
    ASSERT_TRUE(AppendInfoItem(text, "ST", "Song", 4));
    ASSERT_TRUE(AppendInfoItem(text, "SW", "", 0));
    const uint8_t es = 3, lc[2] = {0x4A, 0x50};
    ASSERT_TRUE(AppendInfoItem(binary, "ES", &es, 1));
    ASSERT_TRUE(AppendInfoItem(binary, "LC", lc, 2));
    EXPECT_FALSE(AppendInfoItem(binary, "LCX", lc, 2));
    // `lc` holds just two bytes, so the length has to be refused before any data is read. The
    // block size of 11 expected below also shows that neither refused item left a trace.
    EXPECT_FALSE(AppendInfoItem(binary, "CR", lc, kMaxInfoItemBytes + 1));

    CByteStream blocks;
    AppendInfoBlock(blocks, kCodeTypeUtf8, text.GetData(), static_cast<size_t>(text.GetSize()));
    AppendInfoBlock(blocks, 0x55, nullptr, 0);   // an empty block is not written
    AppendInfoBlock(blocks, kCodeTypeBinary, binary.GetData(), static_cast<size_t>(binary.GetSize()));
    // A block has the id Dch, a code byte and a 32-bit size of its items alone: 8 + 4 = 12 for the
    // texts and 5 + 6 = 11 for the binary ones.
    const Bytes expected = {'D', 'c', 'h', 0x23, 0, 0, 0, 12, 'S', 'T', 0, 4, 'S', 'o', 'n', 'g', 'S', 'W', 0, 0,
                            'D', 'c', 'h', 0xFF, 0, 0, 0, 11, 'E', 'S', 0, 1, 3, 'L', 'C', 0, 2, 0x4A, 0x50};
    ASSERT_EQ(Of(blocks), expected);

    // Through the message and back, walking blocks and items.
    const Bytes event = Build([&](CByteStream& s) { WriteInfoBlockSysEx(s, expected.data(), expected.size()); });
    Bytes payload;
    const MakerSysEx m = ParseOk(event);
    EXPECT_EQ(m.sub, kSubInfoBlock);
    ASSERT_TRUE(UnpackBody(m, 0, payload));
    ASSERT_EQ(payload, expected);

    std::string walked;
    const uint8_t* cursor = payload.data();
    const uint8_t* end = cursor + payload.size();
    InfoBlock block;
    while (NextInfoBlock(cursor, end, block) == ReadResult::kOk) {
        walked += "[" + std::to_string(block.code) + "]";
        // Items are walked with a cursor of their own up to the end of the block; the outer cursor
        // has already moved on to the next block.
        const uint8_t* item = block.items;
        InfoItem it;
        while (NextInfoItem(item, block.items + block.size, it) == ReadResult::kOk)
            walked += std::string(it.tag, 2) + "=" + std::to_string(it.size) + ";";
    }
    // The codes appear in decimal: 0x23 is 35 and 0xFF is 255.
    EXPECT_EQ(walked, "[35]ST=4;SW=0;[255]ES=1;LC=2;");
}

TEST(ToolSmfImage, HostileInformationBlocksAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool items;   // walk as items rather than blocks
    };
    // With a size of 0xFFFFFFFC, adding the 8 head bytes in 32 bits would give 4 and seem to fit,
    // so the size must be checked against the bytes left.
    const Case cases[] = {
        {"block head cut", {'D', 'c', 'h', 0x00, 0, 0}, false},
        {"block size past the end", {'D', 'c', 'h', 0x00, 0, 0, 0, 5, 'S', 'T', 0, 0}, false},
        {"block size near 2^32", {'D', 'c', 'h', 0x00, 0xFF, 0xFF, 0xFF, 0xFC, 0}, false},
        {"item head cut", {'S', 'T', 0}, true},
        {"item length past the end", {'S', 'T', 0, 9, 'a', 'b'}, true},
        {"item length 0xFFFF", {'S', 'T', 0xFF, 0xFF, 'a'}, true},
    };
    for (const auto& c : cases) {
        const uint8_t* cursor = c.bytes.data();
        const uint8_t* end = cursor + c.bytes.size();
        ReadResult r;
        if (c.items) {
            InfoItem it;
            r = NextInfoItem(cursor, end, it);
        } else {
            InfoBlock b;
            r = NextInfoBlock(cursor, end, b);
        }
        EXPECT_EQ(r, ReadResult::kMalformed) << c.what;
        // After a malformed result the cursor still points to the entry that failed.
        EXPECT_EQ(cursor, c.bytes.data()) << c.what;
    }

    // A block with another id is stepped over.
    const Bytes other = {'X', 'y', 'z', 0x00, 0, 0, 0, 2, 1, 2, 'D', 'c', 'h', 0x01, 0, 0, 0, 0};
    const uint8_t* cursor = other.data();
    InfoBlock b;
    ASSERT_EQ(NextInfoBlock(cursor, other.data() + other.size(), b), ReadResult::kOk);
    EXPECT_EQ(b.code, 1);
    EXPECT_EQ(b.size, 0u);
    EXPECT_EQ(NextInfoBlock(cursor, other.data() + other.size(), b), ReadResult::kEnd);
}

TEST(ToolSmfImage, TagsAndLanguageCodesKeepTheirOrder)
{
    // The tags stand in one string without separators, two letters each; an index outside 0 to 23
    // gives an empty text.
    EXPECT_EQ(kInfoTagOrder.size(), 2u * kInfoTagCount);
    EXPECT_EQ(InfoTagAt(0), "ST");
    EXPECT_EQ(InfoTagAt(18), "ES");
    EXPECT_EQ(InfoTagAt(23), "LC");
    EXPECT_EQ(InfoTagAt(24), "");
    EXPECT_EQ(InfoTagAt(-1), "");

    EXPECT_EQ(LanguageCodeIndex('J', 'P'), 0);
    EXPECT_EQ(LanguageCodeIndex('L', '1'), 1);
    EXPECT_EQ(LanguageCodeIndex('V', 'N'), 6);
    // The codes JP and L1 are neighbours, so "PL" occurs in the joined letters, but only whole
    // codes count.
    EXPECT_EQ(LanguageCodeIndex('P', 'L'), -1);   // straddles two codes
    EXPECT_EQ(LanguageCodeIndex('k', 'r'), -1);
}

// The whole text must match, including its length and case. Part cues have seven characters,
// 01LSTP for a start or 01LSPP for a stop, and the last letter gives the mark.
TEST(ToolSmfImage, CueTextsMapToMarkKinds)
{
    struct Case {
        std::string text;
        CueKind kind;
        uint8_t mark;
    };
    const Case cases[] = {
        {"START", CueKind::kStart, 8},       {"STOP", CueKind::kStop, 9},
        {"01LSTPI", CueKind::kPartStart, 1}, {"01LSTPE", CueKind::kPartStart, 2},
        {"01LSTPA", CueKind::kPartStart, 3}, {"01LSPPB", CueKind::kPartStop, 4},
        {"01LSPPS", CueKind::kPartStop, 5},  {"01LSTPK", CueKind::kPartStart, 6},
        {"01LSPPR", CueKind::kPartStop, 7},  {"01LSTPX", CueKind::kOther, 0},
        {"01LSTP", CueKind::kOther, 0},      {"01LSTPAA", CueKind::kOther, 0},
        {"STARTX", CueKind::kOther, 0},      {"start", CueKind::kOther, 0},
        {std::string("01LSTP\0", 7), CueKind::kOther, 0},
    };
    for (const auto& c : cases) {
        const CueText cue = ClassifyCueText(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        EXPECT_EQ(cue.kind, c.kind) << c.text;
        EXPECT_EQ(cue.markKind, c.mark) << c.text;
        if (c.kind != CueKind::kOther) {
            // The way back needs the stop argument besides the mark, since it selects ST or SP:
            // mark 4 as a stop gives 01LSPPB. Unknown texts are left out, as they all share mark
            // 0.
            EXPECT_EQ(CueTextOfMark(c.mark, c.kind == CueKind::kPartStop), c.text);
        }
    }
    EXPECT_EQ(CueTextOfMark(0, false), "");
    EXPECT_EQ(CueTextOfMark(10, true), "");

    const Bytes start = Build([](CByteStream& s) { WriteCuePoint(s, "01LSTPA"); });
    EXPECT_EQ(start, (Bytes{0xFF, 0x07, 0x07, '0', '1', 'L', 'S', 'T', 'P', 'A'}));
}

// The bytes after the length select the kind. Single values come back in value1 and value2, and
// `size` counts only data of variable or block form, so a GV set has size 0 and a chord 4.
TEST(ToolSmfImage, SequencerEventsAreSortedByTheirPrefix)
{
    const Bytes script = Ascii("hello");
    const Bytes gvScript = Build([&](CByteStream& s) { WriteGvScriptEvent(s, 63, script.data(), script.size()); });
    // The length 0x0A = 10 covers four prefix bytes, the script number 63 and five letters.
    EXPECT_EQ(gvScript, (Bytes{0xFF, 0x7F, 0x0A, 0x43, 0x02, 0x01, 0x04, 63, 'h', 'e', 'l', 'l', 'o'}));
    const Bytes extend = Build([&](CByteStream& s) { WriteGvExtendDataEvent(s, script.data(), 2); });
    EXPECT_EQ(extend, (Bytes{0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x03, 'h', 'e'}));

    struct Case {
        const char* what;
        Bytes event;
        SequencerKind kind;
        uint8_t value1, value2;
        size_t size;
    };
    const Case cases[] = {
        {"GV set", Build([](CByteStream& s) { WriteGvSetEvent(s, 9, 1); }), SequencerKind::kGvSet, 9, 1, 0},
        {"GV script", gvScript, SequencerKind::kGvScript, 63, 0, 5},
        {"GV extend data", extend, SequencerKind::kGvExtendData, 0, 0, 2},
        {"chord", {0xFF, 0x7F, 0x07, 0x43, 0x7B, 0x01, 1, 2, 3, 4}, SequencerKind::kChord, 0, 0, 4},
        {"rehearsal mark", {0xFF, 0x7F, 0x04, 0x43, 0x7B, 0x02, 3}, SequencerKind::kRehearsalMark, 3, 0, 0},
        {"GV set cut", {0xFF, 0x7F, 0x05, 0x43, 0x02, 0x01, 0x02, 9}, SequencerKind::kOther, 0, 0, 0},
        {"chord cut", {0xFF, 0x7F, 0x05, 0x43, 0x7B, 0x01, 1, 2}, SequencerKind::kOther, 0, 0, 0},
        {"other maker", {0xFF, 0x7F, 0x04, 0x41, 0x02, 0x01, 0x02}, SequencerKind::kOther, 0, 0, 0},
    };
    for (const auto& c : cases) {
        MetaEvent meta;
        // The cut cases are well-formed meta events whose length matches their bytes, so parsing
        // succeeds. Only the classification finds too little data and answers kOther.
        ASSERT_TRUE(ParseMetaEvent(c.event.data(), c.event.size(), meta)) << c.what;
        const SequencerEvent e = ClassifySequencerEvent(meta);
        EXPECT_EQ(e.kind, c.kind) << c.what;
        EXPECT_EQ(e.value1, c.value1) << c.what;
        EXPECT_EQ(e.value2, c.value2) << c.what;
        EXPECT_EQ(e.size, c.size) << c.what;
    }

    MetaEvent meta;
    // Nine bytes are announced and one follows. The next event fails for another reason: its
    // length runs over five bytes, and four is the limit.
    const Bytes cutMeta = {0xFF, 0x7F, 0x09, 0x43};
    EXPECT_FALSE(ParseMetaEvent(cutMeta.data(), cutMeta.size(), meta));
    const Bytes longLength = {0xFF, 0x01, 0x81, 0x80, 0x80, 0x80, 0x00};
    EXPECT_FALSE(ParseMetaEvent(longLength.data(), longLength.size(), meta));
}
