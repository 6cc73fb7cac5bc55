/*
 * Keeps handlers and updaters in two separate maps keyed by command id; registering an id again
 * replaces its earlier entry, and each registering call returns the map so that calls can be
 * chained.
 */
#include "app/command_map.h"

CCommandMap& CCommandMap::On(int id, Handler handler)
{
    m_handlers[id] = std::move(handler);
    return *this;
}

CCommandMap& CCommandMap::OnUpdate(int id, Updater updater)
{
    m_updaters[id] = std::move(updater);
    return *this;
}

CCommandMap& CCommandMap::OnRange(int first, int last, std::function<void(int)> handler)
{
    for (int id = first; id <= last; ++id) m_handlers[id] = [handler, id] { handler(id); };
    return *this;
}

// The pointer leads into the map's own entry, so registering the id again changes what it points
// at.
const CCommandMap::Handler* CCommandMap::FindHandler(int id) const
{
    const auto it = m_handlers.find(id);
    return it == m_handlers.end() ? nullptr : &it->second;
}

const CCommandMap::Updater* CCommandMap::FindUpdater(int id) const
{
    const auto it = m_updaters.find(id);
    return it == m_updaters.end() ? nullptr : &it->second;
}
