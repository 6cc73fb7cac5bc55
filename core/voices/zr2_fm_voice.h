#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chunks/link_list.h"

class CByteStream;

// The FM voice of chip mode ZR-2: a 16-character name and 26 data bytes with
// two or four operators. Every setter stores its value into its bits without
// a range test, keeps the other bits and returns 1; getters return the field.
//
// Data bytes: 0 voice number (3-0); 1 bank select; 2 program change (6-0);
// 3 LFO (7-6) FB (5-3) ALG (2-0, bit 2 = four operators); 4 BO (1-0);
// 5.. operators 1-4 of 5 bytes: MULTI (7-4) VIB (3) EGT (2) SUS (1) KSR (0);
// RR (7-4) DR (3-0); AR (7-4) SL (3-0); TL (7-2) KSL (1-0);
// DVB (7-6) DAM (5-4) AM (3) WS (2-0); 25 DrumKey.
class CZR2FmVoice {
public:
    static constexpr int kNameSize = 16;
    static constexpr int kDataSize = 26;
    static constexpr int kSize = kNameSize + kDataSize;

    CZR2FmVoice() { Clear(); }
    int Clear();

    // The 16 name bytes of another voice.
    void SetName(const CZR2FmVoice& other);
    // Up to 16 characters of a text, zero-filled.
    void SetNameText(const char* text);
    // The name, terminated.
    std::string GetName() const;
    // The 16 name bytes as a file holds them.
    void SetNameBytes(const uint8_t* name16);
    const uint8_t* GetNameBytes() const { return m_bytes; }

    void SetData(const uint8_t* data26);
    uint8_t* GetData() { return m_bytes + kNameSize; }
    const uint8_t* GetData() const { return m_bytes + kNameSize; }
    const uint8_t* GetParams() const { return GetData(); }
    // The used data bytes: 15 with two operators, 25 with four.
    uint32_t GetParamsSize() const { return GetOperatorCount() == 4 ? 25 : 15; }

    uint8_t GetVoiceNo() const { return Bits(0, 0, 4); }
    int SetVoiceNo(unsigned v) { return SetBits(0, 0, 4, v); }
    uint8_t GetBankNo() const { return Bits(1, 0, 8); }
    int SetBankNo(unsigned v) { return SetBits(1, 0, 8, v); }
    uint8_t GetProgramNo() const { return Bits(2, 0, 7); }
    int SetProgramNo(unsigned v) { return SetBits(2, 0, 7, v); }
    uint8_t GetLFO() const { return Bits(3, 6, 2); }
    int SetLFO(unsigned v) { return SetBits(3, 6, 2, v); }
    uint8_t GetFB() const { return Bits(3, 3, 3); }
    int SetFB(unsigned v) { return SetBits(3, 3, 3, v); }
    uint8_t GetALG() const { return Bits(3, 0, 3); }
    int SetALG(unsigned v) { return SetBits(3, 0, 3, v); }
    uint8_t GetBO() const { return Bits(4, 0, 2); }
    int SetBO(unsigned v) { return SetBits(4, 0, 2, v); }
    uint8_t GetDrumKey() const { return Bits(25, 0, 8); }
    int SetDrumKey(unsigned v) { return SetBits(25, 0, 8, v); }

