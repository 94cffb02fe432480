// libFuzzer target for the editor's text box (platform/textbox.cpp) and its undo history
// (editor/texthistory.cpp): each input is a program of edits, keys, undos and joined runs over one
// text box, checked after every step against a plain copy of the text in the CR LF form and a list
// of the states the history should hold.
// Input: byte 0 options (bit 0: a text is set before the history takes the box over; bit 1: the
// text is coloured as HTML as it is shown; bit 2: that text is put in over several turns; bit 3:
// the history begins watching while it comes), then one
// operation after another: a byte picks it, the bytes after it give its offsets and texts.
// TEXTMODEL_TRACE=1 prints the operations as they run.

#include "editor/htmlcolours.h"
#include "editor/texthistory.h"
#include "platform/packedtext.h"
#include "platform/textbox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QStringView>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using platform::TextBox;

namespace {

// Kept small enough that a run stays quick, large enough for lines of several rows and for
// documents of thousands of lines.
constexpr qsizetype kMaxPiece = 30000;
constexpr qsizetype kMaxText = 60000;
constexpr qsizetype kMaxLines = 4000;
constexpr int kMaxOps = 120;
constexpr qsizetype kLongLine = 8192;

// The model's passes over every character gain nothing from coverage feedback and cost most of a
// run when traced.
#define NOT_TRACED __attribute__((no_sanitize("coverage")))

int g_op = -1;
const char *g_opName = "start";
bool g_trace = false;

// A text as a person reads it in a report: escapes for what is not plain ASCII, runs shortened.
NOT_TRACED QString shown(QStringView s, qsizetype limit = 160)
{
    QString out;
    qsizetype i = 0;
    for (; i < s.size() && out.size() < limit; ++i) {
        const char16_t c = s[i].unicode();
        qsizetype run = 1;
        while (i + run < s.size() && s[i + run] == s[i])
            ++run;
        QString one;
        if (c == u'\r')
            one = QStringLiteral("\\r");
        else if (c == u'\n')
            one = QStringLiteral("\\n");
        else if (c == u'\\')
            one = QStringLiteral("\\\\");
        else if (c >= 0x20 && c < 0x7f)
            one = QChar(c);
        else
            one = QStringLiteral("\\u%1").arg(unsigned(c), 4, 16, QLatin1Char('0'));
        if (run >= 5) {
            out += one + QStringLiteral("{%1}").arg(run);
            i += run - 1;
        } else {
            out += one;
        }
    }
    if (i < s.size())
        out += QStringLiteral("...(%1 more)").arg(s.size() - i);
    return out;
}

// Where two texts part, with a little of each around it.
QString difference(const QString &want, const QString &got)
{
    qsizetype at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 12);
    return QStringLiteral("lengths %1 (want) and %2 (got), first difference at %3\n  want: %4\n  got:  %5")
        .arg(want.size())
        .arg(got.size())
        .arg(at)
        .arg(shown(QStringView(want).mid(from, 60)), shown(QStringView(got).mid(from, 60)));
}

[[noreturn]] void fail(int line, const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_textmodel.cpp:%d: op %d (%s): check failed: %s\n", line, g_op, g_opName, what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fail(__LINE__, #condition, QString());                                                           \
    } while (false)
#define CHECK_SAID(condition, detail)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fail(__LINE__, #condition, (detail));                                                            \
    } while (false)
