#pragma once
// Recording fakes of the editor windows the model refreshes: hand them to
// FakeMainFrame as the open windows.
#include "core/services/editor_view_services.h"

#include <vector>

struct FakeEventDensView : IEventDensView {
    int rebuilds = 0;
    void Rebuild() override { ++rebuilds; }
};

struct FakeStmSizeView : IStmSizeView {
    int rebuilds = 0;
    void Rebuild() override { ++rebuilds; }
};

struct FakeVelocityChangeDlg : IVelocityChangeDlg {
    std::vector<int> fills;  // mode settings, in order
    void FillChannelCombo(int modeSetting) override { fills.push_back(modeSetting); }
};
