/*
 * Ties actions to command ids and carries commands and states between them and a chain of targets,
 * which is fetched anew for each command or query. A triggered action enters Execute, which lets
 * Query decide whether the command may run, calls the first handler found and then requests an
 * update. UpdateAll takes Query's answers back to the actions. Until a chain is set, commands are
 * disabled and do not run.
 */
#include "app/command_router.h"

#include <QAction>
#include <QTimer>
#include <QVariant>

namespace {
const char* const kCommandIdProperty = "commandId";
}

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

int CCommandRouter::CommandId(const QAction* action)
{
    // An action without the property gives 0, the same as a null action.
    return action ? action->property(kCommandIdProperty).toInt() : 0;
}

QAction* CCommandRouter::CreateAction(int id, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    Register(action, id);
    return action;
}

void CCommandRouter::Register(QAction* action, int id)
{
    action->setProperty(kCommandIdProperty, id);
    action->setObjectName(QStringLiteral("cmd_%1").arg(id));
    // Several actions may share one id. The QPointer turns null when its action is deleted, and
    // UpdateAll then drops the entry.
    m_actions.emplace(id, action);
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
}

std::vector<QAction*> CCommandRouter::Actions(int id) const
{
    std::vector<QAction*> out;
    const auto range = m_actions.equal_range(id);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second) out.push_back(it->second);
    return out;
}

bool CCommandRouter::Execute(int id)
{
    if (!m_chain) return false;
    // A command runs only in the state its update gives it, as a menu that
    // was not refreshed could still offer it.
    if (!Query(id).IsEnabled()) return false;
    for (ICommandTarget* target : m_chain()) {
        if (!target) continue;
        if (const auto* handler = target->Commands().FindHandler(id)) {
            const CCommandMap::Handler run = *handler; // the target may go away while it runs
            run();
            RequestUpdate();
            return true;
        }
    }
    return false;
}

CCmdUI CCommandRouter::Query(int id) const
{
    CCmdUI ui(id);
    if (!m_chain) {
        ui.Enable(false);
        return ui;
    }
    const std::vector<ICommandTarget*> chain = m_chain();
    for (ICommandTarget* target : chain) {
        if (!target) continue;
        // The first target with an updater or a handler ends the search, so an updater decides the
        // state even where a target further along has the handler.
        if (const auto* updater = target->Commands().FindUpdater(id)) {
            (*updater)(ui);
            return ui;
        }
        if (target->Commands().FindHandler(id)) return ui; // handled, no update handler: enabled
    }
    ui.Enable(false);
    return ui;
}

void CCommandRouter::UpdateAll()
{
    // Cleared before the pass, so that a request an updater makes during it still schedules
    // another.
    m_updatePending = false;
    int lastId = -1;
    CCmdUI state(0);
    for (auto it = m_actions.begin(); it != m_actions.end();) {
        if (!it->second) {
            it = m_actions.erase(it);
            continue;
        }
        // The multimap keeps equal ids next to each other, so the actions of one id share a single
        // Query.
        if (it->first != lastId) {
            state = Query(it->first);
            lastId = it->first;
        }
        QAction* action = it->second;
        action->setEnabled(state.IsEnabled());
        // Qt ignores setChecked on an action that is not checkable. Once made checkable it stays
        // so, and the next line can also clear the mark. setChecked does not emit triggered, so no
        // command runs.
        if (state.IsChecked() && !action->isCheckable()) action->setCheckable(true);
        if (action->isCheckable()) action->setChecked(state.IsChecked());
        ++it;
    }
}

void CCommandRouter::RequestUpdate()
{
    if (m_updatePending) return;
    m_updatePending = true;
    QTimer::singleShot(0, this, [this] { UpdateAll(); });
}
