#pragma once
// A repeat button's clock stepped by hand: it records every wait asked for
// and runs the waiting wake-up when the test fires it.
#include "app/repeat_button.h"

#include <functional>
#include <utility>
#include <vector>

class FakeRepeatClock : public IRepeatClock {
public:
    std::vector<int> waits;
    std::function<void()> due;

    void Start(int ms, std::function<void()> wakeUp) override
    {
        waits.push_back(ms);
        due = std::move(wakeUp);
    }
    void Stop() override { due = nullptr; }
    bool Waiting() const { return bool(due); }
    // Runs the waiting wake-up; false when none waits.
    bool Fire()
    {
        if (!due) return false;
        auto wakeUp = std::exchange(due, nullptr);
        wakeUp();
        return true;
    }
};
