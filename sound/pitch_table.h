#pragma once

#include <vector>

// Converts between a pitch (MIDI note 0..114 and a detune of -50..49 cents)
// and the chip's fixed frequency: a 10-bit frequency number and a 3-bit
// block (octave). The table is built once and searched linearly.
class CPitchTable
{
public:
    CPitchTable();
    virtual ~CPitchTable() = default;

    // 1 with the rounded frequency number and block of the note and cents;
    // 0, outputs untouched, for a note or cents out of range or a pitch no
    // block can hold (above 1023 even in block 7).
    int NoteToFnum(int& fnum, int& block, int note, int cents) const;
    // 1 with the first note and cents, in table order, that give this
    // frequency number and block; 0, outputs untouched, when none does.
    int FnumToNote(int& note, int& cents, int fnum, int block) const;

    struct Record
    {
        int note;
        int cents;
        double fnum;  // exact frequency number in the chosen block; 0.0 when none fits
        int block;
    };
    const std::vector<Record>& GetRecords() const { return m_records; }

    // Round half up, as the chip's frequency numbers are rounded.
    static int Round(double x);

private:
    void Build();

    std::vector<Record> m_records;
};
