#pragma once
// A main frame for the time-base and play-position edits: it records the
// time bases and seeks it is handed and answers from a script.
#include "app/timebase_seek_host.h"
#include "core/services/modes.h"

#include <cstdint>
#include <vector>

class FakeTimebaseSeekHost : public ITimebaseSeekHost {
public:
    struct Seek {
        bool slot;          // a Tunlet slot seek
        int slotNumber;     // its slot
        std::uint32_t position;
    };
    std::vector<int> timebases;   // values handed to the handler
    std::vector<Seek> seeks;
    int accept = 1;               // the handler's answer
    int songTimebase = 1000;      // microseconds per tick
    ContentsClass contentsClass = contents::kClass2;
    int currentSlot = 0;

    int OnCtrlBarTimebase(int micros) override
    {
        timebases.push_back(micros);
        if (accept == 1) songTimebase = micros;
        return accept;
    }
    int GetTimebaseMicros() override { return songTimebase; }
    ContentsClass GetContentsClass() override { return contentsClass; }
    int GetCurrentSlot() override { return currentSlot; }
    int SendSlotSeek(int slot, std::uint32_t position) override
    {
        seeks.push_back({true, slot, position});
        return 1;
    }
    int SendSeek(std::uint32_t position, int) override
    {
        seeks.push_back({false, -1, position});
        return 1;
    }
};
