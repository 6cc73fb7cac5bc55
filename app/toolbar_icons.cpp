#include "app/toolbar_icons.h"

#include "app/command_ids.h"
#include "app/string_table.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QSvgRenderer>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

struct IconSpec {
    int id;
    const char* theme;   // freedesktop name, null when none fits
    const char* picture; // our own, in resources/icons
};

const IconSpec kIcons[] = {
    {cmd::kFileOpen, "document-open", "file-open"},
    {cmd::kFileImportSmf, nullptr, "import-smf"},
    {cmd::kFileReloadSmf, nullptr, "reload-smf"},
    {cmd::kFileSave, "document-save", "file-save"},
    {cmd::kEditUndo, "edit-undo", "edit-undo"},
    {cmd::kEditRedo, "edit-redo", "edit-redo"},
    {cmd::kEditCopy, "edit-copy", "edit-copy"},
    {cmd::kEditPaste, "edit-paste", "edit-paste"},
    {cmd::kWindowVoiceList, nullptr, "voice-list"},
    {cmd::kWindowMixer, nullptr, "mixer"},
    {cmd::kWindowEditInformation, "document-properties", "edit-information"},
    {cmd::kHelpManual, "help-contents", "help-manual"},
    {cmd::kWindowVoiceAssignMap, nullptr, "voice-assign-map"},
    {cmd::kEditImportFromVoiceList, nullptr, "import-from-voice-list"},
    {cmd::kEditExportToVoiceList, nullptr, "export-to-voice-list"},
    {cmd::kWindowStreamPcmMap, nullptr, "stream-pcm-map"},
    {cmd::kWindowGvExtendVoiceMap, nullptr, "gv-extend-map"},
    {cmd::kWindowGvScriptMap, nullptr, "gv-script-map"},
};

const IconSpec* Find(int id)
{
    for (const IconSpec& spec : kIcons)
        if (spec.id == id) return &spec;
    return nullptr;
}

// An SVG picture drawn at a size only when a size is first asked for: a
// toolbar shows its buttons at 16 pixels, so the larger sizes cost nothing
// until something (a larger icon size, a high-density screen) wants them.
// It answers every request as an icon holding all the listed sizes would:
// the request picks the smallest listed size that covers its area (the
// largest when none does), that size is drawn once, and the icon of the
// sizes drawn so far does the rest (scaling, the disabled and selected
// forms) with the same pick, since the picked size is among them.
class CSvgOnDemandEngine final : public QIconEngine {
public:
    CSvgOnDemandEngine(QByteArray svg, std::vector<int> sizes)
        : m_state(std::make_shared<State>(State{std::move(svg), std::move(sizes), nullptr, QIcon(), {}}))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, Drawn(rect.size() * ratio, mode, state));
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Drawn(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return Drawn(size, mode, state);
    }
    void virtual_hook(int id, void* data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto* arg = static_cast<QIconEngine::ScaledPixmapArgument*>(data);
            arg->pixmap = Drawn(arg->size, arg->mode, arg->state);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        if (!Renderer()) return QSize();
        QSize actual(Pick(size), Pick(size));
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode != QIcon::Normal || state != QIcon::Off || !Renderer()) return sizes;
        for (int size : m_state->sizes) sizes.append(QSize(size, size));
        return sizes;
    }
    bool isNull() override { return !Renderer(); }
    QString key() const override { return QStringLiteral("CSvgOnDemandEngine"); }
    QIconEngine* clone() const override { return new CSvgOnDemandEngine(*this); }

private:
    struct State {
        QByteArray svg;
        std::vector<int> sizes; // ascending
        std::unique_ptr<QSvgRenderer> renderer;
        QIcon drawn;
        std::vector<int> done;
    };

    // The parsed picture, null when it is not a valid SVG (read once).
    QSvgRenderer* Renderer()
    {
        State& s = *m_state;
        if (!s.renderer) {
            s.renderer = std::make_unique<QSvgRenderer>(s.svg);
            s.svg.clear();
        }
        return s.renderer->isValid() ? s.renderer.get() : nullptr;
    }

    int Pick(const QSize& size) const
    {
        const qint64 area = qint64(size.width()) * size.height();
        for (int candidate : m_state->sizes)
            if (qint64(candidate) * candidate >= area) return candidate;
        return m_state->sizes.back();
    }

    QPixmap Drawn(const QSize& size, QIcon::Mode mode, QIcon::State state)
    {
        QSvgRenderer* renderer = Renderer();
        if (!renderer || size.isEmpty()) return QPixmap();
        State& s = *m_state;
        const int pick = Pick(size);
        if (std::find(s.done.begin(), s.done.end(), pick) == s.done.end()) {
            QPixmap picture(pick, pick);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            renderer->render(&p, QRectF(0, 0, pick, pick));
            p.end();
            s.drawn.addPixmap(picture);
            s.done.push_back(pick);
        }
        return s.drawn.pixmap(size, 1.0, mode, state);
    }

    // Shared by the copies a QIcon makes of its engine: a size drawn for
    // one serves them all (they live on the GUI thread only).
    std::shared_ptr<State> m_state;
};

