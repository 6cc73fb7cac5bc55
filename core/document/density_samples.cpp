/*
 * Holds the list operations that may allocate, each run through Grow, so a failed allocation or an
 * oversized request reaches the caller as kErrNoMemory instead of a standard exception.
 */
#include "core/document/density_samples.h"

#include "core/services/errors.h"

#include <algorithm>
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
void CSampleList<T>::GrowTail(const T& sample)
{
    Grow([&] { m_samples.push_back(sample); });
}

template <class T>
void CSampleList<T>::Reserve(int count)
{
    // A negative count would convert to a huge size_t and throw, so only positive counts get
    // through.
    if (count > 0) Grow([&] { m_samples.reserve(static_cast<std::size_t>(count)); });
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
        // A vector's insert must not be given a range of its own elements.
        if (&other != this) {
            m_samples.insert(m_samples.end(), other.m_samples.begin(), other.m_samples.end());
            return;
        }
        // The list's own samples once more: grown first, then copied within.
        const std::size_t count = m_samples.size();
        // With 3 samples this makes 6, and places 0-2 are copied to 3-5.
        m_samples.resize(2 * count);
        std::copy_n(m_samples.begin(), count, m_samples.begin() + static_cast<std::ptrdiff_t>(count));
    });
}

// The header declares these instantiations extern, so the member bodies above are emitted here.
template class CSampleList<CDensitySample>;
template class CSampleList<CStmSizeSample>;
