// Checks a built manual against the Markdown pages it was made from, so that
// a manual that lost text fails: every page of the PDF holds text besides its
// page number, and the text of every block of every Markdown page (heading,
// paragraph, list item, table cell, code block) is found in the PDF's text,
// the blocks in their order.
//
// The PDF's text is what pdftotext read back from it (UTF-8, one form feed
// after each page). The pages' text is read here from the Markdown source
// by a reading of its own, not by Qt's Markdown importer, which the PDF tool
// uses: text that importer swallows would be missing on both sides. This
// reading takes away the Markdown syntax (headings' "#", list markers,
// emphasis, code spans' backticks, fences, backslash escapes, entities,
// link destinations, table pipes and delimiter rows) and keeps everything
// else as text, raw HTML too: a tag, a comment ("<!-- -->"), a processing
// instruction, a declaration or a CDATA section the PDF does not show is
// missing text, and so is whatever it swallowed. List items nest as
// CommonMark reads them, so that code (four columns right of the innermost
// open item's content, outside a paragraph) keeps its "&lt;" and "\<".
//
// Both sides are compared without white space and hyphens (pdftotext joins
// a line that ends in a hyphen to the next one without it), with the PDF
// font's ligatures spelt out and without "*", "_" and "~" (emphasis marks in
// the source, which this reading does not tell from literal ones). Each
// block is looked for after the one before it; a missing block does not
// move that place, so the blocks after it are still found where they are.
//
// What the PDF shows otherwise, and how it is met:
// - list markers: the PDF draws bullets and numbers ordered lists anew; the
//   source's markers give no text, and what the PDF has between two blocks
//   is passed over;
// - tables: pdftotext reads a table's cells in pieces and in an order of its
//   own, which moves with every line wrap and page break (a row line by line
//   across its cells, a column beside a tall cell after the rows beside it,
//   a short cell before the one left of it, a row split by a page break on
//   two pages); a table is one block, found where a stretch of the text as
//   long as its cells together is made of pieces of its cells that meet
//   where pdftotext may end a piece, each cell's text whole and in its order
//   (FindTable). A "|" inside a code span stays in its cell, as the importer
//   reads it;
// - images: the PDF draws the image, never its alternative text, so an image
//   gives no text;
// - entities: &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones are the
//   characters they stand for; any other is compared as written (a page
//   that uses one fails until it is added here);
// - links: the link text (an autolink: its address); destinations and
//   reference definitions give no text;
// - page numbers: the one at the end of each PDF page is cut off.
// Not followed: a block quote's text is read as a paragraph's ("> " taken
// away); setext headings' underlines give no text.
//
//   sonquill_manual_check [--breaks] <pdf text> <file.md>...
//
// Prints what it found wrong, one line each: a PDF page without text, or a
// Markdown page's file name and line with the text from where it stops
// being found (at most a few lines for each Markdown page), and ends with 1;
// or what it found, one line, and ends with 0 when the manual is whole.
// With "--breaks" it also names each table it found, by its page and line,
// with how it stands to the PDF's page breaks: "on one page", "broken
// between rows" or "with a row split by a page break".
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool ReadUtf8(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// The text as compared, and for each of its characters the place in `text`
// it came from (when `origin` is given).
QString Comparable(const QString& text, QList<int>* origin = nullptr)
{
    QString out;
    out.reserve(text.size());
    auto put = [&](const char* s, int at) {
        for (; *s; ++s) {
            out += QLatin1Char(*s);
            if (origin) origin->append(at);
        }
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
        case 0xFB00: put("ff", i); break;
        case 0xFB01: put("fi", i); break;
        case 0xFB02: put("fl", i); break;
        case 0xFB03: put("ffi", i); break;
        case 0xFB04: put("ffl", i); break;
        case 0xFB05:
        case 0xFB06: put("st", i); break;
        // An object (an image), a line break inside a paragraph, a soft
        // hyphen.
        case 0xFFFC:
        case 0x2028:
        case 0x2029:
        case 0x00AD:
        case '-':
        case '*':
        case '_':
        case '~': break;
        default:
            if (!c.isSpace()) {
                out += c;
                if (origin) origin->append(i);
            }
        }
    }
    return out;
}

