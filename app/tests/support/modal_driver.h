#pragma once
// Drives a modal dialog from a test: while `run` runs (a command that opens
// the dialog with its own event loop), `drive` gets the dialog once it is
// the active modal widget. `drive` must close it (a dialog left open fails
// the test and is closed).
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

template <class Dialog>
bool DriveModal(const std::function<void()>& run, const std::function<void(Dialog&)>& drive)
{
    bool opened = false;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll.stop();
            opened = true;
            drive(*dialog);
            // A dialog left open would block the test for ever.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->reject();
            }
        }
    });
    poll.start();
    run();
    poll.stop();
    return opened;
}
