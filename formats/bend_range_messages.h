#pragma once
// Which parameter messages of a channel set a pitch-bend range the files of
// chip modes 3 and 5 hold, and which do not. Those files keep a bend range
// of 0 to 24 semitones as registered parameter 0: controllers 101 and 100 of
// value 0 select it, and a data entry (controller 6) of 24 or less sets it.
// Every other use of the parameter controllers (6, 98, 99, 100, 101) is not
// held: non-registered parameters, registered parameters other than 0, a
// range above 24, a selection no data entry follows and a data entry with
// nothing selected. Controller 38 (the data entry's second byte) is held by
// none of them and is left to the caller.
//
// One object per channel, fed the channel's controller messages in order;
// each message found not held is handed to `leftOut` with its controller
// number (a selection only when it is known that no data entry sets a range
// with it: at a later selection of something else, or at Finish).
#include <cstdint>
#include <vector>

class CBendRangeMessages {
public:
    // Whether a data entry above 24 ends the selection (the Tunlet writer's
    // rule) or leaves it for a later entry (the Standard MIDI File import's).
    explicit CBendRangeMessages(bool largeRangeEndsSelection) : m_largeRangeEnds(largeRangeEndsSelection) {}

    static bool IsParameterController(uint8_t controller)
    {
        return controller == 6 || controller == 98 || controller == 99 || controller == 100 || controller == 101;
    }

    template <class LeftOut>
    void Take(uint8_t controller, uint8_t value, LeftOut&& leftOut)
    {
        switch (controller) {
        case 98:
        case 99:
            leftOut(controller);
            Clear(leftOut);
            return;
        case 100:
        case 101:
            if (value != 0) {
                leftOut(controller);
                Clear(leftOut);
                return;
            }
            (controller == 101 ? m_msb : m_lsb) = true;
            m_selections.push_back(controller);
            return;
        case 6:
            if (m_msb && m_lsb && value <= 24) {
                // The range is held, with the selection that led to it.
                m_selections.clear();
                return;
            }
            leftOut(controller);
            if (m_msb && m_lsb && m_largeRangeEnds) Clear(leftOut);
            return;
        default:
            return;
        }
    }

    // After the channel's last message: the selections no range followed.
    template <class LeftOut>
    void Finish(LeftOut&& leftOut)
    {
        for (const uint8_t controller : m_selections) leftOut(controller);
        m_selections.clear();
    }

private:
    template <class LeftOut>
    void Clear(LeftOut& leftOut)
    {
        Finish(leftOut);
        m_msb = m_lsb = false;
    }

    const bool m_largeRangeEnds;
    bool m_msb = false;
    bool m_lsb = false;
    // The selecting messages (100, 101 of value 0) since the selection began
    // or a range was last set.
    std::vector<uint8_t> m_selections;
};