// The pictures draw their lines in "currentColor": the palette's text
// colour, so they read on light and dark palettes alike.
QIcon Rendered(const QString& path, const QColor& ink)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QIcon();
    QByteArray svg = file.readAll();
    svg.replace("currentColor", ink.name().toLatin1());
    return QIcon(new CSvgOnDemandEngine(std::move(svg), {16, 24, 32, 48}));
}

QPalette CurrentPalette()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::palette() : QPalette();
}

} // namespace

QString ToolbarPicturePath(int commandId)
{
    const IconSpec* spec = Find(commandId);
    return spec ? QStringLiteral(":/icons/%1.svg").arg(QLatin1String(spec->picture)) : QString();
}

QString ToolbarThemeName(int commandId)
{
    const IconSpec* spec = Find(commandId);
    return spec && spec->theme ? QString::fromLatin1(spec->theme) : QString();
}

QIcon ToolbarIcon(int commandId, const QPalette& palette, bool useTheme)
{
    const QString theme = ToolbarThemeName(commandId);
    if (useTheme && !theme.isEmpty() && QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    const QString own = ToolbarPicturePath(commandId);
    return own.isEmpty() ? QIcon() : Rendered(own, palette.color(QPalette::Active, QPalette::WindowText));
}

QIcon ToolbarIcon(int commandId)
{
    return ToolbarIcon(commandId, CurrentPalette(), true);
}

namespace {

// One transport picture at one size: a rewind double triangle with a bar,
// a stop square or a play triangle.
QPixmap DrawTransportPicture(int resourceId, int size, const QColor& ink)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    const qreal s = size;
    switch (resourceId) {
    case kIconPlay: p.drawPolygon(QPolygonF({{s * 0.25, s * 0.15}, {s * 0.85, s * 0.5}, {s * 0.25, s * 0.85}})); break;
    case kIconRewind:
        p.drawRect(QRectF(s * 0.12, s * 0.2, s * 0.1, s * 0.6));
        p.drawPolygon(QPolygonF({{s * 0.55, s * 0.2}, {s * 0.22, s * 0.5}, {s * 0.55, s * 0.8}}));
        p.drawPolygon(QPolygonF({{s * 0.88, s * 0.2}, {s * 0.55, s * 0.5}, {s * 0.88, s * 0.8}}));
        break;
    case kIconStop: p.drawRect(QRectF(s * 0.22, s * 0.22, s * 0.56, s * 0.56)); break;
    case kIconOpenFile: // a folder: its tab, then its body
        p.drawRect(QRectF(s * 0.12, s * 0.22, s * 0.3, s * 0.12));
        p.drawRect(QRectF(s * 0.12, s * 0.32, s * 0.76, s * 0.48));
        break;
    case kIconSaveFile: // a disk with its label cut out
        p.drawRect(QRectF(s * 0.15, s * 0.15, s * 0.7, s * 0.7));
        p.setBrush(Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawRect(QRectF(s * 0.3, s * 0.2, s * 0.4, s * 0.22));
        break;
    default: break;
    }
    return pixmap;
}

} // namespace

QIcon ResourceIcon(int resourceId)
{
    if (resourceId != kIconPlay && resourceId != kIconRewind && resourceId != kIconStop &&
        resourceId != kIconOpenFile && resourceId != kIconSaveFile)
        return QIcon();
    static std::map<int, QIcon> drawn;
    auto it = drawn.find(resourceId);
    if (it != drawn.end()) return it->second;
    const QColor ink = CurrentPalette().color(QPalette::Active, QPalette::WindowText);
    QIcon icon;
    for (int size : {16, 24, 32}) icon.addPixmap(DrawTransportPicture(resourceId, size, ink));
    drawn.emplace(resourceId, icon);
    return icon;
}

QIcon ApplicationIcon()
{
    QFile file(QStringLiteral(":/icons/sonquill.svg"));
    if (!file.open(QIODevice::ReadOnly)) return QIcon();
    return QIcon(new CSvgOnDemandEngine(file.readAll(), {16, 24, 32, 48, 64, 128}));
}

void ApplyCommandTips(QAction* action, int commandId)
{
    if (!action) return;
    std::string text;
    QString prompt, tip;
    if (StringTable().Load(commandId, text)) {
        const QString all = QString::fromStdString(text);
        const qsizetype cut = all.indexOf(QLatin1Char('\n'));
        prompt = cut < 0 ? all : all.left(cut);
        if (cut >= 0) tip = all.mid(cut + 1);
    }
    if (tip.isEmpty()) tip = QString(action->text()).remove(QLatin1Char('&'));
    action->setStatusTip(prompt);
    if (!tip.isEmpty()) action->setToolTip(tip);
}
