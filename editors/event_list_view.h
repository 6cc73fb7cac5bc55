#pragma once
#include "app/editor_window.h"
#include "app/wave_drag.h"
#include "core/services/modes.h"

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class CKwtApp;
class IEditorHost;
class CZR1Doc;
class QTabBar;
class QTableView;

// Control ids of the Event List's view.
namespace ctl {
inline constexpr int kEventListTabs = 2122;
inline constexpr int kEventListTable = 2063;
} // namespace ctl

// One row of the Event List: the tick and the texts of the other columns.
struct EventListRow {
    uint32_t tick = 0;
    QString ch, type, value1, value2, value3;
};

// The rows as a table model: the view asks for the cells it shows, so a
// long song makes no widget per row.
class CEventListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CEventListModel(QObject* parent = nullptr);
    void SetRows(std::vector<EventListRow> rows);
    const std::vector<EventListRow>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<EventListRow> m_rows;
    QStringList m_headers;
};

// What the selected tab lists.
struct EventListTab {
    enum Kind { kChannel, kPart, kStreamPcm, kAll } kind = kChannel;
    int index = 0; // the channel (0-based) or the Tunlet part (1..4)
};

// What the rows are made from besides the items: the modes, the GV channel
// and the tab.
struct EventListContext {
    const CZR1Doc* doc = nullptr;
    ChipMode chipMode;
    ContentsClass contentsClass;
    int makerId = 0;
    int gvChannel = -1; // the GV channel while GV is on with its GV-Script set, else -1
    int originPch = 0;
    int originNote = 0;
    EventListTab tab;
};

// Builds the rows of a song as the Event List shows them for a tab (the song
// as the file writers produce it: the play range applies).
std::vector<EventListRow> BuildEventListRows(CZR1Doc& doc, const EventListContext& context);

// The Event List window's view: a tab per channel, per Tunlet part (contents
// class 4) or the stream PCM, and "All", over a table of the song's events.
// It shows the song and edits nothing.
class CEListView : public QWidget, public IEditorView, public IStreamPcmChannelViews {
    Q_OBJECT
public:
    CEListView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    // With itself as sender it fans out; otherwise the rows are rebuilt
    // unless playback is being followed.
    void Refresh(const void* sender) override;
    // The channel tab count of the chip mode (4 in chip mode 1, else 16).
    void SetChipMode(ChipMode mode) override { SetChannelCount(mode); }
    void SetChannelCount(ChipMode chipMode);
    // Renames the channel tabs ("GV" on the GV channel) and rebuilds the rows.
    // IStreamPcmChannelViews: the names follow the reserved stream-PCM
    // channels too.
    void UpdateChannelTabNames() override;
    void RenewChannelTabs() override { UpdateChannelTabNames(); }
    // Rebuilds the rows from the song.
    void UpdateList();

    EventListTab SelectedTab() const;
    const CEventListModel& Model() const { return *m_model; }
    QTabBar* Tabs() const { return m_tabs; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void RebuildTabs();
    EventListContext Context() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    QTabBar* m_tabs = nullptr;
    QTableView* m_table = nullptr;
    CEventListModel* m_model = nullptr;
    int m_channelCount = 16;
};
