#pragma once
// Fixed window metrics for the editor window tests, so that their positions
// do not follow the style the machine draws with.
#include "editors/score_layout.h"

inline CEditorMetrics TestMetrics()
{
    CEditorMetrics m;
    m.captionHeight = 20;
    m.hScrollHeight = 16;
    m.vScrollWidth = 16;
    m.frameHeight = 4;
    return m;
}
