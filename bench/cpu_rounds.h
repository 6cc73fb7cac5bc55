#pragma once
// Side-by-side timing of a benchmark against its peer on a shared machine:
// the jobs run in interleaved rounds (each round runs every job once, in
// turn), so that a change of the machine's load falls on all of them, and
// each job's figure is the median of its rounds' CPU time of this thread
// (user and system), not wall time.
#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The median CPU seconds of each job over `rounds` interleaved rounds,
// after one round that is not counted (caches, first allocations).
inline std::vector<double> InterleavedMedians(int rounds, const std::vector<std::function<void()>>& jobs)
{
    std::vector<std::vector<double>> times(jobs.size());
    for (int r = -1; r < rounds; ++r) {
        for (size_t j = 0; j < jobs.size(); ++j) {
            const double start = ThreadCpuSeconds();
            jobs[j]();
            const double spent = ThreadCpuSeconds() - start;
            if (r >= 0)
                times[j].push_back(spent);
        }
    }
    std::vector<double> medians;
    for (const auto& t : times)
        medians.push_back(Median(t));
    return medians;
}

// The build this program was compiled in (set by bench/CMakeLists.txt).
inline std::string BuildName()
{
#ifdef SONQUILL_BUILD_TYPE
    return std::string(SONQUILL_BUILD_TYPE) + " (" + SONQUILL_BUILD_FLAGS + ")";
#else
    return "unknown build";
#endif
}

} // namespace bench
