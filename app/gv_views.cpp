/*
 * Holds the one installed edit runner in a function-local static, so it can be set even during
 * static initialisation.
 */
#include "app/gv_views.h"

#include <utility>

namespace {
GvScriptEditRunner& Runner()
{
    static GvScriptEditRunner runner;
    return runner;
}
}  // namespace

void SetGvScriptEditRunner(GvScriptEditRunner runner)
{
    Runner() = std::move(runner);
}

bool HasGvScriptEditRunner() { return bool(Runner()); }

int RunGvScriptEdit(QWidget* parent, CGvScriptEntry& entry)
{
    return Runner() ? Runner()(parent, entry) : 0;
}
