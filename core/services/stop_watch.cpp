/*
 * Sums the milliseconds of repeated Start and Stop pairs; each Stop needs its own Start before it.
 */
#include "core/services/stop_watch.h"

#include "platform/tick_count.h"

CStopWatch::CStopWatch(const char* label)
    : m_label(label ? label : ""), m_createdAt(platform::GetTickCount())
{
}

void CStopWatch::Start()
{
    m_startedAt = platform::GetTickCount();
}

void CStopWatch::Stop()
{
    // Unsigned arithmetic keeps the span right across a counter wrap: 5 - 0xFFFFFFFB gives 10.
    m_accumulated += platform::GetTickCount() - m_startedAt;
}