// One block of a Markdown page as this reading sees it: its text without
// Markdown syntax, or a table's cells (those that hold text), row by row;
// and the line in the page (from 1) where each part starts (a table's row
// is its line).
struct Block {
    QStringList parts;
    QList<int> lines;
    bool table = false;
};

int IndentOf(const QString& line)
{
    int n = 0;
    for (const QChar c : line) {
        if (c == QLatin1Char(' ')) ++n;
        else if (c == QLatin1Char('\t')) n += 4 - n % 4;
        else break;
    }
    return n;
}

QString Stripped(const QString& line)
{
    int i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QLatin1Char('\t'))) ++i;
    return line.mid(i);
}

bool IsBlank(const QString& line) { return Stripped(line).trimmed().isEmpty(); }

bool IsAsciiPunct(QChar c)
{
    return c.unicode() > 32 && c.unicode() < 127 && !c.isLetterOrNumber();
}

bool IsThematicBreak(const QString& s)
{
    static const QRegularExpression re(QStringLiteral(R"(^(?:(?:-[ \t]*){3,}|(?:\*[ \t]*){3,}|(?:_[ \t]*){3,})$)"));
    return re.match(s).hasMatch();
}

// The opening run of a code fence at the start of s, or an empty string (a
// backtick fence's info text holds no backtick).
QString FenceOf(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^(`{3,}|~{3,})"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return QString();
    const QString run = m.captured(1);
    if (run[0] == QLatin1Char('`') && s.mid(run.size()).contains(QLatin1Char('`'))) return QString();
    return run;
}

bool IsHeading(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^#{1,6}([ \t]|$)"));
    return re.match(s).hasMatch();
}

// A list marker at the start of s: its length with the blanks that belong to
// it (so where the item's content starts), whether nothing follows it, and
// whether it may start a list inside a paragraph (a bullet, or an ordered
// list from 1).
struct Marker {
    int length = 0;
    bool empty = false;
    bool first = false;
};

bool MarkerOf(const QString& s, Marker& marker)
{
    if (IsThematicBreak(s)) return false;
    static const QRegularExpression re(QStringLiteral(R"(^([-*+]|([0-9]{1,9})[.)])([ \t]|$))"));
    const QRegularExpressionMatch m = re.match(s);
    if (!m.hasMatch()) return false;
    const int width = int(m.capturedLength(1));
    marker.first = m.capturedLength(2) == 0 || m.captured(2).toInt() == 1;
    const QString rest = s.mid(width);
    marker.empty = rest.trimmed().isEmpty();
    int blanks = 0;
    while (blanks < rest.size() && (rest[blanks] == QLatin1Char(' ') || rest[blanks] == QLatin1Char('\t'))) ++blanks;
    // One to four blanks after the marker belong to it; with five or more
    // (indented code in the item) or none, the content starts one after it.
    marker.length = (marker.empty || blanks > 4) ? width + 1 : width + blanks;
    return true;
}

bool IsDelimiterRow(const QString& s)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\|?[ \t]*:?-+:?[ \t]*(\|[ \t]*:?-+:?[ \t]*)*\|?[ \t]*$)"));
    return s.contains(QLatin1Char('|')) && re.match(s).hasMatch();
}

// The end of the code span whose opening backticks start at i (the index
// after its closing run), or -1 when the run has no closing run of as many.
int CodeSpanEnd(const QString& text, int i, int& run)
{
    run = 1;
    while (i + run < text.size() && text[i + run] == QLatin1Char('`')) ++run;
    for (int j = i + run; j < text.size(); ++j) {
        if (text[j] != QLatin1Char('`')) continue;
        int k = 1;
        while (j + k < text.size() && text[j + k] == QLatin1Char('`')) ++k;
        if (k == run) return j + k;
        j += k - 1;
    }
    return -1;
}

// A quoted line is read as a paragraph line.
QString Unquoted(QString s)
{
    while (s.startsWith(QLatin1Char('>'))) s = Stripped(s.mid(1));
    return s;
}

class PageReader {
public:
    explicit PageReader(const QString& markdown);
    QList<Block> blocks;

private:
    // The text of inline Markdown: what a reader of the page sees.
    QString Inline(const QString& text) const;
    // The index after the "]" that closes the "[" at i, or -1.
    int BracketEnd(const QString& text, int i) const;
    int ParenEnd(const QString& text, int i) const;
    void AddInline(const QStringList& lines, int line);
    void AddRow(const QString& row, int line);
    void AddCode(const QStringList& lines, int line);

    QSet<QString> labels_;
    Block table_{{}, {}, true};
};

QString Entity(const QString& text, int i, int& length)
{
    static const QRegularExpression re(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    const QRegularExpressionMatch m = re.match(text, i, QRegularExpression::NormalMatch,
                                               QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch()) return QString();
    const QString name = m.captured(1);
    length = int(m.capturedLength(0));
    static const QHash<QString, QString> named = {
        {QStringLiteral("lt"), QStringLiteral("<")},   {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")},
    };
    if (name[0] != QLatin1Char('#')) return named.value(name);
    bool ok = false;
    const uint code = (name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X')))
                          ? name.mid(2).toUInt(&ok, 16)
                          : name.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return QString(QChar(0xFFFD));
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
}

int PageReader::BracketEnd(const QString& text, int i) const
{
    int depth = 0;
    for (int j = i; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == QLatin1Char('\\')) {
            ++j;
        } else if (c == QLatin1Char('`')) {
            int run = 0;
            const int end = CodeSpanEnd(text, j, run);
            j = end < 0 ? j + run - 1 : end - 1;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (--depth == 0) return j + 1;
        }
    }
    return -1;
}

int PageReader::ParenEnd(const QString& text, int i) const
{
    int depth = 0;
    for (int j = i; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == QLatin1Char('\\')) ++j;
        else if (c == QLatin1Char('(')) ++depth;
        else if (c == QLatin1Char(')') && --depth == 0) return j + 1;
    }
    return -1;
}

QString PageReader::Inline(const QString& text) const
{
    static const QRegularExpression autolink(
        QStringLiteral(R"(<([A-Za-z][A-Za-z0-9+.-]{1,31}:[^ \t\n<>]*|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?)>)"));
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && i + 1 < text.size() && (IsAsciiPunct(text[i + 1]) || text[i + 1] == QLatin1Char('\n'))) {
            out += text[++i];
            continue;
        }
        if (c == QLatin1Char('`')) {
            int run = 0;
            const int end = CodeSpanEnd(text, i, run);
            if (end < 0) {
                out += text.mid(i, run);
                i += run - 1;
            } else {
                out += text.mid(i + run, end - run - i - run);
                i = end - 1;
            }
            continue;
        }
        if (c == QLatin1Char('&')) {
            int length = 0;
            const QString decoded = Entity(text, i, length);
            if (!decoded.isEmpty()) {
                out += decoded;
                i += length - 1;
                continue;
            }
        }
        if (c == QLatin1Char('<')) {
            const QRegularExpressionMatch m = autolink.match(text, i, QRegularExpression::NormalMatch,
                                                            QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                out += m.captured(1);
                i += int(m.capturedLength(0)) - 1;
                continue;
            }
        }
        const bool image = c == QLatin1Char('!') && i + 1 < text.size() && text[i + 1] == QLatin1Char('[');
        if (c == QLatin1Char('[') || image) {
            const int open = image ? i + 1 : i;
            const int close = BracketEnd(text, open);
            if (close > 0) {
                const QString inner = text.mid(open + 1, close - open - 2);
                int end = -1;
                if (close < text.size() && text[close] == QLatin1Char('(')) {
                    end = ParenEnd(text, close);
                } else if (close < text.size() && text[close] == QLatin1Char('[')) {
                    const int refEnd = BracketEnd(text, close);
                    const QString ref = refEnd > 0 ? text.mid(close + 1, refEnd - close - 2) : QString();
                    if (refEnd > 0 && labels_.contains((ref.isEmpty() ? inner : ref).simplified().toCaseFolded()))
                        end = refEnd;
                } else if (labels_.contains(inner.simplified().toCaseFolded())) {
                    end = close;
                }
                if (end > 0) {
                    if (!image) out += Inline(inner);
                    i = end - 1;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('*') || c == QLatin1Char('~')) continue;
        out += c;
    }
    return out;
}

void PageReader::AddInline(const QStringList& lines, int line)
{
    if (lines.isEmpty()) return;
    const QString text = Inline(lines.join(QLatin1Char('\n')));
    if (!Comparable(text).isEmpty()) blocks.append({{text}, {line}, false});
}

// A table row: its cells, split at each "|" outside code spans and without a
// backslash, are parts of the table being read.
void PageReader::AddRow(const QString& row, int line)
{
    QString s = row.trimmed();
    if (s.startsWith(QLatin1Char('|'))) s.remove(0, 1);
    QString cell;
    QStringList cells;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('\\') && i + 1 < s.size() && s[i + 1] == QLatin1Char('|')) {
            cell += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('`')) {
            int run = 0;
            const int end = CodeSpanEnd(s, i, run);
            const int stop = end < 0 ? i + run : end;
            cell += s.mid(i, stop - i);
            i = stop - 1;
        } else if (c == QLatin1Char('|')) {
            cells.append(cell);
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells.append(cell);
    for (qsizetype column = 0; column < cells.size(); ++column) {
        const QString text = Inline(cells[column]);
        if (Comparable(text).isEmpty()) continue;
        table_.parts.append(text);
        table_.lines.append(line);
    }
}

void PageReader::AddCode(const QStringList& lines, int line)
{
    const QString text = lines.join(QLatin1Char('\n'));
    if (!Comparable(text).isEmpty()) blocks.append({{text}, {line}, false});
}

PageReader::PageReader(const QString& markdown)
{
    QStringList lines = markdown.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);

    // Reference definitions ("[label]: destination") give no text; their
    // labels make "[text][label]" and "[label]" links.
    static const QRegularExpression definition(QStringLiteral(R"(^ {0,3}\[([^\]]+)\]:[ \t]*\S)"));
    QList<bool> isDefinition(lines.size(), false);
    for (int i = 0; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = definition.match(lines[i]);
        if (!m.hasMatch()) continue;
        if (i > 0 && !IsBlank(lines[i - 1]) && !isDefinition[i - 1]) continue;  // inside a paragraph
        isDefinition[i] = true;
        labels_.insert(m.captured(1).simplified().toCaseFolded());
    }

    QList<int> items;  // the content columns of the open list items
    auto base = [&] { return items.isEmpty() ? 0 : items.last(); };
    QStringList para, code;
    int paraLine = 0, codeLine = 0;
    bool inTable = false;
    auto endTable = [&] {
        if (!table_.parts.isEmpty()) blocks.append(table_);
        table_ = Block{{}, {}, true};
        inTable = false;
    };
    QString fence;
    int fenceBase = 0;
    auto endPara = [&] {
        AddInline(para, paraLine);
        para.clear();
    };
    auto endCode = [&] {
        AddCode(code, codeLine);
        code.clear();
    };
    auto addCodeLine = [&](const QString& text, int at) {
        if (code.isEmpty()) codeLine = at;
        code.append(text);
    };

    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        const int at = n + 1;
        const int ind = IndentOf(line);
        const QString stripped = Stripped(line);
        if (!fence.isEmpty()) {
            // A fence ends with its list item or with its closing run.
            if (stripped.trimmed().isEmpty()) continue;
            if (ind >= fenceBase) {
                static const QRegularExpression closer(QStringLiteral("^(`+|~+)[ \t]*$"));
                if (ind - fenceBase < 4 && stripped.startsWith(fence) && closer.match(stripped).hasMatch()) {
                    fence.clear();
                    endCode();
                } else {
                    addCodeLine(stripped, at);
                }
                continue;
            }
            fence.clear();
            endCode();
        }
        if (stripped.trimmed().isEmpty()) {
            endPara();
            endTable();
            continue;  // a blank line inside indented code keeps it open
        }
        if (isDefinition[n] && para.isEmpty() && !inTable) {
            endCode();
            continue;
        }
        // A line after a paragraph line continues it unless a block of its
        // own starts there; a lazy line left of its item closes nothing.
        if (!para.isEmpty() || inTable) {
            bool continues = true;
            Marker marker;
            if (ind < base() + 4) {
                static const QRegularExpression setext(QStringLiteral("^(=+|-+)[ \t]*$"));
                if (!inTable && setext.match(stripped).hasMatch()) {
                    endPara();  // the underline of a heading
                    continue;
                }
                if (!inTable && IsDelimiterRow(stripped) && para.last().contains(QLatin1Char('|'))) {
                    // The paragraph's last line is a table's header row.
                    const QString header = para.takeLast();
                    endPara();
                    AddRow(header, at - 1);
                    inTable = true;
                    continue;
                }
                // A list item starts here when it stands left of the
                // paragraph's item (the next item of a list), or starts a
                // list that may break a paragraph.
                if (!FenceOf(stripped).isEmpty() || IsHeading(stripped) || IsThematicBreak(stripped) ||
                    (MarkerOf(stripped, marker) && (ind < base() || (marker.first && !marker.empty))))
                    continues = false;
            }
            if (continues && inTable) {
                AddRow(stripped, at);
                continue;
            }
            if (continues) {
                para.append(Unquoted(stripped));
                continue;
            }
            endPara();
            endTable();
        }
        while (!items.isEmpty() && ind < items.last()) items.removeLast();
        if (ind >= base() + 4) {
            addCodeLine(stripped, at);
            continue;
        }
        endCode();
        // The list markers that open items here, one inside the other.
        QString rest = line;
        int col = 0;
        Marker marker;
        bool codeInItem = false;
        while (true) {
            const QString s = Stripped(rest);
            if (!MarkerOf(s, marker)) break;
            col += IndentOf(rest) + marker.length;
            items.append(col);
            rest = s.mid(marker.length);
            if (IndentOf(rest) >= 4) {
                codeInItem = true;
                break;
            }
        }
        QString s = Stripped(rest);
        if (codeInItem) {
            addCodeLine(s, at);
            continue;
        }
        if (s.trimmed().isEmpty()) continue;
        const QString run = FenceOf(s);
        if (!run.isEmpty()) {
            fence = run;
            fenceBase = base();
            continue;
        }
        if (IsHeading(s)) {
            static const QRegularExpression marks(QStringLiteral("^#+|[ \t]+#+[ \t]*$|^#+[ \t]*$"));
            AddInline({s.remove(marks)}, at);
            continue;
        }
        if (IsThematicBreak(s)) continue;
        para.append(Unquoted(s));
        paraLine = at;
    }
    endPara();
    endTable();
    endCode();
}

