#include "app/toolbar_icons.h"

#include "app/command_ids.h"

#include <QIconEngine>
#include <QPainter>
#include <cstring>
#include <QPixmap>

namespace {

struct IconSpec {
    int id;
    const char* theme;
    const char* mark; // drawn when the theme has none
    QRgb colour;
};

const IconSpec kIcons[] = {
    {cmd::kFileOpen, "document-open", "O", 0xFF3B6EA5},
    {cmd::kFileImportSmf, "document-import", "M", 0xFF2E7D32},
    {cmd::kFileReloadSmf, "view-refresh", "R", 0xFF2E7D32},
    {cmd::kFileSave, "document-save", "S", 0xFF3B6EA5},
    {cmd::kEditUndo, "edit-undo", "\u21B6", 0xFF6A4C93},
    {cmd::kEditRedo, "edit-redo", "\u21B7", 0xFF6A4C93},
    {cmd::kEditCopy, "edit-copy", "C", 0xFF555555},
    {cmd::kEditPaste, "edit-paste", "P", 0xFF555555},
    {cmd::kWindowVoiceList, nullptr, "VL", 0xFFB5651D},
    {cmd::kWindowMixer, nullptr, "MX", 0xFFB5651D},
    {cmd::kWindowEditInformation, nullptr, "i", 0xFF1565C0},
    {cmd::kHelpManual, "help-contents", "?", 0xFF1565C0},
    {cmd::kWindowVoiceAssignMap, nullptr, "VA", 0xFF8E24AA},
    {cmd::kEditImportFromVoiceList, nullptr, "\u2190", 0xFF00838F},
    {cmd::kEditExportToVoiceList, nullptr, "\u2192", 0xFF00838F},
    {cmd::kWindowStreamPcmMap, nullptr, "PC", 0xFFC62828},
    {cmd::kWindowGvExtendVoiceMap, nullptr, "GE", 0xFFAD1457},
    {cmd::kWindowGvScriptMap, nullptr, "GS", 0xFFAD1457},
};

QIcon Drawn(const IconSpec& spec)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor::fromRgba(spec.colour));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(std::strlen(spec.mark) > 1 && spec.mark[0] < 0x7F && spec.mark[1] < 0x7F ? 8 : 11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, QString::fromUtf8(spec.mark));
    return QIcon(pixmap);
}

// Draws its picture when it is first painted or asked for, not when the
// toolbar is made: drawing text loads the fonts, which a run that never
// shows its window (a batch conversion) does not need.
class CDrawnIconEngine : public QIconEngine
{
public:
    explicit CDrawnIconEngine(const IconSpec& spec) : m_spec(spec) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new CDrawnIconEngine(m_spec); }

private:
    const QIcon& Icon()
    {
        if (m_icon.isNull()) m_icon = Drawn(m_spec);
        return m_icon;
    }

    IconSpec m_spec;
    QIcon m_icon;
};

QIcon DrawnWhenShown(const IconSpec& spec)
{
    return QIcon(new CDrawnIconEngine(spec));
}

} // namespace

QIcon ToolbarIcon(int commandId)
{
    for (const IconSpec& spec : kIcons) {
        if (spec.id != commandId) continue;
        if (spec.theme && QIcon::hasThemeIcon(QString::fromLatin1(spec.theme)))
            return QIcon::fromTheme(QString::fromLatin1(spec.theme));
        return DrawnWhenShown(spec);
    }
    IconSpec blank{commandId, nullptr, "\u2022", 0xFF777777};
    return DrawnWhenShown(blank);
}
