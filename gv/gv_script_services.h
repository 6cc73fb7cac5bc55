#pragma once
#include "core/services/gv_services.h"

// The GV layer's answer to the model's GV-Script questions, over
// CGVScriptText and CGVScriptSource. The application owns one and installs
// it with InstallGvServices at start-up.
class CGvScriptServices final : public IGvServices {
public:
    std::unique_ptr<IGvScriptText> CreateScriptText() override;
    std::unique_ptr<IGvScriptSource> CreateScriptSource() override;
};
