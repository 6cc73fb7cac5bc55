#pragma once
#include "app/command_map.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QAction;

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
