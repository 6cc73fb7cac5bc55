#pragma once
// A test whose main frame closes ends the program's run as the program does
// (QCoreApplication::exit). Outside QApplication::exec() that leaves the
// thread marked to quit, and from then on every event loop returns at once:
// each later modal dialog of the test run would close before it is seen.
// A test started in a process of its own begins unmarked; so does each test
// of a run with the cleaner, as exec() clears the mark when it starts and
// when it returns.
#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

class QuitMarkCleaner : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (!qApp) return;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QApplication::exec();
    }
};

// Clears the mark after every test of the run; true, for a namespace-scope
// initialiser.
inline bool CleanQuitMarkAfterEachTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new QuitMarkCleaner);
    return true;
}
