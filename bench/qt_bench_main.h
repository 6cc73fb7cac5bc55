#pragma once
// The main of the benchmarks that paint windows: an off-screen application
// with the string tables loaded, then every registered benchmark.
#include "app/string_table.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

inline int RunQtBenchmarks(int argc, char** argv, const char* stringsDir)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    StringTable().LoadFolder(stringsDir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
