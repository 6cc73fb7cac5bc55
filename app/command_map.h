#pragma once
#include <functional>
#include <map>

// The state a command's update handler sets: enabled and checked.
class CCmdUI {
public:
    explicit CCmdUI(int id) : m_nID(id) {}
    void Enable(bool on = true) { m_enabled = on; }
    void SetCheck(bool on = true) { m_checked = on; }
    int GetId() const { return m_nID; }
    bool IsEnabled() const { return m_enabled; }
    bool IsChecked() const { return m_checked; }

    int m_nID;

private:
    bool m_enabled = true;
    bool m_checked = false;
};

// One target's commands: a handler per id and, where the target decides the
// command's state, an update handler.
class CCommandMap {
public:
    using Handler = std::function<void()>;
    using Updater = std::function<void(CCmdUI&)>;

    CCommandMap& On(int id, Handler handler);
    CCommandMap& OnUpdate(int id, Updater updater);
    // A handler for each id of a range (the id is passed).
    CCommandMap& OnRange(int first, int last, std::function<void(int)> handler);

    const Handler* FindHandler(int id) const;
    const Updater* FindUpdater(int id) const;

private:
    std::map<int, Handler> m_handlers;
    std::map<int, Updater> m_updaters;
};

// Something that takes commands: a view, a frame, the main frame, the
// application.
class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    virtual CCommandMap& Commands() = 0;
};
