/*
 * Offers up to three radio buttons and hands out the device kind and contents class behind the
 * chosen one. Prepare picks the variant and must return true before DoModal runs. DoModal has
 * OnInitDialog fill the buttons, then either confirms a sole choice at once or shows the dialog.
 * OnOK reads the choice in both cases; for variants 1 and 4 it also keeps the button number in the
 * profile, where the next run finds it.
 */
#include "app/pellam_mode_dlg.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "core/services/app_services.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstring>

namespace {

constexpr const char* kType01Radio = "Pellam_Type01_Radio";
constexpr const char* kType04Radio = "Pellam_Type04_Radio";

int ProfileInt(const char* key, int def) { return App().GetProfileInt("Setting", key, def); }
void WriteProfile(const char* key, int value) { App().WriteProfileInt("Setting", key, value); }

// The string table's text of id; fallback when the table has none.
QString CaptionText(int id, const char* fallback)
{
    std::string text;
    return StringTable().Load(id, text) ? QString::fromStdString(text) : QString::fromUtf8(fallback);
}

// The shown text of a choice's caption: the regions are translated, the
// device names stay as they are.
QString ChoiceText(const char* caption)
{
    static const struct {
        const char* caption;
        int id;
    } kRegions[] = {{"Generic", str::kRegionGeneric}, {"Japan", str::kRegionJapan}, {"Japan 1", str::kRegionJapan1},
                    {"Japan 2", str::kRegionJapan2}, {"Korea", str::kRegionKorea},   {"China", str::kRegionChina}};
    // Only an exact match is translated, so "Japan" and "Japan 1" stay apart. An empty caption
    // matches none and stays empty, which later hides its button.
    for (const auto& r : kRegions)
        if (std::strcmp(r.caption, caption) == 0) return CaptionText(r.id, caption);
    return QString::fromUtf8(caption);
}

} // namespace

CPellamModeDlg::CPellamModeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(CaptionText(str::kPellamModeTitle, "Pellam Mode Select"));
    SetCtrlId(this, ctl::kPellamModeDlg);
    auto* layout = new QVBoxLayout(this);
    // Radio buttons with the same parent exclude each other, so at most one is checked.
    for (int n = 0; n < 3; ++n) {
        auto* button = new QRadioButton(this);
        SetCtrlId(button, ctl::kPellamChoice1 + n);
        button->setObjectName(QStringLiteral("ctrl_%1").arg(ctl::kPellamChoice1 + n));
        layout->addWidget(button);
        m_buttons[std::size_t(n)] = button;
    }
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    SetCtrlId(box->button(QDialogButtonBox::Ok), ctl::kOk);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
}

bool CPellamModeDlg::Prepare(ChipMode chipMode, ContentsClass contentsClass, bool atStartup)
{
    if (chipMode != chip::kZr5) return false;
    const int lang = GetUILanguage();
    if (atStartup) {
        m_variant = PellamStartupVariant(contentsClass, lang);
        return m_variant != 0;
    }
    // Away from start-up, a class without a case, or kClass2 in a language other than Japanese,
    // keeps m_variant as it was. In a new dialog that is 0, which means there is nothing to ask.
    switch (contentsClass) {
    case contents::kClass2:
        if (lang == kUiJapanese) m_variant = 4;
        break;
    case contents::kClass5: m_variant = lang == kUiJapanese ? 1 : lang == kUiKorean ? 6 : lang == kUiChinese ? 9 : 7; break;
    case contents::kClass9: m_variant = lang == kUiKorean ? 2 : lang == kUiChinese ? 8 : 3; break;
    default: break;
    }
    return m_variant != 0;
}

bool CPellamModeDlg::OnInitDialog()
{
    if (m_variant >= 1 && m_variant <= 9) {
        for (int n = 0; n < 3; ++n) {
            const Choice c = ChoiceOf(m_variant, n);
            m_buttons[std::size_t(n)]->setText(ChoiceText(c.caption));
        }
    }
    // Empty text marks an unused button. The later tests use the text too, since isVisible is
    // false for the buttons while the dialog itself is not shown.
    for (QRadioButton* b : m_buttons) b->setVisible(!b->text().isEmpty());
    if (m_variant == 1 || m_variant == 4)
        for (QRadioButton* b : m_buttons) b->setEnabled(true);

    QRadioButton* checked = nullptr;
    if (m_variant == 1) {
        // A stored value outside 0..2 falls back to the default: 7 selects button 2 here, but
        // button 0 for variant 4.
        const int v = ProfileInt(kType01Radio, 2);
        checked = m_buttons[v == 0 ? 0 : v == 1 ? 1 : 2];
    } else if (m_variant == 4) {
        const int v = ProfileInt(kType04Radio, 0);
        checked = m_buttons[v == 1 ? 1 : v == 2 ? 2 : 0];
    } else {
        for (QRadioButton* b : m_buttons)
            if (b->isEnabled() && !b->text().isEmpty()) {
                checked = b;
                break;
            }
    }
    if (checked) {
        checked->setChecked(true);
        checked->setFocus();
    }

    if (m_variant != 4) {
        // Variant 2, for instance, fills button 0 only, so the count is 1 and the dialog need not
        // be shown.
        int offered = 0;
        for (QRadioButton* b : m_buttons)
            if (b->isEnabled() && !b->text().isEmpty()) ++offered;
        if (offered == 1) return true;
    }
    return false;
}

void CPellamModeDlg::OnOK()
{
    // -1 stands for no checked button; m_selection and m_contentsClass then keep their values and
    // the profile gets the variant's default.
    int checkedIndex = -1;
    for (int n = 0; n < 3; ++n) {
        QRadioButton* b = m_buttons[std::size_t(n)];
        if (!b->isEnabled() || !b->isChecked()) continue;
        const Choice c = ChoiceOf(m_variant, n);
        m_selection = c.kind;
        m_contentsClass = c.contentsClass;
        checkedIndex = n;
    }
    if (m_variant == 1) WriteProfile(kType01Radio, checkedIndex >= 0 ? checkedIndex : 2);
    if (m_variant == 4) WriteProfile(kType04Radio, checkedIndex >= 0 ? checkedIndex : 0);
    accept();
}

int CPellamModeDlg::DoModal()
{
    if (OnInitDialog()) {
        // One choice: confirmed as a click on OK would, without showing the
        // dialog at all.
        OnOK();
        // accept, called by OnOK, has set the result to Accepted although exec never ran.
        return result();
    }
    if (windowIcon().isNull()) setWindowIcon(QApplication::windowIcon());
    return exec();
}