    // Operators 1 to 4.
    uint8_t GetOpMULTI(int k) const { return Bits(Op(k, 0), 4, 4); }
    int SetOpMULTI(int k, unsigned v) { return SetBits(Op(k, 0), 4, 4, v); }
    uint8_t GetOpVIB(int k) const { return Bits(Op(k, 0), 3, 1); }
    int SetOpVIB(int k, unsigned v) { return SetBits(Op(k, 0), 3, 1, v); }
    uint8_t GetOpEGT(int k) const { return Bits(Op(k, 0), 2, 1); }
    int SetOpEGT(int k, unsigned v) { return SetBits(Op(k, 0), 2, 1, v); }
    uint8_t GetOpSUS(int k) const { return Bits(Op(k, 0), 1, 1); }
    int SetOpSUS(int k, unsigned v) { return SetBits(Op(k, 0), 1, 1, v); }
    uint8_t GetOpKSR(int k) const { return Bits(Op(k, 0), 0, 1); }
    int SetOpKSR(int k, unsigned v) { return SetBits(Op(k, 0), 0, 1, v); }
    uint8_t GetOpRR(int k) const { return Bits(Op(k, 1), 4, 4); }
    int SetOpRR(int k, unsigned v) { return SetBits(Op(k, 1), 4, 4, v); }
    uint8_t GetOpDR(int k) const { return Bits(Op(k, 1), 0, 4); }
    int SetOpDR(int k, unsigned v) { return SetBits(Op(k, 1), 0, 4, v); }
    uint8_t GetOpAR(int k) const { return Bits(Op(k, 2), 4, 4); }
    int SetOpAR(int k, unsigned v) { return SetBits(Op(k, 2), 4, 4, v); }
    uint8_t GetOpSL(int k) const { return Bits(Op(k, 2), 0, 4); }
    int SetOpSL(int k, unsigned v) { return SetBits(Op(k, 2), 0, 4, v); }
    uint8_t GetOpTL(int k) const { return Bits(Op(k, 3), 2, 6); }
    int SetOpTL(int k, unsigned v) { return SetBits(Op(k, 3), 2, 6, v); }
    uint8_t GetOpKSL(int k) const { return Bits(Op(k, 3), 0, 2); }
    int SetOpKSL(int k, unsigned v) { return SetBits(Op(k, 3), 0, 2, v); }
    uint8_t GetOpDVB(int k) const { return Bits(Op(k, 4), 6, 2); }
    int SetOpDVB(int k, unsigned v) { return SetBits(Op(k, 4), 6, 2, v); }
    uint8_t GetOpDAM(int k) const { return Bits(Op(k, 4), 4, 2); }
    int SetOpDAM(int k, unsigned v) { return SetBits(Op(k, 4), 4, 2, v); }
    uint8_t GetOpAM(int k) const { return Bits(Op(k, 4), 3, 1); }
    int SetOpAM(int k, unsigned v) { return SetBits(Op(k, 4), 3, 1, v); }
    uint8_t GetOpWS(int k) const { return Bits(Op(k, 4), 0, 3); }
    int SetOpWS(int k, unsigned v) { return SetBits(Op(k, 4), 0, 3, v); }

    // 0, 5, 10, 15 for operators 1 to 4, counted from data byte 5.
    static int GetOperatorOffset(int k) { return 5 * (k - 1); }
    int GetOperatorCount() const { return (GetALG() & 4) ? 4 : 2; }
    // 2: ALG AND 3; 4: (ALG AND 3) OR 4; anything else changes nothing.
    void ConvertAlgorithm(int n);

    // LFO, FB, ALG, BO and the used operators all zero.
    bool IsEmpty() const;
    // Bank 128 and above.
    bool IsExtendedBank() const { return (GetBankNo() & 0x80) != 0; }

private:
    // Operator k's byte, as a data byte index; operators outside 1..4 fall
    // on operator 1 rather than outside the record.
    static int Op(int k, int byte) { return 5 + GetOperatorOffset(k >= 1 && k <= 4 ? k : 1) + byte; }
    uint8_t Bits(int dataByte, int shift, int width) const
    {
        return static_cast<uint8_t>((m_bytes[kNameSize + dataByte] >> shift) & ((1u << width) - 1));
    }
    int SetBits(int dataByte, int shift, int width, unsigned v)
    {
        uint8_t& b = m_bytes[kNameSize + dataByte];
        const unsigned mask = ((1u << width) - 1) << shift;
        b = static_cast<uint8_t>((b & ~mask) | ((v << shift) & mask));
        return 1;
    }

    uint8_t m_bytes[kSize];
};

// File banks 10 to 19 are held as 128 to 137; every other value is the same.
unsigned ZR2BankToDisplay(unsigned bank);

// The ZR-2 voices of the voice library, keyed by bank and program. The list
// owns its voices.
class CZR2FmVoiceList : public CTypedLinkList<CZR2FmVoice> {
public:
    CZR2FmVoiceList() = default;
    ~CZR2FmVoiceList() override { RemoveAll(); }

    // Reads a ZR-2 voice file (".vzr") into the list; 1 on success, 0 when
    // the file or its chunk is refused (voices read before stay).
    int ReadFile(const std::string& path);
    // The same over the bytes of a file.
    int ReadImage(const uint8_t* data, std::size_t size);
    // Writes the list as a ZR-2 voice file image into an empty stream;
    // 0 when the stream already holds data.
    int BuildFmBlock(CByteStream& out) const;

    CZR2FmVoice* Find(unsigned bank, unsigned program) const;
    // What Find finds for every bank 0..255 and program 0..127, at bank x
    // 128 + program, in one walk of the list: for the passes that look up
    // whole banks.
    std::vector<const CZR2FmVoice*> FindAll() const;
    // Replaces every voice of that bank and program by a copy of `voice`
    // carrying them. Returns 1.
    int SetVoice(unsigned bank, unsigned program, const CZR2FmVoice& voice);
    bool RemoveVoice(unsigned bank, unsigned program);
    // Deletes every voice.
    void RemoveAll() override;

    static unsigned DisplayToBank(unsigned bank);
};

using CZR2FmVoiceListIter = CTypedLinkListIter<CZR2FmVoice>;
