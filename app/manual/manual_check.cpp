// Checks a built manual against the Markdown pages it was made from, so that
// a manual that lost text fails: every page of the PDF holds text besides its
// page number, and the last paragraph of every Markdown page is found in the
// PDF's text. The PDF's text is what pdftotext read back from it (UTF-8, one
// form feed after each page); both sides are compared without markup, with
// all white space removed and ligatures unfolded, so that line breaks, page
// breaks and the PDF font's ligatures do not count.
//
//   sonquill_manual_check <pdf text> <file.md>...
//
// Prints what it found wrong, one line each, and ends with 1 when anything
// was; 0 when the manual is whole.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>

namespace {

bool ReadUtf8(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// The text without white space and hyphens and with the typographic
// ligatures a PDF font may draw spelt out. pdftotext joins a line that ends
// in a hyphen to the next one without it, so a hyphen cannot be compared.
QString Comparable(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0xFB00: out += QLatin1String("ff"); break;
        case 0xFB01: out += QLatin1String("fi"); break;
        case 0xFB02: out += QLatin1String("fl"); break;
        case 0xFB03: out += QLatin1String("ffi"); break;
        case 0xFB04: out += QLatin1String("ffl"); break;
        case 0xFB05:
        case 0xFB06: out += QLatin1String("st"); break;
        // An object (an image) and a line break inside a paragraph.
        case 0xFFFC:
        case 0x2028:
        case 0x2029:
        case '-': break;
        default:
            if (!c.isSpace()) out += c;
        }
    }
    return out;
}

// The last paragraph of a Markdown page as a reader sees it: its last block
// that holds text, read the way the manual tool reads the page.
QString LastParagraph(const QString& markdown)
{
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    for (QTextBlock block = doc.lastBlock(); block.isValid(); block = block.previous()) {
        const QString text = Comparable(block.text());
        if (!text.isEmpty()) return text;
    }
    return QString();
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s <pdf text> <file.md>...\n", argv[0]);
        return 2;
    }
    QString pdfText;
    if (!ReadUtf8(args[1], pdfText)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 2;
    }

    int faults = 0;
    // Each page without its page number (the last thing on it), then the
    // pages as one text, so that a paragraph that runs over a page break is
    // found whole.
    QStringList pages = pdfText.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && Comparable(pages.last()).isEmpty()) pages.removeLast();
    QString whole;
    for (int i = 0; i < pages.size(); ++i) {
        QString page = Comparable(pages[i]);
        const QString number = QString::number(i + 1);
        if (page.endsWith(number)) page.chop(number.size());
        if (page.isEmpty()) {
            std::printf("page %d holds no text besides its page number\n", i + 1);
            ++faults;
        }
        whole += page;
    }
    if (pages.isEmpty()) {
        std::printf("the manual has no pages\n");
        ++faults;
    }

    for (int i = 2; i < args.size(); ++i) {
        QString markdown;
        if (!ReadUtf8(args[i], markdown)) {
            std::printf("cannot read %s\n", qPrintable(args[i]));
            ++faults;
            continue;
        }
        const QString last = LastParagraph(markdown);
        if (last.isEmpty()) {
            std::printf("%s holds no text\n", qPrintable(QFileInfo(args[i]).fileName()));
            ++faults;
        } else if (!whole.contains(last)) {
            std::printf("the last paragraph of %s is not in the manual: %s\n",
                        qPrintable(QFileInfo(args[i]).fileName()), qPrintable(last.left(60)));
            ++faults;
        }
    }
    return faults == 0 ? 0 : 1;
}
