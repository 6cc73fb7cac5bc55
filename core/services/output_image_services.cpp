/*
 * Stores the builders' pointer without owning it; callers must test for null before building.
 */
#include "core/services/output_image_services.h"

namespace {

IOutputImageBuilders* g_builders = nullptr;

} // namespace

IOutputImageBuilders* OutputImageBuilders() { return g_builders; }

void InstallOutputImageBuilders(IOutputImageBuilders* builders) { g_builders = builders; }