// CJK text and the punctuation set with it (from U+2000 on): pdftotext
// writes it without spaces, and where two table cells of it stand close it
// writes their text without one between them.
bool WrittenWithoutSpaces(QChar c) { return c.unicode() >= 0x2000; }

// The PDF's text as compared: pdftotext's pages without their page numbers,
// one after the other, so that a paragraph that runs over a page break is
// found whole. For each character, whether a gap stood before it in what
// pdftotext wrote (white space, a page break, what the comparison leaves
// out, or a character written without spaces on either side): there a
// piece of one table cell may end and a piece of another begin. And where
// each page after the first starts.
struct PdfText {
    QString text;
    std::vector<bool> gap;
    std::vector<qsizetype> pageStarts;
};

// How a table found stands to the PDF's page breaks: on one page, broken
// between two of its rows, or with a row split by a page break (the text of
// a row on two pages).
enum class PageBreak { kNone, kBetweenRows, kInRow };

// Where a block is in the PDF's text, looked for from `at`: found, and the
// end of its text; or not, and where its missing text starts (a part and
// the index in that part's text).
struct Match {
    bool found = false;
    qsizetype end = 0;
    int part = 0;
    qsizetype from = 0;
    PageBreak pageBreak = PageBreak::kNone;
};

// The place in `text` of the character `at` of its comparable form.
qsizetype Origin(const QString& text, qsizetype at)
{
    QList<int> origin;
    Comparable(text, &origin);
    return at < origin.size() ? origin[at] : text.size();
}