#define CHECK_EQ(want, got)                                                                                  \
    do {                                                                                                     \
        const auto w_ = (want);                                                                             \
        const auto g_ = (got);                                                                              \
        if (!(w_ == g_))                                                                                     \
            fail(__LINE__, #want " == " #got, QStringLiteral("want %1, got %2").arg(asText(w_), asText(g_))); \
    } while (false)
#define CHECK_TEXT(want, got)                                                                                \
    do {                                                                                                     \
        const QString w_ = (want);                                                                           \
        const QString g_ = (got);                                                                            \
        if (w_ != g_)                                                                                        \
            fail(__LINE__, #want " == " #got, difference(w_, g_));                                           \
    } while (false)

QString asText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString asText(int value)
{
    return QString::number(value);
}

QString asText(qsizetype value)
{
    return QString::number(value);
}

void trace(const char *format, ...)
{
    if (!g_trace)
        return;
    std::va_list args;
    va_start(args, format);
    static QElapsedTimer clock;
    std::fprintf(stderr, "[%lld ms] op %d: ", clock.isValid() ? clock.restart() : (clock.start(), 0LL), g_op);
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
}

class Bytes
{
public:
    Bytes(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    unsigned byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    unsigned word() { return byte() | byte() << 8; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

constexpr bool isHigh(QChar c) { return c.unicode() >= 0xD800 && c.unicode() <= 0xDBFF; }
constexpr bool isLow(QChar c) { return c.unicode() >= 0xDC00 && c.unicode() <= 0xDFFF; }

QString fromUcs4(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// One piece of a text: mostly what the text box holds specially, tags, blanks and letters.
QString atom(Bytes &in)
{
    const unsigned b = in.byte();
    switch (b % 32) {
    case 0: return QStringLiteral("\r");
    case 1: return QStringLiteral("\n");
    case 2:
    case 3: return QStringLiteral("\r\n");
    case 4: return QString(QChar(0x2029));
    case 5: return QString(QChar(0x2028));
    case 6: return QString(QChar(0xFDD0));
    case 7: return QString(QChar(0xFDD1));
    case 8: return QString(QChar(0xFDD2));
    case 9: {
        static const char32_t pairs[] = {0x1F600, 0x20BB7, 0x10000, 0x1F468, 0x10FC00, 0xE0041};
        return fromUcs4(pairs[in.byte() % std::size(pairs)]);
    }
    case 10: return fromUcs4(0x10FF00 + in.byte()); // a byte the code page could not decode
    case 11: return QString(QChar(0xDE00 + in.byte())); // a literal, kept as it is
    case 12: {
        // Other unpaired low surrogates: U+DD00-U+DFFF are kept, U+DC00-U+DCFF are the box's own.
        const unsigned v = in.byte();
        return QString(QChar(v & 1 ? 0xDC00 + (v >> 1) : 0xDD00 + v * 3));
    }
    case 13: return QString(QChar(0xD800 + in.byte() * 4)); // high without a low, unless one follows
    case 14: return QStringLiteral("<");
    case 15: return QStringLiteral(">");
    case 16:
    case 17: return QStringLiteral(" ");
    case 18:
    case 19:
    case 20:
    case 21: return QString(QChar(u'a' + in.byte() % 26));
    case 22: return QString(QChar(u'A' + in.byte() % 26));
    case 23: {
        static const char16_t *const words[] = {u"日本語", u"ｶﾀｶﾅ", u"あ", u"</td>", u"<td class=\"c\">", u"<br>"};
        return QString::fromUtf16(words[in.byte() % std::size(words)]);
    }
    case 24: {
        static const char16_t odd[] = {u'\t', 0x00A0, u'\v', u'\f', 0xFEFF, 0xFFFC, 0xFFFF, 0x0301, 0x0000, 0x3000};
        return QString(QChar(odd[in.byte() % std::size(odd)]));
    }
    case 25:
    case 26: {
        // A run near a row's length, a long line's, or twice that.
        static const int lengths[] = {1024, 1280, 2048, 4096, 8192, 8192, 8192, 16384, 16384, 24576};
        const int n = lengths[in.byte() % std::size(lengths)] + int(in.byte() % 9) - 4;
        return QString(n, QChar(u'a' + in.byte() % 26));
    }
    default: return QString(QChar(u'a' + b % 26));
    }
}

// A text from a recipe of pieces; "repeat" steps make long lines and many lines.
QString makeText(Bytes &in)
{
    const unsigned count = in.byte() % 24;
    QString text, last;
    for (unsigned i = 0; i < count && text.size() < kMaxPiece; ++i) {
        const unsigned step = in.byte();
        if (step % 8 == 0 && !last.isEmpty()) {
            // The last piece again, up to a few thousand times.
            const qsizetype times = 1 + in.word() % 4000;
            const qsizetype room = (kMaxPiece - text.size()) / last.size() + 1;
            text += last.repeated(std::min(times, room));
        } else if (step % 8 == 1 && !text.isEmpty()) {
            // All so far again.
            const qsizetype times = 1 + in.byte() % 64;
            const qsizetype room = (kMaxPiece - text.size()) / text.size() + 1;
            text = text.repeated(std::min(times, room) + 1);
        } else {
            last = atom(in);
            // Two or three pieces kept together, for "repeat" to make a pattern of.
            if (step % 8 == 2)
                last += atom(in);
            text += last;
        }
    }
    text.truncate(kMaxPiece);
    return text;
}

// The text box's rules for text put in: CR LF, CR and LF each one line end; an unpaired high
// surrogate and an unpaired unit of U+DC00-U+DCFF become U+FFFD; everything else as it is.
NOT_TRACED QString normalized(QStringView t)
{
    QString out;
    out.reserve(t.size() + t.size() / 8);
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            if (i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else if (isHigh(c)) {
            if (i + 1 < t.size() && isLow(t[i + 1])) {
                out += c;
                out += t[++i];
            } else {
                out += QChar(0xFFFD);
            }
        } else if (c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF) {
            out += QChar(0xFFFD);
        } else {
            out += c;
        }
    }
    return out;
}

// An offset between CR and LF or inside a surrogate pair.
bool isInside(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return false;
    return (text[at - 1] == u'\r' && text[at] == u'\n') || (isHigh(text[at - 1]) && isLow(text[at]));
}

int snapped(const QString &text, qsizetype at)
{
    at = std::clamp<qsizetype>(at, 0, text.size());
    return int(isInside(text, at) ? at - 1 : at);
}

// The text is in the box's form: line ends CR LF only, no unit the box does not keep.
NOT_TRACED QString formProblem(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n'))
            return QStringLiteral("a CR without LF at %1").arg(i);
        if (c == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return QStringLiteral("an LF without CR at %1").arg(i);
        if (isHigh(c)) {
            if (i + 1 >= text.size() || !isLow(text[i + 1]))
                return QStringLiteral("an unpaired high surrogate at %1").arg(i);
            ++i;
        } else if (c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF) {
            return QStringLiteral("an unpaired U+%1 at %2").arg(c.unicode(), 4, 16).arg(i);
        }
    }
    return QString();
}

struct State {
    QString text;
    int selStart = 0;
    int selLength = 0;
    bool passed = false; // the text the history took over, which Undo goes back past
};

// What the text box and its history should hold.
struct Model {
    QString text;
    int selStart = 0;
    int selLength = 0;
    std::vector<State> states{State{}};
    int index = 0;
    int depth = 0;
    quint64 serial = 0;
    quint64 join = 0;
    int joinIndex = -1;
    // Keys may leave the caret's row long until typing pauses; an edit by a command parts it.
    bool rowsPending = false;
    // Changes the current operation should report (TextBox::changed).
    int expectedChanges = 0;

    bool canUndo() const
    {
        for (int i = index; i > 0; --i)
            if (!states[size_t(i)].passed)
                return true;
        return false;
    }
    bool canRedo() const { return index + 1 < int(states.size()); }

    // One change of the text box has happened: the history makes a state of it or, inside a
    // joined run, adds it to the run's state. A change that left the text as it was is none, but
    // for a whole text assigned again, which is a state of its own.
    void changed(const TextBox &box, bool assigned = false)
    {
        ++expectedChanges;
        if (!assigned && text == states[size_t(index)].text)
            return;
        const State now{text, box.selStart(), box.selLength(), false};
        const quint64 run = depth > 0 ? serial : 0;
        if (run != 0 && run == join && index == joinIndex && index > 0) {
            states[size_t(index)] = now;
        } else {
            states.erase(states.begin() + index + 1, states.end());
            states.push_back(now);
            ++index;
            join = run;
            joinIndex = run != 0 ? index : -1;
        }
        // A run that has brought the text back to where it began is no state to undo.
        if (run != 0 && states[size_t(index)].text == states[size_t(index) - 1].text) {
            states.pop_back();
            --index;
            joinIndex = -1;
        }
    }

    void undo()
    {
        if (!canUndo())
            return;
        do
            --index;
        while (index > 0 && states[size_t(index)].passed);
    }
    void redo()
    {
        if (!canRedo())
            return;
        do
            ++index;
        while (states[size_t(index)].passed && index + 1 < int(states.size()));
    }
};

QTextDocument *documentOf(const TextBox &box)
{
    return box.findChild<QPlainTextEdit *>()->document();
}

NOT_TRACED std::vector<int> lineStartsOf(const QString &text)
{
    std::vector<int> starts{0};
    const char16_t *d = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (d[i] == u'\r' && d[i + 1] == u'\n')
            starts.push_back(int(i + 2));
    return starts;
}

QStringView lineOf(const QString &text, const std::vector<int> &starts, size_t line)
{
    const int from = starts[line];
    const int to = line + 1 < starts.size() ? starts[line + 1] - 2 : int(text.size());
    return QStringView(text).mid(from, to - from);
}

// Everything the interface says agrees with the model; chosen picks the line and offset looked at.
void checkAll(const TextBox &box, const editor::clsTextHistoryMng &history, const Model &m, unsigned chosen, bool rows)
{
    CHECK_TEXT(m.text, box.text());
    CHECK_EQ(int(m.text.size()), box.textLength());
    CHECK_EQ(m.text.isEmpty(), box.isEmpty());
    const std::vector<int> starts = lineStartsOf(m.text);
    const int lines = int(starts.size());
    CHECK_EQ(lines, box.lineCount());
    CHECK_EQ(int(m.text.size()) - (lines - 1), box.plainLength());
    const int chosenLine = int(chosen % unsigned(lines));
    for (const int line : {0, lines - 1, chosenLine}) {
        CHECK_EQ(starts[size_t(line)], box.lineStart(line));
        CHECK_TEXT(lineOf(m.text, starts, size_t(line)).toString(), box.lineText(line));
    }
    CHECK_EQ(int(m.text.size()), box.lineStart(lines));
    CHECK_TEXT(QString(), box.lineText(lines));

    // A chosen offset: its line and column, and back.
    const int raw = int((chosen * 2654435761u) % unsigned(m.text.size() + 1));
    const int offset = raw > 0 && raw < m.text.size() && isHigh(m.text[raw - 1]) && isLow(m.text[raw]) ? raw - 1 : raw;
    const int line = int(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    const int lineLength = int(lineOf(m.text, starts, size_t(line)).size());
    // Between CR and LF is at the line's end.
    const int column = std::min(offset - starts[size_t(line)], lineLength);
    const TextBox::LineColumn lc = box.lineColumn(offset);
    CHECK_SAID(lc.line == line && lc.column == column,
               QStringLiteral("offset %1: want line %2 column %3, got line %4 column %5")
                   .arg(offset)
                   .arg(line)
                   .arg(column)
                   .arg(lc.line)
                   .arg(lc.column));
    CHECK_EQ(starts[size_t(line)] + column, box.offsetOf(line, column));
    CHECK_EQ(starts[size_t(line)] + lineLength, box.offsetOf(line, lineLength + 5));

    // A few lines from the chosen offset on.
    int visited = 0;
    box.forEachLine(offset, [&](int l, int start, QStringView text) {
        const int want = line + visited;
        CHECK_SAID(want < lines, QStringLiteral("line %1 visited of %2").arg(l).arg(lines));
        CHECK_EQ(want, l);
        CHECK_EQ(starts[size_t(want)], start);
        CHECK_TEXT(lineOf(m.text, starts, size_t(want)).toString(), text.toString());
        return ++visited < 4;
    });
    CHECK_EQ(std::min(4, lines - line), visited);

    CHECK_EQ(m.selStart, box.selStart());
    CHECK_EQ(m.selLength, box.selLength());
    CHECK(m.selStart >= 0 && m.selLength >= 0 && m.selStart + m.selLength <= m.text.size());
    CHECK(!isInside(m.text, m.selStart) && !isInside(m.text, m.selStart + m.selLength));

    CHECK_EQ(m.canUndo(), history.CanUndo());
    CHECK_EQ(m.canRedo(), history.CanRedo());

    const QString problem = box.rowsProblem();
    CHECK_SAID(problem.isEmpty(), problem);
    if (rows) {
        const QTextDocument *doc = documentOf(box);
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            CHECK_SAID(b.length() - 1 <= kLongLine,
                       QStringLiteral("row %1 holds %2 characters").arg(b.blockNumber()).arg(b.length() - 1));
    }
}

// An offset drawn from the input: anywhere, near the end, near a row's or a long line's length,
// or in a line.
int drawOffset(Bytes &in, const QString &text)
{
    const int n = int(text.size());
    switch (in.byte() % 4) {
    case 0: return int(in.word() % unsigned(n + 1));
    case 1: return n - int(in.byte() % unsigned(std::min(n + 1, 256)));
    case 2: return std::clamp(int(in.byte() % 25) * 1024 + int(in.byte()) - 128, 0, n);
    default: {
        const std::vector<int> starts = lineStartsOf(text);
        const int line = int(in.word() % unsigned(starts.size()));
        return std::min(n, starts[size_t(line)] + int(in.byte()));
    }
    }
}

int drawLength(Bytes &in, const QString &text, int start)
{
    const int rest = int(text.size()) - start;
    switch (in.byte() % 4) {
    case 0: return 0;
    case 1: return std::min(rest, int(in.byte() % 8));
    case 2: return std::min(rest, int(in.word()));
    default: return rest;
    }
}

// Selects as the program does: snapped offsets; a start between CR and LF is also given as it is,
// which the box takes to the line's end.
void select(Bytes &in, TextBox &box, Model &m)
{
    const unsigned how = in.byte();
    const int rawStart = std::clamp(drawOffset(in, m.text), 0, int(m.text.size()));
    const int start = snapped(m.text, rawStart);
    const int rawEnd = std::clamp(start + drawLength(in, m.text, start), start, int(m.text.size()));
    const int end = std::max(start, snapped(m.text, rawEnd));
    const bool crlfStart = rawStart != start && m.text[rawStart - 1] == u'\r' && (how & 1);
    const bool crlfEnd = rawEnd != end && m.text[rawEnd - 1] == u'\r' && (how & 2);
    box.setSelStart(crlfStart ? rawStart : start);
    box.setSelLength((crlfEnd ? rawEnd : end) - start);
    m.selStart = start;
    m.selLength = end - start;
    trace("select %d, %d", start, end - start);
    CHECK_EQ(m.selStart, box.selStart());
    CHECK_EQ(m.selLength, box.selLength());
    CHECK_TEXT(m.text.mid(start, end - start), box.selText());
}

// Cuts t where the text would get more than kMaxLines lines.
NOT_TRACED void truncateLines(QString &t, qsizetype lines)
{
    const char16_t *d = reinterpret_cast<const char16_t *>(t.constData());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (d[i] == u'\n' && i > 0 && d[i - 1] == u'\r')
            continue;
        if ((d[i] == u'\r' || d[i] == u'\n') && ++lines > kMaxLines) {
            t.truncate(i);
            return;
        }
    }
}

// What setText and replaceSelection are given: kept within the size a run stays quick at.
QString drawText(Bytes &in, const Model &m, qsizetype removing)
{
    QString t = makeText(in);
    const qsizetype room = std::max<qsizetype>(0, kMaxText - (m.text.size() - removing));
    if (t.size() > room)
        t.truncate(room);
    // Thousands of lines, not tens of thousands: each costs the document a block.
    truncateLines(t, removing >= m.text.size() ? 0 : m.text.count(QLatin1Char('\r')));
    return t;
}

void replaceSelection(TextBox &box, Model &m, const QString &t)
{
    const QString put = normalized(t);
    const bool change = m.selLength > 0 || !t.isEmpty();
    trace("replaceSelection %s", qPrintable(shown(t)));
    box.replaceSelection(t);
    m.text.replace(m.selStart, m.selLength, put);
    m.selStart += int(put.size());
    m.selLength = 0;
    CHECK_EQ(m.selStart, box.selStart());
    CHECK_EQ(0, box.selLength());
    if (change) {
        m.rowsPending = false;
        m.changed(box);
    }
}

void sendKey(TextBox &box, int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&box, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&box, &release);
}

// After a key whose result is not modelled: the text must be in the box's form, the selection at
// whole characters; the model takes both over.
void takeOver(TextBox &box, Model &m, const QString &text)
{
    const QString problem = formProblem(text);
    CHECK_SAID(problem.isEmpty(), problem);
    const bool change = text != m.text;
    m.text = text;
    m.selStart = box.selStart();
    m.selLength = box.selLength();
    CHECK(m.selStart >= 0 && m.selLength >= 0 && m.selStart + m.selLength <= m.text.size());
    CHECK_SAID(!isInside(m.text, m.selStart) && !isInside(m.text, m.selStart + m.selLength),
               QStringLiteral("selection %1, %2").arg(m.selStart).arg(m.selLength));
    if (change) {
        m.rowsPending = true;
        m.changed(box);
    }
}

// The text is old less one run, which starts at from (atStart) or ends at it.
bool lessOneRun(const QString &old, const QString &now, int at, bool atStart, int *removed)
{
    const qsizetype r = old.size() - now.size();
    if (r < 0)
        return false;
    *removed = int(r);
    const qsizetype from = atStart ? at : at - r;
    if (from < 0)
        return false;
    return QStringView(old).left(from) == QStringView(now).left(from)
           && QStringView(old).mid(from + r) == QStringView(now).mid(from);
}

void keyOp(Bytes &in, unsigned op, TextBox &box, Model &m)
{
    const unsigned flags = in.byte();
    if (flags & 1)
        select(in, box, m);
    const QString old = m.text;
    const int caret = m.selStart, length = m.selLength;
    switch (op) {
    case 0: { // a typed letter
        const QChar letter(u'a' + (flags >> 1) % 26);
        g_opName = "typed letter";
        trace("key %c", char(letter.unicode()));
        sendKey(box, Qt::Key_A + (letter.unicode() - u'a'), Qt::NoModifier, QString(letter));
        m.text.replace(caret, length, letter);
        m.selStart = caret + 1;
        m.selLength = 0;
        m.rowsPending = true;
        m.changed(box);
        break;
    }
    case 1: // Return
        g_opName = "Return";
        trace("key Return");
        sendKey(box, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        m.text.replace(caret, length, QStringLiteral("\r\n"));
        m.selStart = caret + 2;
        m.selLength = 0;
        m.rowsPending = true;
        m.changed(box);
        break;
    case 2: { // Backspace: the selection, else the code point or the line end before the caret
        g_opName = "Backspace";
        trace("key Backspace");
        sendKey(box, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
        int from = caret, n = length;
        if (n == 0 && caret > 0) {
            n = caret >= 2 && (isInside(old, caret - 1)) ? 2 : 1;
            from = caret - n;
        }
        m.text.remove(from, n);
        m.selStart = from;
        m.selLength = 0;
        if (n > 0) {
            m.rowsPending = true;
            m.changed(box);
        }
        break;
    }
    case 3: { // Delete: the selection, else a run from the caret
        g_opName = "Delete";
        trace("key Delete");
        sendKey(box, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        const QString now = box.text();
        if (length > 0) {
            CHECK_TEXT(QString(old).remove(caret, length), now);
        } else if (caret == old.size()) {
            CHECK_TEXT(old, now);
        } else {
            int removed = 0;
            CHECK_SAID(lessOneRun(old, now, caret, true, &removed) && removed > 0, difference(old, now));
            if (old[caret] == u'\r')
                CHECK_EQ(2, removed);
        }
        CHECK_EQ(caret, box.selStart());
        takeOver(box, m, now);
        break;
    }
    case 4: { // a move: the text stays
        static const struct {
            int key;
            Qt::KeyboardModifiers modifiers;
            const char *name;
        } moves[] = {
            {Qt::Key_Left, Qt::NoModifier, "Left"},
            {Qt::Key_Right, Qt::NoModifier, "Right"},
            {Qt::Key_Left, Qt::ShiftModifier, "Shift+Left"},
            {Qt::Key_Right, Qt::ShiftModifier, "Shift+Right"},
            {Qt::Key_Home, Qt::NoModifier, "Home"},
            {Qt::Key_End, Qt::NoModifier, "End"},
            {Qt::Key_Left, Qt::ControlModifier, "Ctrl+Left"},
            {Qt::Key_Right, Qt::ControlModifier, "Ctrl+Right"},
        };
        const auto &move = moves[(flags >> 1) % std::size(moves)];
        g_opName = move.name;
        trace("key %s", move.name);
        sendKey(box, move.key, move.modifiers);
        const QString now = box.text();
        CHECK_TEXT(old, now);
        takeOver(box, m, now);
        if (!(move.modifiers & Qt::ShiftModifier))
            CHECK_EQ(0, m.selLength);
        break;
    }
    default: { // Ctrl+Backspace and Ctrl+Delete: the selection, else a run before or after the caret
        const bool back = (flags >> 1) & 1;
        g_opName = back ? "Ctrl+Backspace" : "Ctrl+Delete";
        trace("key %s", g_opName);
        sendKey(box, back ? Qt::Key_Backspace : Qt::Key_Delete, Qt::ControlModifier);
        const QString now = box.text();
        int removed = 0;
        if (length > 0) {
            CHECK_TEXT(QString(old).remove(caret, length), now);
            CHECK_EQ(caret, box.selStart());
        } else {
            CHECK_SAID(lessOneRun(old, now, caret, !back, &removed), difference(old, now));
            CHECK_EQ(back ? caret - removed : caret, box.selStart());
        }
        takeOver(box, m, now);
        break;
    }
    }
}

// Pieces put in one after another inside one joined change, as the CSV import does; cancelled, they
// come out again in the same change.
void piecesOp(Bytes &in, TextBox &box, Model &m)
{
    const unsigned flags = in.byte();
    if (flags & 1)
        select(in, box, m);
    const QString table = normalized(drawText(in, m, 0));
    const int count = 1 + int((flags >> 2) % 8);
    const bool cancel = flags & 2;
    trace("pieces (%d, %s) of %s", count, cancel ? "cancelled" : "kept", qPrintable(shown(table)));
    box.beginJoinedChange();
    if (m.depth++ == 0)
        ++m.serial;
    box.setSelStart(m.selStart + m.selLength);
    int insertAt = box.selStart();
    CHECK_EQ(m.selStart + m.selLength, insertAt);
    m.selStart = insertAt;
    m.selLength = 0;
    const int insertedFrom = insertAt;
    qsizetype done = 0;
    for (int i = 1; i <= count; ++i) {
        qsizetype to = table.size() * i / count;
        if (to > done && to < table.size())
            while (to < table.size() && (table[to].isLowSurrogate() || (table[to] == u'\n' && table[to - 1] == u'\r')))
                ++to;
        if (to <= done)
            continue;
        const QString piece = table.sliced(done, to - done);
        done = to;
        box.setSelStart(insertAt);
        box.replaceSelection(piece);
        m.text.insert(insertAt, piece);
        insertAt += int(piece.size());
        m.selStart = insertAt;
        m.selLength = 0;
        CHECK_EQ(insertAt, box.selStart());
        m.rowsPending = false;
        m.changed(box);
    }
    if (cancel) {
        box.setSelStart(insertedFrom);
        box.setSelLength(insertAt - insertedFrom);
        m.selStart = insertedFrom;
        m.selLength = insertAt - insertedFrom;
        replaceSelection(box, m, QString());
    }
    box.endJoinedChange();
    --m.depth;
}

void setTextOp(Bytes &in, TextBox &box, Model &m)
{
    const QString t = drawText(in, m, m.text.size());
    // The program assigns no whole text inside a joined run.
    if (m.depth > 0)
        return;
    trace("setText %s", qPrintable(shown(t)));
    const bool change = !m.text.isEmpty() || !t.isEmpty();
    box.setText(t);
    m.text = normalized(t);
    m.selStart = m.selLength = 0;
    if (change) {
        m.rowsPending = false;
        m.changed(box, true);
    }
}

// A whole text put in over several turns, as the loader of a large file does: count pieces of the
// plain form, packed as they go. Each piece goes in at the end and the caret stays at the start;
// between pieces, between runs the callback does what it will.
void putInPieces(TextBox &box, const QString &t, int count, const std::function<void(int)> &between)
{
    QString plain = t;
    TextBox::toPlainForm(plain);
    // An odd count packs as the loader does, through zlib in groups.
    platform::PackedText::Builder builder(count % 2 != 0);
    box.beginAssignment();
    CHECK(box.isAssigningInPieces());
    qsizetype done = 0;
    for (int i = 1; i <= count; ++i) {
        qsizetype to = plain.size() * i / count;
        if (to > done && to < plain.size() && plain[to].isLowSurrogate() && plain[to - 1].isHighSurrogate())
            ++to;
        if (to > done) {
            const QString piece = plain.sliced(done, to - done);
            box.appendAssigned(piece);
            builder.append(piece);
            done = to;
        }
        CHECK_EQ(int(done), box.plainLength());
        CHECK_EQ(0, box.selStart());
        if (between)
            between(i);
    }
    if (box.isAssigningInPieces())
        box.finishAssignment(std::make_shared<const platform::PackedText>(builder.finish()));
}

// The same as an operation: finished, it is what setText does; given up, the text, the selection
// and the history are as they were.
void assignInPiecesOp(Bytes &in, TextBox &box, editor::clsTextHistoryMng &history, Model &m)
{
    const unsigned flags = in.byte();
    const QString t = drawText(in, m, m.text.size());
    // The program assigns no whole text inside a joined run.
    if (m.depth > 0)
        return;
    const bool cancel = flags & 1;
    const int count = 1 + int((flags >> 2) % 8);
    trace("assign in %d pieces%s %s", count, cancel ? ", cancelled," : "", qPrintable(shown(t)));
    const int revision = box.editRevision();
    putInPieces(box, t, count, [&](int i) {
        if (i == 1 && (flags & 2)) {
            // Nothing to undo or redo while a text comes in.
            CHECK(!history.CanUndo());
            CHECK(!history.CanRedo());
            const int length = box.plainLength();
            history.Undo();
            history.Redo();
            CHECK_EQ(length, box.plainLength());
        }
        if (i == count && cancel) {
            box.cancelAssignment();
            CHECK(!box.isAssigningInPieces());
            CHECK_EQ(revision, box.editRevision());
        }
    });
    if (cancel)
        return;
    const bool change = !m.text.isEmpty() || !t.isEmpty();
    m.text = normalized(t);
    m.selStart = m.selLength = 0;
    m.rowsPending = false;
    if (change)
        m.changed(box, true);
    else
        ++m.expectedChanges; // an empty text after an empty one is reported, but no state
}

// Undo or Redo: the text is the state's, the selection the one it was left with.
void restoreOp(bool undo, TextBox &box, editor::clsTextHistoryMng &history, Model &m)
{
    const bool could = undo ? m.canUndo() : m.canRedo();
    if (undo) {
        history.Undo();
        m.undo();
    } else {
        history.Redo();
        m.redo();
    }
    const State &state = m.states[size_t(m.index)];
    CHECK_TEXT(state.text, box.text());
    m.text = state.text;
    if (could) {
        m.rowsPending = false;
        // The first state is the empty text, whose caret the history keeps at 1: the end.
        const int start = std::min(state.selStart, int(state.text.size()));
        CHECK_EQ(start, box.selStart());
        CHECK_EQ(std::min(state.selLength, int(state.text.size()) - start), box.selLength());
    }
    m.selStart = box.selStart();
    m.selLength = box.selLength();
}

void endRun(TextBox &box, Model &m)
{
    if (m.depth == 0)
        return;
    box.endJoinedChange();
    --m.depth;
}

void run(const uint8_t *data, size_t size)
{
    Bytes in(data, size);
    g_op = -1;
    g_opName = "start";
    const unsigned options = in.byte();
    TextBox box;
    box.resize(400, 300);
    if (options & 2)
        box.setLineColourer(std::make_shared<editor::HtmlColourer>(editor::HtmlPalette::forEditor(Qt::white, Qt::black)));
    editor::clsTextHistoryMng history;
    Model m;
    if (options & 1) {
        // A document loaded before its history began: the history takes it over.
        const QString t = drawText(in, m, 0);
        if (options & 4) {
            // In pieces, the history perhaps watching from the first piece on.
            const int count = 1 + int(in.byte() % 8);
            trace("in %d pieces before the history%s %s", count, options & 8 ? " (watching from the first)" : "",
                  qPrintable(shown(t)));
            putInPieces(box, t, count, [&](int i) {
                if (i == 1 && (options & 8))
                    history.setTextBox(&box);
            });
        } else {
            trace("setText before the history %s", qPrintable(shown(t)));
            box.setText(t);
        }
        m.text = normalized(t);
        if (!m.text.isEmpty()) {
            m.states.push_back(State{m.text, 1, 0, true});
            m.index = 1;
        }
    }
    history.setTextBox(&box);
    checkAll(box, history, m, 0, true);
    int reported = 0;
    QObject::connect(&box, &TextBox::changed, [&reported] { ++reported; });

    for (g_op = 0; g_op < kMaxOps && !in.atEnd(); ++g_op) {
        const unsigned op = in.byte();
        bool key = false, restore = false;
        reported = m.expectedChanges = 0;
        switch (op % 20) {
        case 0:
            g_opName = "setText";
            setTextOp(in, box, m);
            break;
        case 1:
            g_opName = "assign in pieces";
            assignInPiecesOp(in, box, history, m);
            break;
        case 2:
        case 3:
        case 4:
        case 5: {
            g_opName = "select, replaceSelection";
            select(in, box, m);
            replaceSelection(box, m, drawText(in, m, m.selLength));
            break;
        }
        case 6: {
            // The selection wrapped in a tag, as the tag commands do.
            g_opName = "select, wrap";
            select(in, box, m);
            const QString inner = box.selText();
            CHECK_TEXT(m.text.mid(m.selStart, m.selLength), inner);
            replaceSelection(box, m, QStringLiteral("<b>") + inner + QStringLiteral("</b>"));
            break;
        }
        case 7:
        case 8:
            g_opName = "Undo";
            trace("Undo");
            restore = true;
            restoreOp(true, box, history, m);
            break;
        case 9:
            g_opName = "Redo";
            trace("Redo");
            restore = true;
            restoreOp(false, box, history, m);
            break;
        case 10:
            g_opName = "beginJoinedChange";
            trace("beginJoinedChange");
            box.beginJoinedChange();
            if (m.depth++ == 0)
                ++m.serial;
            break;
        case 11:
            g_opName = "endJoinedChange";
            trace("endJoinedChange");
            endRun(box, m);
            break;
        case 12:
            g_opName = "pieces";
            piecesOp(in, box, m);
            break;
        default:
            key = true;
            keyOp(in, (op % 20 - 13) % 6, box, m);
            break;
        }
        if (key)
            m.rowsPending = true;
        // One edit, one change: as many reports as the model made states or steps of a run.
        if (!restore && reported != m.expectedChanges)
            fail(__LINE__, "changes reported", QStringLiteral("want %1, got %2").arg(m.expectedChanges).arg(reported));
        checkAll(box, history, m, op * 31 + unsigned(g_op), !m.rowsPending);
    }

    // The runs end; then back to the first state and forward to the last.
    g_opName = "end";
    while (m.depth > 0)
        endRun(box, m);
    checkAll(box, history, m, 1, !m.rowsPending);
    for (size_t i = 0; i <= m.states.size() && history.CanUndo(); ++i) {
        g_opName = "final Undo";
        restoreOp(true, box, history, m);
        checkAll(box, history, m, unsigned(i), true);
    }
    CHECK(!history.CanUndo());
    CHECK(!m.canUndo());
    for (size_t i = 0; i <= m.states.size() && history.CanRedo(); ++i) {
        g_opName = "final Redo";
        restoreOp(false, box, history, m);
        checkAll(box, history, m, unsigned(i), true);
    }
    CHECK(!history.CanRedo());
    CHECK_EQ(int(m.states.size()) - 1, m.index);
}

} // namespace

// Shorter allocation traces than ASan's default: most of a run's time went into recording them.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=10";
}

// fontconfig keeps what it allocates for the fonts looked at on the first layout; not ours to free.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_trace = qEnvironmentVariableIntValue("TEXTMODEL_TRACE") != 0;
    static int argc = 1;
    static char name[] = "fuzz_textmodel";
    static char *argv[] = {name, nullptr};
    // One application for the process, never destroyed: widgets may still be about at exit.
    new QApplication(argc, argv);
    TextBox::setCheckingRows(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    run(data, size);
    return 0;
}

#ifdef FUZZ_STANDALONE
#include <QFile>

int main(int argc, char **argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        const QByteArray input = file.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
        ++runs;
    }
    std::printf("%d inputs checked\n", runs);
    return 0;
}
#endif
