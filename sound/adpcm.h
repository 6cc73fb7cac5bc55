#pragma once
#include <cstdint>

// 4-bit adaptive differential PCM as the sound chip plays it: one 4-bit code
// per 16-bit sample, two codes to a byte, code k of a wave in byte k / 2
// (low nibble for even k, high nibble for odd k). Bit 3 of a code is the
// sign of the difference, bits 0-2 its magnitude index.
//
// Encoder and decoder share one reconstruction rule, so the encoder's running
// prediction is always exactly what the decoder will output.

class CAdpcmCodec {
public:
    CAdpcmCodec() = default;

    // Predictor 0, step 127. Call before every independent channel or wave.
    void Reset();

    // Codes `count` samples into (count + 1) / 2 bytes of `codes`; when count
    // is odd the high nibble of the last byte is 0. The state carries on from
    // the previous call. A count of 0 or less writes nothing.
    void Encode(const int16_t samples[], uint8_t codes[], int count);

    // Stores one code at code position `index`: an even position replaces the
    // whole byte (high nibble cleared), an odd one only the high nibble.
    static void PutCode(uint8_t codes[], int index, uint8_t code);

    int32_t GetPredictor() const { return m_predictor; }
    int32_t GetStep() const { return m_step; }

    // Applies one code to the state as both encoder and decoder do, and
    // returns the new predictor.
    int32_t Reconstruct(uint8_t code);

    // Decodes `byteCount` bytes into 2 x byteCount samples, low nibble of
    // each byte first; the state carries on from the previous call.
    void Decode(const uint8_t codes[], int16_t samples[], int byteCount);

private:
    int32_t m_predictor = 0;  // always -32768..32767
    int32_t m_step = 127;     // always 127..24576
};

// Decodes `byteCount` bytes into 2 x byteCount samples, low nibble of each
// byte first, from a fresh state. A trailing filler nibble is decoded like
// any other code, so a wave of odd length yields one extra sample that
// callers drop.
void AdpcmDecode(const uint8_t codes[], int16_t samples[], int byteCount);
