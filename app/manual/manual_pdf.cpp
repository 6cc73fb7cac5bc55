// Builds one language's user manual: the Markdown files of its folder, in
// name order, laid out as one document and written as PDF with Qt's own
// writer. Each file's first heading starts a new page.
//
//   sonquill_manual_pdf [--page <width>x<height>] <output.pdf> <title> <font family or -> <file.md>...
//
// The page is A4 with margins of 18 mm. "--page" sets another page size in
// millimetres (the same margins): the manual's test lays the manual out on
// other pages, so that its pages break in other places, and reads each back.
//
// Runs at build time without a display (QT_QPA_PLATFORM=offscreen).
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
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
    QStringList args = QCoreApplication::arguments();
    QPageSize pageSize(QPageSize::A4);
    if (args.size() > 2 && args[1] == QLatin1String("--page")) {
        static const QRegularExpression re(QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?)x([0-9]+(?:\.[0-9]+)?)$)"));
        const QRegularExpressionMatch m = re.match(args[2]);
        const double width = m.hasMatch() ? m.captured(1).toDouble() : 0;
        const double height = m.hasMatch() ? m.captured(2).toDouble() : 0;
        // The margins take 36 mm of each side; what is left must hold a line.
        if (width < 60 || height < 50 || width > 2000 || height > 2000) {
            std::fprintf(stderr, "--page takes <width>x<height> in millimetres, from 60x50 to 2000x2000, not \"%s\"\n",
                         qPrintable(args[2]));
            return 2;
        }
        pageSize = QPageSize(QSizeF(width, height), QPageSize::Millimeter);
        args.remove(1, 2);
    }
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s [--page <width>x<height>] <output.pdf> <title> <font family or -> <file.md>...\n",
                     argv[0]);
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
    writer.setPageSize(pageSize);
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
