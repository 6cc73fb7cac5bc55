#pragma once
#include "app/editor_window.h"

// The File Access Log window's view. Until the log is shown it is an empty
// pane that refreshes nothing.
class CAccessLogView : public CEmptyView {
    Q_OBJECT
public:
    explicit CAccessLogView(QWidget* parent = nullptr) : CEmptyView(parent) {}
};
