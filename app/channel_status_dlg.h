#pragma once
#include <QDialog>

#include <array>

class CKwtApp;
class CZR1Doc;
class QCheckBox;
class QLabel;

// "Channel Status": the per-channel LED and VS flags of the song. Only
// channels with notes can be changed; OK writes the changed flags.
class CChannelStatusDlg : public QDialog {
    Q_OBJECT
public:
    CChannelStatusDlg(CKwtApp& app, CZR1Doc& doc, QWidget* parent = nullptr);

    void InitDialog();
    int DoModal();
    void accept() override;

    QCheckBox* Vs(int ch) const { return m_vs[std::size_t(ch)]; }
    QCheckBox* Led(int ch) const { return m_led[std::size_t(ch)]; }

private:
    CKwtApp& m_app;
    CZR1Doc& m_doc;
    std::array<QCheckBox*, 16> m_vs{};
    std::array<QCheckBox*, 16> m_led{};
    QLabel* m_ledLabel;
};