// A block of one text: its text, whole, after `at`. Missing, its text is
// missing from where the longest start of it found after `at` ends (where a
// start of the text is found, every shorter start is found too).
Match FindText(const QString& whole, const QString& part, qsizetype at)
{
    const QString text = Comparable(part);
    const qsizetype found = whole.indexOf(text, at);
    if (found >= 0) return {true, found + text.size(), 0, 0};
    qsizetype low = 0, high = text.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (whole.indexOf(QStringView(text).left(mid), at) >= 0) low = mid;
        else high = mid - 1;
    }
    return {false, 0, 0, Origin(part, low)};
}

// A table. pdftotext reads a table in pieces, each piece some of one cell's
// text that starts and ends at a gap (a line's ends; with -layout, the room
// between columns, which CJK text may fill), in an order of its own: where cells wrap, a row line
// by line across its cells; a column beside a tall cell after the rows
// beside it; the cells of a row in any order, a cell before the one above
// it; and a row split by a page break has the upper lines of its cells
// before the page break and the rest after it. So the table is found where
// a stretch of the text, from a gap, as long as its cells together, is made
// of pieces of its cells that meet at gaps, each cell's text in its order:
// the table's text, its pieces in another order, and nothing else. Missing,
// its missing text is where the reading that got furthest stopped short:
// the first cell it began and did not end, or else the first it did not
// begin (the cells of a row left out: the rows after it may come first).
Match FindTable(const PdfText& pdf, const Block& table, qsizetype at)
{
    const QString& whole = pdf.text;
    QStringList cells;
    QList<int> rowOf;  // each cell's row, from 0
    // For each cell, where a hyphen stands in it: before each of its
    // characters and after the last. pdftotext joins a line that ends in
    // a hyphen to the next line it reads without the hyphen, so a piece
    // that ends at one may meet the next piece without a gap.
    std::vector<std::vector<bool>> hyphen;
    // For each cell, the cell before it with the same text (-1: none): of
    // cells alike, the first not started is the one a reading starts, as
    // readings that differ only in which of them they started find the
    // same text.
    QList<qsizetype> twin;
    qsizetype total = 0;
    QString firsts;  // what the cells start with
    for (qsizetype i = 0; i < table.parts.size(); ++i) {
        const QString& part = table.parts[i];
        QList<int> origin;
        cells.append(Comparable(part, &origin));
        std::vector<bool>& marks = hyphen.emplace_back(size_t(cells.last().size() + 1), false);
        for (qsizetype n = 0; n <= cells.last().size(); ++n) {
            const int from = n == 0 ? 0 : origin[n - 1] + 1;
            const int to = n < origin.size() ? origin[n] : int(part.size());
            marks[size_t(n)] = to > from && QStringView(part).mid(from, to - from).contains(QLatin1Char('-'));
        }
        twin.append(i == 0 ? -1 : cells.lastIndexOf(cells.last(), i - 1));
        total += cells.last().size();
        firsts += cells.last()[0];
        rowOf.append(i == 0 ? 0 : rowOf.last() + (table.lines[i] != table.lines[i - 1] ? 1 : 0));
    }
    const qsizetype k = cells.size();
    const int rows = rowOf.last() + 1;
    // The readings still possible, one after the other, each as how much of
    // each cell it has read (k numbers), the cell it read last (-1: none)
    // and whether a page break it passed fell inside a row (1) or not (0).
    // Two readings alike become one.
    const qsizetype width = k + 2;
    const qsizetype current = k, split = k + 1;
    constexpr qsizetype kMostReadings = 4096;
    std::vector<qsizetype> readings, next, best(size_t(k), 0);
    qsizetype furthest = -1;
    // Of the readings that got furthest, the one with the fewest cells
    // begun and not ended: the others took words of one cell for another's.
    auto note = [&](qsizetype read) {
        if (read <= furthest) return;
        furthest = read;
        qsizetype fewest = k + 1;
        for (size_t r = 0; r < readings.size(); r += size_t(width)) {
            qsizetype begun = 0;
            for (qsizetype i = 0; i < k; ++i)
                if (readings[r + size_t(i)] > 0 && readings[r + size_t(i)] < cells[i].size()) ++begun;
            if (begun < fewest) {
                fewest = begun;
                best.assign(readings.begin() + qsizetype(r), readings.begin() + qsizetype(r) + k);
            }
        }
    };
    // Whether a reading stands in the middle of a row: some of the row read
    // and some not.
    std::vector<char> started, unfinished;
    auto insideRow = [&](const qsizetype* reading) {
        started.assign(size_t(rows), 0);
        unfinished.assign(size_t(rows), 0);
        for (qsizetype i = 0; i < k; ++i) {
            if (reading[i] > 0) started[size_t(rowOf[i])] = 1;
            if (reading[i] < cells[i].size()) unfinished[size_t(rowOf[i])] = 1;
        }
        for (size_t row = 0; row < size_t(rows); ++row)
            if (started[row] && unfinished[row]) return true;
        return false;
    };
    for (qsizetype start = at; start < whole.size(); ++start) {
        if (!pdf.gap[size_t(start)] || !firsts.contains(whole[start])) continue;
        readings.assign(size_t(width), 0);
        readings[size_t(current)] = -1;
        auto pageStart = std::upper_bound(pdf.pageStarts.begin(), pdf.pageStarts.end(), start);
        bool broken = false;
        qsizetype read = 0;
        for (; read < total && !readings.empty(); ++read) {
            const qsizetype place = start + read;
            if (place == whole.size()) {
                note(read);  // the text ends inside the table
                break;
            }
            if (pageStart != pdf.pageStarts.end() && *pageStart == place) {
                broken = true;
                ++pageStart;
                for (size_t r = 0; r < readings.size(); r += size_t(width))
                    if (insideRow(readings.data() + r)) readings[r + size_t(split)] = 1;
            }
            const QChar c = whole[place];
            const bool gap = pdf.gap[size_t(place)];
            next.clear();
            for (size_t r = 0; r < readings.size(); r += size_t(width)) {
                const qsizetype* reading = readings.data() + r;
                // Where the piece read last may end.
                const qsizetype last = reading[current];
                const bool pieceEnds = gap || (last >= 0 && hyphen[size_t(last)][size_t(reading[last])]);
                for (qsizetype i = 0; i < k; ++i) {
                    const qsizetype done = reading[i];
                    if (done == cells[i].size() || cells[i][done] != c) continue;
                    if (i != last && !pieceEnds) continue;
                    if (done == 0 && twin[i] >= 0 && reading[twin[i]] == 0) continue;
                    const size_t from = next.size();
                    next.insert(next.end(), reading, reading + width);
                    ++next[from + size_t(i)];
                    next[from + size_t(current)] = i;
                    for (size_t o = 0; o < from; o += size_t(width)) {
                        if (std::equal(next.begin() + qsizetype(o), next.begin() + qsizetype(o) + width,
                                       next.begin() + qsizetype(from))) {
                            next.resize(from);
                            break;
                        }
                    }
                    if (qsizetype(next.size()) > kMostReadings * width) next.resize(size_t(kMostReadings * width));
                }
            }
            if (next.empty()) note(read);
            readings.swap(next);
        }
        if (read == total && !readings.empty()) {
            // A row split only when every reading of the text splits one.
            bool inRow = broken;
            for (size_t r = 0; r < readings.size(); r += size_t(width))
                if (readings[r + size_t(split)] == 0) inRow = false;
            const PageBreak pageBreak = inRow ? PageBreak::kInRow : broken ? PageBreak::kBetweenRows : PageBreak::kNone;
            return {true, start + total, 0, 0, pageBreak};
        }
    }
    qsizetype part = 0;
    while (part < k && (best[size_t(part)] == 0 || best[size_t(part)] == cells[part].size())) ++part;
    if (part == k) part = std::find(best.begin(), best.end(), 0) - best.begin();
    if (part == k) part = 0;
    return {false, 0, int(part), Origin(table.parts[part], best[size_t(part)])};
}

