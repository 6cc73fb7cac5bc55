// Builds one language's user manual: the Markdown files of its folder, in
// name order, laid out as one document and written as PDF with Qt's own
// writer. Each file's first heading starts a new page.
//
//   sonquill_manual_pdf <output.pdf> <title> <font family or -> <file.md>...
//
// Runs at build time without a display (QT_QPA_PLATFORM=offscreen).
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cstdio>

namespace {

QString ReadText(const QString& path, bool& ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    return ok ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s <output.pdf> <title> <font family or -> <file.md>...\n", argv[0]);
        return 2;
    }
    const QString output = args[1];
    const QString title = args[2];
    const QString family = args[3];

    // One Markdown text; the files are joined with blank lines so that no
    // paragraph runs into the next file.
    QString markdown;
    for (int i = 4; i < args.size(); ++i) {
        bool ok = false;
        const QString text = ReadText(args[i], ok);
        if (!ok) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
        markdown += text + QStringLiteral("\n\n");
    }

    QTextDocument doc;
    QFont font = QGuiApplication::font();
    if (family != QLatin1String("-")) {
        // Without the font the text falls back to whatever font the system
        // finds for its characters (tools/install-deps brings it).
        if (!QFontDatabase::families().contains(family))
            std::fprintf(stderr, "warning: the font \"%s\" is not installed; a fallback font is used\n",
                         qPrintable(family));
        font.setFamilies({family});
    }
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);

    // A chapter (level-1 heading) after the first starts a new page.
    bool first = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 1) continue;
        if (first) {
            first = false;
            continue;
        }
        QTextCursor cursor(block);
        QTextBlockFormat format = block.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
    }

    // Tables get room around their cells and thin single rules.
    for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table) continue;
        QTextTableFormat format = table->format();
        format.setCellPadding(4);
        format.setCellSpacing(0);
        format.setBorder(0.5);
        format.setBorderCollapse(true);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        table->setFormat(format);
    }

    QPdfWriter writer(output);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Sonquill"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
    writer.setResolution(300);
    doc.print(&writer);

    QFile check(output);
    if (!check.exists() || check.size() == 0) {
        std::fprintf(stderr, "no PDF was written to %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
