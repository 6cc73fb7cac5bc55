/*
 * Adds samples to a list at either end or from another list, and reports a vector that cannot grow
 * as sq::kErrNoMemory.
 */
#include "core/density_samples.h"

#include "core/errors.h"

#include <new>
#include <stdexcept>

namespace {

template <class F>
void Grow(F&& f)
{
    try {
        f();
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    } catch (const std::length_error&) {
        throw sq::kErrNoMemory;
    }
}

} // namespace

template <class T>
void CSampleList<T>::AddTail(const T& sample)
{
    Grow([&] { m_samples.push_back(sample); });
}

template <class T>
void CSampleList<T>::AddHead(const T& sample)
{
    Grow([&] { m_samples.insert(m_samples.begin(), sample); });
}

template <class T>
void CSampleList<T>::AppendCopies(const CSampleList& other)
{
    Grow([&] {
        if (&other != this) {
            m_samples.insert(m_samples.end(), other.m_samples.begin(), other.m_samples.end());
            return;
        }
        // A vector's range insert must not read from the vector itself, so appending a list to
        // itself goes through a copy.
        std::vector<T> copies(other.m_samples);   // the list's own samples once more
        m_samples.insert(m_samples.end(), copies.begin(), copies.end());
    });
}

// The member bodies are visible only here, so another sample type needs its own line.
template class CSampleList<CDensitySample>;
template class CSampleList<CStmSizeSample>;