Match Find(const PdfText& pdf, const Block& block, qsizetype at)
{
    return block.table ? FindTable(pdf, block, at) : FindText(pdf.text, block.parts[0], at);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    const bool breaks = args.size() > 1 && args[1] == QLatin1String("--breaks");
    if (breaks) args.removeAt(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s [--breaks] <pdf text> <file.md>...\n", argv[0]);
        return 2;
    }
    QString pdfText;
    if (!ReadUtf8(args[1], pdfText)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args[1]));
        return 2;
    }

    int faults = 0;
    // Each page without its page number (the last thing on it).
    QStringList pages = pdfText.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && Comparable(pages.last()).isEmpty()) pages.removeLast();
    PdfText pdf;
    for (int i = 0; i < pages.size(); ++i) {
        QList<int> origin;
        QString page = Comparable(pages[i], &origin);
        const QString number = QString::number(i + 1);
        if (page.endsWith(number)) page.chop(number.size());
        if (page.isEmpty()) {
            std::printf("page %d holds no text besides its page number\n", i + 1);
            ++faults;
        }
        if (i > 0) pdf.pageStarts.push_back(pdf.text.size());
        for (qsizetype j = 0; j < page.size(); ++j)
            pdf.gap.push_back(j == 0 || origin[j] > origin[j - 1] + 1 || WrittenWithoutSpaces(page[j]) ||
                              WrittenWithoutSpaces(page[j - 1]));
        pdf.text += page;
    }
    if (pages.isEmpty()) {
        std::printf("the manual has no pages\n");
        ++faults;
    }

    // The Markdown pages' blocks, looked for one after the other. With
    // "--breaks", each table found is named with how it stands to the page
    // breaks (the manual's test lays the manual out on several page sizes
    // and sees every table with a row split by a page break).
    constexpr int kShownPerPage = 8;
    qsizetype at = 0;
    int blocks = 0, cells = 0;
    for (int i = 2; i < args.size(); ++i) {
        const QString name = QFileInfo(args[i]).fileName();
        QString markdown;
        if (!ReadUtf8(args[i], markdown)) {
            std::printf("cannot read %s\n", qPrintable(args[i]));
            ++faults;
            continue;
        }
        const PageReader page(markdown);
        if (page.blocks.isEmpty()) {
            std::printf("%s holds no text\n", qPrintable(name));
            ++faults;
            continue;
        }
        int missing = 0;
        for (const Block& block : page.blocks) {
            ++blocks;
            if (block.table) cells += int(block.parts.size());
            const Match match = Find(pdf, block, at);
            if (match.found) {
                at = match.end;
                if (breaks && block.table) {
                    static const char* const kHow[] = {"on one page", "broken between rows",
                                                       "with a row split by a page break"};
                    std::printf("%s:%d: a table %s\n", qPrintable(name), block.lines[0],
                                kHow[int(match.pageBreak)]);
                }
                continue;
            }
            if (++missing > kShownPerPage) continue;
            const QString from = block.parts[match.part].mid(match.from).simplified();
            std::printf("%s:%d: not in the manual: %s%s\n", qPrintable(name), block.lines[match.part],
                        match.from > 0 || match.part > 0 ? "the text from " : "",
                        qPrintable(from.left(60) + (from.size() > 60 ? QStringLiteral("...") : QString())));
        }
        if (missing > kShownPerPage)
            std::printf("%s: %d more blocks not in the manual\n", qPrintable(name), missing - kShownPerPage);
        faults += missing;
    }
    if (faults == 0)
        std::printf("%d Markdown pages, %d PDF pages: %d blocks (tables counted once, %d cells in them) found in order\n",
                    int(args.size() - 2), int(pages.size()), blocks, cells);
    return faults == 0 ? 0 : 1;
}
