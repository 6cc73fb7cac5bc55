#pragma once

// The wait cursor while a long call blocks the user-interface thread (none
// without a graphical application). Declared without the toolkit, so that
// the application's non-window files can name it.
class CBusyCursor {
public:
    CBusyCursor();
    ~CBusyCursor();
    CBusyCursor(const CBusyCursor&) = delete;
    CBusyCursor& operator=(const CBusyCursor&) = delete;

private:
    // Unused by the batch program's cursor (app/batch/), which shows none.
    [[maybe_unused]] bool m_set = false;
};
