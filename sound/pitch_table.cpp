/*
 * Computes one record for every note and cent at construction, 115 x 100 = 11500 in all, and
 * answers both directions of conversion from them. Records lie note by note with cents rising, an
 * order both lookups depend on: one turns note and cents into an index, the other returns the
 * first match of a scan. Both compare or return frequency numbers through the same rounding, so
 * they agree with the choice of block made while building.
 */
#include "sound/pitch_table.h"

#include <cmath>

namespace {

constexpr int kNotes = 115;
// The steps run from -50 to 49, so neighbouring notes meet without overlapping: 50 cents above one
// note is -50 of the next.
constexpr int kLowestCents = -50;
constexpr int kCentsSteps = 100;

// Equal-tempered frequencies 440 x 2^((n - 69) / 12) Hz, to ten decimals.
constexpr double kBaseFrequency[kNotes] = {
    8.1757989156, 8.6619572180, 9.1770239974, 9.7227182413, 10.3008611535, 10.9133822323,
    11.5623257097, 12.2498573744, 12.9782717994, 13.7500000000, 14.5676175474, 15.4338531643,
    16.3515978313, 17.3239144361, 18.3540479948, 19.4454364826, 20.6017223071, 21.8267644646,
    23.1246514195, 24.4997147489, 25.9565435987, 27.5000000000, 29.1352350949, 30.8677063285,
    32.7031956626, 34.6478288721, 36.7080959897, 38.8908729653, 41.2034446141, 43.6535289291,
    46.2493028390, 48.9994294977, 51.9130871975, 55.0000000000, 58.2704701898, 61.7354126570,
    65.4063913251, 69.2956577442, 73.4161919794, 77.7817459305, 82.4068892282, 87.3070578583,
    92.4986056779, 97.9988589954, 103.8261743950, 110.0000000000, 116.5409403795, 123.4708253140,
    130.8127826503, 138.5913154884, 146.8323839587, 155.5634918610, 164.8137784564, 174.6141157165,
    184.9972113558, 195.9977179909, 207.6523487900, 220.0000000000, 233.0818807590, 246.9416506281,
    261.6255653006, 277.1826309769, 293.6647679174, 311.1269837221, 329.6275569129, 349.2282314330,
    369.9944227116, 391.9954359817, 415.3046975799, 440.0000000000, 466.1637615181, 493.8833012561,
    523.2511306012, 554.3652619537, 587.3295358348, 622.2539674442, 659.2551138257, 698.4564628660,
    739.9888454233, 783.9908719635, 830.6093951599, 880.0000000000, 932.3275230362, 987.7666025122,
    1046.5022612024, 1108.7305239075, 1174.6590716696, 1244.5079348883, 1318.5102276515, 1396.9129257320,
    1479.9776908465, 1567.9817439270, 1661.2187903198, 1760.0000000000, 1864.6550460724, 1975.5332050245,
    2093.0045224048, 2217.4610478150, 2349.3181433393, 2489.0158697766, 2637.0204553030, 2793.8258514640,
    2959.9553816931, 3135.9634878540, 3322.4375806396, 3520.0000000000, 3729.3100921447, 3951.0664100490,
    4186.0090448096, 4434.9220956300, 4698.6362866785, 4978.0317395533, 5274.0409106059, 5587.6517029281,
    5919.9107633862,
};

} // namespace

int CPitchTable::Round(double x)
{
    const double lo = std::floor(x);
    const double hi = std::ceil(x);
    // 2.5 gives 3 and -2.5 gives -2. For a whole number floor and ceiling are equal, and it comes
    // back unchanged.
    return static_cast<int>(x >= (lo + hi) / 2 ? hi : lo);
}

CPitchTable::CPitchTable()
{
    Build();
}

void CPitchTable::Build()
{
    m_records.clear();
    m_records.reserve(kNotes * kCentsSteps);
    for (int n = 0; n < kNotes; ++n) {
        for (int c = kLowestCents; c < kLowestCents + kCentsSteps; ++c) {
            const double f = kBaseFrequency[n] * std::pow(2.0, c / 1200.0);
            // The first block whose rounded frequency number fits in 10 bits
            // keeps the number, and so the pitch, as fine as possible.
            double best = 0.0;
            int block = 0;
            for (int b = 0; b < 8; ++b) {
                // Each higher block halves x. For 440 Hz, block 3 gives about 1201.5, which is too
                // large, and block 4 gives about 600.7, which is kept; later blocks give less and
                // fail the test against best. Note 114 above 22 cents fits no block, so best stays
                // 0.0.
                const double x = 524288.0 * f / (std::ldexp(1.0, b - 1) * 48000.0);
                if (x > best && Round(x) <= 1023) {
                    best = x;
                    block = b;
                }
            }
            m_records.push_back({n, c, best, block});
        }
    }
}

int CPitchTable::NoteToFnum(int& fnum, int& block, int note, int cents) const
{
    if (note < 0 || note >= kNotes || cents < kLowestCents || cents >= kLowestCents + kCentsSteps)
        return 0;
    // Note 69 at 0 cents is record 69 x 100 + 50 = 6950. The range check above keeps the index
    // inside the table.
    const Record& r = m_records[static_cast<size_t>(note * kCentsSteps + (cents - kLowestCents))];
    // Above the highest frequency block 7 can hold there is nothing to give.
    if (r.fnum <= 0.0)
        return 0;
    fnum = Round(r.fnum);
    block = r.block;
    return 1;
}

int CPitchTable::FnumToNote(int& note, int& cents, int fnum, int block) const
{
    if (block < 0 || block > 7 || fnum < 0 || fnum > 1023)
        return 0;
    // Several cents can round to one number, so a round trip may lower the cents: note 69 at 2
    // cents gives 601 in block 4, which comes back as note 69 at 0 cents. Numbers below 512 in
    // blocks above 0 find nothing, since Build would have put that pitch in a lower block.
    for (const Record& r : m_records) {
        if (r.fnum <= 0.0)
            continue;  // a pitch no block holds stands for no frequency
        if (Round(r.fnum) == fnum && r.block == block) {
            note = r.note;
            cents = r.cents;
            return 1;
        }
    }
    return 0;
}
