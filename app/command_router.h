#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QAction;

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

// Menus, toolbar buttons and accelerators are QActions that carry a command
// id (property "commandId"). A command, and the update of its state, is
// offered to the targets of the chain in order (the active view, its frame,
// the main frame, the application); the first that handles it takes it. A
// command that no target handles is disabled; one with a handler but no
// update handler is enabled. UpdateAll recomputes every action's state in
// one pass.
class CCommandRouter : public QObject {
    Q_OBJECT
public:
    using Chain = std::function<std::vector<ICommandTarget*>()>;

    explicit CCommandRouter(QObject* parent = nullptr);
    void SetChain(Chain chain) { m_chain = std::move(chain); }

    // An action for the command: triggering it runs the command.
    QAction* CreateAction(int id, const QString& text, QObject* parent);
    // Takes an existing action into the router under the id.
    void Register(QAction* action, int id);
    std::vector<QAction*> Actions(int id) const;

    // Runs the command; false when no target handles it or it is disabled.
    bool Execute(int id);
    // The command's state as the chain decides it.
    CCmdUI Query(int id) const;
    // Recomputes the state of every registered action.
    void UpdateAll();
    // Asks for one update pass once control returns to the event loop.
    void RequestUpdate();

    static int CommandId(const QAction* action);

private:
    Chain m_chain;
    std::multimap<int, QPointer<QAction>> m_actions;
    bool m_updatePending = false;
};
