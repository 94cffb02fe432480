// Load, typing and offset costs of a Scintilla widget standing in for the program's text box.
// One case a run, so that each run's peak RSS is its own:
//   bench_qsci load|longline|keys|offsets|ime [name=value ...]
// Prints one line "case ... key=value ..." of figures. Settings (all optional):
//   mb=N         document size in MB of CP932 bytes (load/offsets 50, keys 5, longline 5)
//   widget=sci|base|qpte  QsciScintilla, the bare QsciScintillaBase, or (keys/longline) a plain
//                QPlainTextEdit measured the same way, for comparison
//   at=F         where the caret goes, as a fraction of the text (0.5)
//   single=1     (offsets/ime) one line without line ends; n=, slow= samples for offsets
//   lexer=none|html  cache=none|caret|page|doc  poscache=N  idle=0..3  wrap=0|1|2
//   phases=0|1|2  buffered=0|1  tech=0|1  index=0|1  modmask=all|none|text|before  margin=0|1
//   undo=0|1  a11y=qsci|plain  input=key|ime|replace  keys=N  limit=seconds  paint=grab|repaint|none
// The settings are explained in README.md.
#include "qscitextbox.h"

#include <Qsci/qsciscintilla.h>
#include <Qsci/qsciscintillabase.h>
#include <Qsci/qscilexerhtml.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

// Filled by main before the case runs and only read after that. A name given twice keeps its last
// value, and names are not checked, so an unknown one has no effect beyond showing up in
// settingsText.
QHash<QString, QString> g_opts;
// Raised by the SCN_MODIFIED handler that makeEditor connects, and never set back to zero. It
// therefore counts from the making of the widget, loading included; runIme takes a difference to
// get the composition's share.
int g_changeNotices = 0;

// The fallback stands in only for a name that was not given. "cache=" with nothing after it yields
// an empty string, not the fallback.
QString opt(const char *name, const char *fallback)
{
    return g_opts.value(QLatin1String(name), QLatin1String(fallback));
}
// A value that is not a whole number turns into 0, not into the fallback: mb=2.5 gives 0, while
// leaving mb out gives the case's own default.
int optInt(const char *name, int fallback)
{
    return g_opts.contains(QLatin1String(name)) ? g_opts.value(QLatin1String(name)).toInt() : fallback;
}

// Takes QElapsedTimer's nanoseconds so that parts of a millisecond survive: 1500000 becomes 1.5.
double ms(qint64 ns) { return double(ns) / 1e6; }

// Finds the line that starts with field and reads the number after it. The field must carry its
// colon, since strtol begins right behind it, skips the blanks and stops at the unit. Gives -1
// when the file cannot be opened or has no such line.
long statusKib(const char *field)
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0)
            kib = std::strtol(line + n, nullptr, 10);
    std::fclose(f);
    return kib;
}

long rssNowKib() { return statusKib("VmRSS:"); }

// The high-water mark never falls during a run, so a reading taken late also holds every earlier
// peak.
long peakRssKib() { return statusKib("VmHWM:"); }

// Converts a whole buffer with iconv and returns exactly the bytes produced. A failure ends the
// process with code 2, because figures taken from a partly converted text would mean nothing.
// Empty input skips the loop and gives an empty result.
QByteArray convert(const char *to, const char *from, const char *data, size_t size)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) {
        std::perror("iconv_open");
        std::exit(2);
    }
    QByteArray out;
    // Room for the worst case of the two directions used here: an ASCII byte of CP932 becomes two
    // bytes of UTF-16, so 10 bytes of input get a buffer of 36.
    out.resize(qsizetype(size * 2 + 16));
    // iconv wants a non-const input pointer but only moves it; the caller's bytes are not written
    // to.
    char *in = const_cast<char *>(data);
    size_t inLeft = size;
    char *o = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        // iconv moves both pointers and lowers both counts as it goes, so after a full output
        // buffer the next call resumes where this one stopped.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                // Resizing may move the buffer, which would leave o pointing into freed memory.
                // The place is kept as an offset and the pointer and the room left are worked out
                // again: 36 bytes used of 36 become 36 used of 72, with 36 left.
                const qsizetype used = o - out.data();
                out.resize(out.size() * 2);
                o = out.data() + used;
                outLeft = size_t(out.size() - used);
                continue;
            }
            // Anything but a full buffer is a character the target lacks or a malformed or cut-off
            // input sequence.
            std::perror("iconv");
            std::exit(2);
        }
    }
    out.resize(o - out.data());
    iconv_close(cd);
    return out;
}

QByteArray toCp932(const QString &s)
{
    // The size is in bytes, two for each UTF-16 unit. The units are handed over as they lie in
    // memory, so the LE in the name holds on a little-endian machine.
    return convert("CP932", "UTF-16LE", reinterpret_cast<const char *>(s.utf16()), size_t(s.size()) * 2);
}

QString fromCp932(const QByteArray &b)
{
    const QByteArray u = convert("UTF-16LE", "CP932", b.constData(), size_t(b.size()));
    // This QString constructor copies the units, so the result does not depend on u, which goes
    // away on return.
    return QString(reinterpret_cast<const QChar *>(u.constData()), u.size() / 2);
}

// Japanese HTML in CP932, CR LF line ends, about targetBytes; with singleLine no line ends.
QByteArray makeCp932(qsizetype targetBytes, bool singleLine)
{
    // Each entry must contain %1 and end with CR LF: the loop below splits at the first and, for a
    // single line, chops off the second.
    const QString lines[] = {
        QStringLiteral("<P class=\"p%1\">日本語の文章です。ひらがなとカタカナ、ｶﾀｶﾅも混ざります。</P>\r\n"),
        QStringLiteral("<TD align=\"right\">第%1項：価格は１２３円～４５６円、記号①②③と「括弧」。</TD>\r\n"),
        QStringLiteral("<A href=\"page%1.html\">次の頁へ</A> <FONT color=\"#FF0000\">ﾊﾝｶｸ ｶﾅ</FONT><BR>\r\n"),
        QStringLiteral("<LI>項目%1 東京都千代田区、電話０３－１２３４－５６７８。</LI>\r\n"),
        QStringLiteral("<H2>見出し%1</H2>\r\n"),
        QStringLiteral("    <TABLE border=\"1\" width=\"100%\"><TR><TD>表の中身 %1</TD></TR></TABLE>\r\n"),
    };
    // The pieces are made once in CP932 and joined as bytes: the number is ASCII.
    QByteArray out;
    // The size is tested before a line is added, so the text passes the target by less than one
    // line. The spare 256 bytes cover that and save a reallocation of a large buffer.
    out.reserve(targetBytes + 256);
    QList<QByteArray> heads, tails;
    for (const QString &l : lines) {
        QString t = l;
        // The two characters of CR LF give way to one space. The comma keeps both steps under the
        // if.
        if (singleLine)
            t.chop(2), t += u' ';
        const qsizetype at = t.indexOf(QLatin1String("%1"));
        // The +2 steps over "%1" itself: "<H2>見出し%1</H2>" gives the head "<H2>見出し" and the tail
        // "</H2>".
        heads << toCp932(t.left(at));
        tails << toCp932(t.mid(at + 2));
    }
    out += "<HTML><BODY>";
    if (!singleLine)
        out += "\r\n";
    // The counter is both the number in the line and the choice of line. With six lines, i = 7
    // takes k = 1 and writes 第7項.
    for (int i = 0; out.size() < targetBytes; ++i) {
        const int k = i % int(std::size(lines));
        out += heads[k];
        out += QByteArray::number(i);
        out += tails[k];
    }
    return out;
}

struct Stats {
    double median = 0, p99 = 0, max = 0, mean = 0;
    int count = 0;
};

// Takes its own copy because it sorts. No samples give all zeros. For an even count the median is
// the upper of the two middle values: 1, 2, 3, 4 gives 3. With 200 samples p99 is index 198, the
// second largest; with 8 it is index 7, the largest.
Stats stats(std::vector<double> v)
{
    Stats s;
    s.count = int(v.size());
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    s.p99 = v[std::min(v.size() - 1, size_t(double(v.size()) * 0.99))];
    s.max = v.back();
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / double(v.size());
    return s;
}

// Makes the widget without a parent and applies the settings in g_opts. It needs the QApplication
// to exist, and the cases call it before they wrap the result in a QsciTextBox. Settings that were
// not given are mostly not sent, so that the widget's own defaults are what gets measured.
QsciScintillaBase *makeEditor()
{
    QsciScintillaBase *ed;
    // Any value but "base" yields a full QsciScintilla. runTyping has already branched off for
    // qpte before it calls this.
    const bool base = opt("widget", "sci") == QLatin1String("base");
    if (base) {
        ed = new QsciScintillaBase;
    } else {
        auto *s = new QsciScintilla;
        // What a plain text box needs: no folding margin, no brace matching, no completion.
        s->setBraceMatching(QsciScintilla::NoBraceMatch);
        s->setAutoCompletionSource(QsciScintilla::AcsNone);
        s->setAutoIndent(false);
        s->setUtf8(true);
        ed = s;
    }
    // The program's font.
    ed->SendScintilla(Sci::SCI_STYLESETFONT, static_cast<uintptr_t>(Sci::STYLE_DEFAULT), "Noto Sans CJK JP");
    // The size is in hundredths of a point: 975 is 9.75, the same as in runTypingPlainTextEdit.
    ed->SendScintilla(Sci::SCI_STYLESETSIZEFRACTIONAL, static_cast<unsigned long>(Sci::STYLE_DEFAULT), long(975));
    // Copies the default style to all the others, so the font and size have to be set before it,
    // and a lexer, which brings styles of its own, after it.
    ed->SendScintilla(Sci::SCI_STYLECLEARALL);
    ed->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 0UL, long(optInt("margin", 0) ? 60 : 0));
    ed->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 1UL, 0L);
    ed->SendScintilla(Sci::SCI_SETMARGINWIDTHN, 2UL, 0L);

    const QString lexer = opt("lexer", "none");
    if (lexer == QLatin1String("html")) {
        if (auto *s = qobject_cast<QsciScintilla *>(ed)) {
            // The lexer's parent is the editor, so it is deleted along with it.
            s->setLexer(new QsciLexerHTML(s));
        } else {
            // Ends the run instead of printing figures for a lexer that was not in use.
            std::fprintf(stderr, "lexer=html needs widget=sci\n");
            std::exit(2);
        }
    }
    // A word missing from this table looks up as 0, which is SC_CACHE_NONE.
    static const QHash<QString, int> caches = {
        {QStringLiteral("none"), Sci::SC_CACHE_NONE}, {QStringLiteral("caret"), Sci::SC_CACHE_CARET},
        {QStringLiteral("page"), Sci::SC_CACHE_PAGE}, {QStringLiteral("doc"), Sci::SC_CACHE_DOCUMENT}};
    // Sent only when asked for, as are poscache, idle, phases, buffered and tech below; the
    // fallbacks in those calls are therefore not reached. The wrap mode is the exception and is
    // set every time.
    if (g_opts.contains(QStringLiteral("cache")))
        ed->SendScintilla(Sci::SCI_SETLAYOUTCACHE, static_cast<unsigned long>(caches.value(opt("cache", "caret"))));
    if (g_opts.contains(QStringLiteral("poscache")))
        ed->SendScintilla(Sci::SCI_SETPOSITIONCACHE, static_cast<unsigned long>(optInt("poscache", 1024)));
    if (g_opts.contains(QStringLiteral("idle")))
        ed->SendScintilla(Sci::SCI_SETIDLESTYLING, static_cast<unsigned long>(optInt("idle", 0)));
    ed->SendScintilla(Sci::SCI_SETWRAPMODE, static_cast<unsigned long>(optInt("wrap", 0)));
    if (g_opts.contains(QStringLiteral("phases")))
        ed->SendScintilla(Sci::SCI_SETPHASESDRAW, static_cast<unsigned long>(optInt("phases", 1)));
    if (g_opts.contains(QStringLiteral("buffered")))
        ed->SendScintilla(Sci::SCI_SETBUFFEREDDRAW, static_cast<unsigned long>(optInt("buffered", 1)));
    if (g_opts.contains(QStringLiteral("tech")))
        ed->SendScintilla(Sci::SCI_SETTECHNOLOGY, static_cast<unsigned long>(optInt("tech", 0)));
    // "all", like any word not tested here, leaves the mask as it is.
    const QString mask = opt("modmask", "all");
    if (mask == QLatin1String("none"))
        ed->SendScintilla(Sci::SCI_SETMODEVENTMASK, 0UL);
    else if (mask == QLatin1String("before"))
        QsciTextBox::useConstantTimeNotices(ed);
    else if (mask == QLatin1String("text"))
        ed->SendScintilla(Sci::SCI_SETMODEVENTMASK, static_cast<unsigned long>(Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT));
    // After the first widget, which installs QScintilla's factory: the last installed is asked first.
    if (opt("a11y", "qsci") == QLatin1String("plain"))
        QsciTextBox::installPlainAccessible();
    // What the adaptor's changed() would be driven by: one notice per insertion or deletion.
    QObject::connect(ed, &QsciScintillaBase::SCN_MODIFIED, ed,
                     [](int, int type, const char *, int, int, int, int, int, int, int) {
                         // Other modifications, such as styling, are left out of the count.
                         // Scintilla announces an insertion both before and after making it, so
                         // when the mask lets both through, one typed letter adds two.
                         if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT | Sci::SC_MOD_BEFOREINSERT |
                                     Sci::SC_MOD_BEFOREDELETE))
                             ++g_changeNotices;
                     });
    // A fixed size keeps the amount of text painted comparable between runs; the QPlainTextEdit
    // gets the same.
    ed->resize(1000, 700);
    return ed;
}

// Lists what was given on the command line, not the defaults in force. Sorting is needed because a
// QHash has no stable order, and equal settings should print as equal text.
QString settingsText()
{
    QStringList pairs;
    for (auto it = g_opts.cbegin(); it != g_opts.cend(); ++it)
        pairs << it.key() + u'=' + it.value();
    pairs.sort();
    return pairs.join(u' ');
}

// One round of the event loop, then (unless paint=none) the whole viewport painted again, so
// that layout and drawing are in every figure.
void paintWidget(QWidget *viewport)
{
    // Lets work that the last input posted run first, so its cost falls into this sample and not
    // into the next.
    QCoreApplication::processEvents();
    const QString how = opt("paint", "grab");
    if (how == QLatin1String("grab")) {
        const QPixmap p = viewport->grab();
        Q_UNUSED(p);
    } else if (how == QLatin1String("repaint")) {
        // Unlike update(), repaint() paints before it returns, so the caller's timer sees it.
        viewport->repaint();
    }
}

void paint(QsciScintillaBase *ed) { paintWidget(ed->viewport()); }

// The widget's own undo collection, which the adaptor turns off; undo=1 keeps it.
void applyUndoOption(QsciScintillaBase *ed)
{
    // Has to come after the QsciTextBox is made, or its constructor would have the last word. With
    // undo=0 nothing is sent.
    if (optInt("undo", 0))
        ed->SendScintilla(Sci::SCI_SETUNDOCOLLECTION, 1UL);
}

// Times of the stages of load(), each measured alone, and two sizes of the same text. utf16Units
// counts CR LF as two, and the length checks build on it.
struct Loaded {
    double generateMs = 0, decodeMs = 0, setTextMs = 0, firstPaintMs = 0;
    qsizetype cp932Bytes = 0, utf16Units = 0;
};

// Generates, decodes, sets and paints the text in that order, restarting the clock between stages.
// Both local copies of the text are freed on return, which is why runLoad reads the memory only
// afterwards.
Loaded load(QsciTextBox &box, qsizetype bytes, bool singleLine)
{
    Loaded r;
    QElapsedTimer t;
    t.start();
    const QByteArray cp932 = makeCp932(bytes, singleLine);
    r.generateMs = ms(t.nsecsElapsed());
    r.cp932Bytes = cp932.size();
    t.restart();
    const QString text = fromCp932(cp932);
    r.decodeMs = ms(t.nsecsElapsed());
    r.utf16Units = text.size();
    t.restart();
    box.setText(text);
    r.setTextMs = ms(t.nsecsElapsed());
    t.restart();
    // Showing the widget belongs to the first paint's figure.
    box.editor()->show();
    paint(box.editor());
    r.firstPaintMs = ms(t.nsecsElapsed());
    return r;
}

// Enters one character by the path that input= names; i only makes the characters alternate, b, a,
// b, a for keys. sendEvent returns after the widget has handled the event, so the caller's clock
// covers the whole handling.
void type(QWidget *ed, int i)
{
    const QString input = opt("input", "key");
    if (input == QLatin1String("ime")) {
        // A committed composition, as an input method sends Japanese.
        QInputMethodEvent ev(QString(), {});
        ev.setCommitString(i % 2 ? QStringLiteral("あ") : QStringLiteral("漢"));
        QCoreApplication::sendEvent(ed, &ev);
    } else if (input == QLatin1String("replace")) {
        // Goes straight to Scintilla, past Qt's key and input method events, to show the cost of
        // the insertion by itself. It means nothing to a QPlainTextEdit.
        if (auto *sci = qobject_cast<QsciScintillaBase *>(ed))
            sci->SendScintilla(Sci::SCI_REPLACESEL, i % 2 ? "a" : "b");
    } else {
        // The widget inserts the event's text; the release follows as it would from a real key.
        QKeyEvent press(QEvent::KeyPress, i % 2 ? Qt::Key_A : Qt::Key_B, Qt::NoModifier,
                        i % 2 ? QStringLiteral("a") : QStringLiteral("b"));
        QCoreApplication::sendEvent(ed, &press);
        QKeyEvent release(QEvent::KeyRelease, i % 2 ? Qt::Key_A : Qt::Key_B, Qt::NoModifier,
                          i % 2 ? QStringLiteral("a") : QStringLiteral("b"));
        QCoreApplication::sendEvent(ed, &release);
    }
}

// The same typing into a bare QPlainTextEdit (no wrapping), what the program stands on today,
// measured the same way.
int runTypingPlainTextEdit(const char *name, bool singleLine, int defaultMb)
{
    auto *ed = new QPlainTextEdit;
    ed->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The Scintilla cases run without undo unless undo=1 is given, so it is off here too.
    ed->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSizeF(9.75);
    ed->setFont(font);
    ed->resize(1000, 700);
    QElapsedTimer t;
    t.start();
    // The cast comes before the multiplication, since an int would overflow from mb=2148 on.
    const QByteArray cp932 = makeCp932(qsizetype(optInt("mb", defaultMb)) * 1000 * 1000, singleLine);
    const QString text = fromCp932(cp932);
    const double decodeMs = ms(t.nsecsElapsed());
    t.restart();
    // The document holds a line end as one character, as the program's text box does.
    QString held = text;
    held.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ed->setPlainText(held);
    const double setTextMs = ms(t.nsecsElapsed());
    t.restart();
    ed->show();
    paintWidget(ed->viewport());
    const double firstPaintMs = ms(t.nsecsElapsed());
    ed->activateWindow();
    ed->setFocus();
    t.restart();
    QTextCursor c = ed->textCursor();
    // The fraction is taken of the text with single-character line ends, which is how the document
    // counts: at=0.25 in 1000 characters is position 250.
    c.setPosition(int(double(held.size()) * opt("at", "0.5").toDouble()));
    ed->setTextCursor(c);
    ed->ensureCursorVisible();
    paintWidget(ed->viewport());
    const double caretMs = ms(t.nsecsElapsed());
    const int keys = optInt("keys", 200);
    const double limitMs = optInt("limit", 120) * 1000.0;
    std::vector<double> each;
    QElapsedTimer total;
    total.start();
    // The limit is tested before each key, so a slow one is still finished and counted. Output
    // such as keys=57/200 means that time ran out after 57.
    for (int i = 0; i < keys && ms(total.nsecsElapsed()) < limitMs; ++i) {
        t.restart();
        type(ed, i);
        paintWidget(ed->viewport());
        each.push_back(ms(t.nsecsElapsed()));
    }
    // characterCount() includes the document's closing paragraph separator, hence the 1 taken off
    // in len_ok below.
    const Stats s = stats(each);
    std::printf("%s platform=%s %s bytes=%lld decode_ms=%.0f settext_ms=%.0f firstpaint_ms=%.0f "
                "caret_ms=%.1f keys=%d/%d key_median_ms=%.3f key_p99_ms=%.3f key_max_ms=%.3f key_mean_ms=%.3f "
                "len_ok=%d rss_peak_mib=%.0f\n",
                name, qPrintable(QGuiApplication::platformName()), qPrintable(settingsText()),
                static_cast<long long>(cp932.size()), decodeMs, setTextMs, firstPaintMs, caretMs, s.count, keys,
                s.median, s.p99, s.max, s.mean, ed->document()->characterCount() - 1 == held.size() + s.count,
                double(peakRssKib()) / 1024.0);
    return 0;
}

// Serves both longline and keys, which differ only in whether the text has line ends. The order
// matters: widget, then text box, then the undo setting, then the text.
int runTyping(const char *name, bool singleLine, int defaultMb)
{
    if (opt("widget", "sci") == QLatin1String("qpte"))
        return runTypingPlainTextEdit(name, singleLine, defaultMb);
    QsciScintillaBase *ed = makeEditor();
    QsciTextBox box(ed, optInt("index", 1) != 0);
    applyUndoOption(ed);
    const Loaded l = load(box, qsizetype(optInt("mb", defaultMb)) * 1000 * 1000, singleLine);
    ed->activateWindow();
    ed->setFocus();
    // Where the typing goes, as a fraction of the text: the middle unless told.
    const int middle = int(double(box.textLength()) * opt("at", "0.5").toDouble());
    QElapsedTimer t;
    // caret_ms covers moving the caret and painting the view after the move.
    t.start();
    box.setSelStart(middle);
    paint(ed);
    const double caretMs = ms(t.nsecsElapsed());
    const int keys = optInt("keys", 200);
    const double limitMs = optInt("limit", 120) * 1000.0;
    std::vector<double> each;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < keys && ms(total.nsecsElapsed()) < limitMs; ++i) {
        t.restart();
        type(ed, i);
        paint(ed);
        each.push_back(ms(t.nsecsElapsed()));
    }
    const Stats s = stats(each);
    // Every input path puts in one UTF-16 unit a keystroke.
    const int expected = int(l.utf16Units) + s.count;
    std::printf("%s platform=%s %s bytes=%lld decode_ms=%.0f settext_ms=%.0f firstpaint_ms=%.0f "
                "caret_ms=%.1f keys=%d/%d key_median_ms=%.3f key_p99_ms=%.3f key_max_ms=%.3f key_mean_ms=%.3f "
                "len_ok=%d change_notices=%d rss_peak_mib=%.0f\n",
                name, qPrintable(QGuiApplication::platformName()), qPrintable(settingsText()),
                static_cast<long long>(l.cp932Bytes), l.decodeMs, l.setTextMs, l.firstPaintMs, caretMs, s.count,
                keys, s.median, s.p99, s.max, s.mean, box.textLength() == expected, g_changeNotices,
                double(peakRssKib()) / 1024.0);
    return 0;
}

int runLoad()
{
    QsciScintillaBase *ed = makeEditor();
    QsciTextBox box(ed, optInt("index", 1) != 0);
    applyUndoOption(ed);
    // Already a peak, but one from before any text exists: the baseline of Qt and the empty
    // widget.
    const long before = peakRssKib();
    const Loaded l = load(box, qsizetype(optInt("mb", 50)) * 1000 * 1000, false);
    // The text's own copies (CP932 bytes, the decoded QString, the UTF-8 sent in) are gone here.
    const long peakLoaded = peakRssKib();
    const long nowLoaded = rssNowKib();
    QElapsedTimer t;
    t.start();
    // Reading the text back makes another full copy. rss_peak_mib, read after this, includes it,
    // while rss_peak_load_mib does not. Only the length is compared, not the content.
    const QString back = box.text();
    const double textMs = ms(t.nsecsElapsed());
    std::printf("load platform=%s %s bytes=%lld generate_ms=%.0f decode_ms=%.0f settext_ms=%.0f firstpaint_ms=%.0f "
                "text_ms=%.0f lines=%d len=%d len_ok=%d rss_before_mib=%.0f rss_peak_load_mib=%.0f rss_after_load_mib=%.0f "
                "rss_peak_mib=%.0f\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(settingsText()),
                static_cast<long long>(l.cp932Bytes), l.generateMs, l.decodeMs, l.setTextMs, l.firstPaintMs, textMs,
                box.lineCount(), box.textLength(), int(back.size()) == box.textLength(), double(before) / 1024.0,
                double(peakLoaded) / 1024.0, double(nowLoaded) / 1024.0, double(peakRssKib()) / 1024.0);
    return 0;
}

// Turns random offsets into byte positions and back, then repeats a few of them by plain counting,
// to compare both the speed and the answers.
int runOffsets()
{
    QsciScintillaBase *ed = makeEditor();
    QsciTextBox box(ed, optInt("index", 1) != 0);
    const Loaded l = load(box, qsizetype(optInt("mb", 50)) * 1000 * 1000, optInt("single", 0) != 0);
    const int length = box.textLength();
    // A fixed seed gives the same offsets for the same text, so runs can be compared.
    QRandomGenerator rng(12345);
    const int n = optInt("n", 100000);
    std::vector<int> offsets(static_cast<size_t>(n));
    for (int &o : offsets)
        o = int(rng.bounded(length + 1));
    // Kept for the way back and as the reference for the counting check.
    std::vector<qint64> positions(offsets.size());
    QElapsedTimer t;
    t.start();
    for (size_t i = 0; i < offsets.size(); ++i)
        positions[i] = box.toBytePosition(offsets[i]);
    // Nanoseconds to microseconds for each call: 50000000 ns over 100000 samples is 0.5.
    const double toPosUs = double(t.nsecsElapsed()) / 1e3 / n;
    t.restart();
    int mismatches = 0;
    // For a line end at offsets 10 and 11, the sample 11 lies between CR and LF and comes back as
    // 10.
    for (size_t i = 0; i < offsets.size(); ++i) {
        const int back = box.toModelOffset(positions[i]);
        // An offset between CR and LF comes back as the line's end, one less.
        if (back != offsets[i] && back != offsets[i] - 1)
            ++mismatches;
    }
    const double toOffUs = double(t.nsecsElapsed()) / 1e3 / n;
    // Counting from the start of the buffer, without the index: a few samples only.
    const int slow = optInt("slow", 20);
    t.restart();
    int slowMismatches = 0;
    // Takes the first samples again, so slow must not be larger than n.
    for (int i = 0; i < slow; ++i)
        if (box.toBytePositionByCounting(offsets[size_t(i)]) != positions[size_t(i)])
            ++slowMismatches;
    // qMax keeps slow=0 from dividing by zero.
    const double countPosUs = double(t.nsecsElapsed()) / 1e3 / qMax(1, slow);
    t.restart();
    // Compared with the indexed answer and not with the drawn offset, which may differ by one
    // inside a CR LF.
    for (int i = 0; i < slow; ++i)
        if (box.toModelOffsetByCounting(positions[size_t(i)]) != box.toModelOffset(positions[size_t(i)]))
            ++slowMismatches;
    const double countOffUs = double(t.nsecsElapsed()) / 1e3 / qMax(1, slow);
    std::printf("offsets platform=%s %s bytes=%lld len=%d samples=%d to_pos_us=%.2f to_offset_us=%.2f mismatches=%d "
                "counting_to_pos_us=%.0f counting_to_offset_us=%.0f counting_mismatches=%d rss_peak_mib=%.0f\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(settingsText()),
                static_cast<long long>(l.cp932Bytes), length, n, toPosUs, toOffUs, mismatches, countPosUs, countOffUs,
                slowMismatches, double(peakRssKib()) / 1024.0);
    return 0;
}

// What an input method costs and leaves behind: the queries an input method makes on every
// caret move, and a composition typed in the middle of the text.
int runIme()
{
    QsciScintillaBase *ed = makeEditor();
    QsciTextBox box(ed, optInt("index", 1) != 0);
    applyUndoOption(ed);
    const Loaded l = load(box, qsizetype(optInt("mb", 5)) * 1000 * 1000, optInt("single", 0) != 0);
    ed->activateWindow();
    ed->setFocus();
    const int middle = box.textLength() / 2;
    box.setSelStart(middle);
    paint(ed);
    // inputMethodQuery is public in QWidget, and being virtual it still runs the editor's own
    // version.
    QWidget *w = ed;
    QElapsedTimer t;
    t.start();
    const QVariant surrounding = w->inputMethodQuery(Qt::ImSurroundingText);
    const double surroundingMs = ms(t.nsecsElapsed());
    t.restart();
    const QVariant cursor = w->inputMethodQuery(Qt::ImCursorPosition);
    const double cursorMs = ms(t.nsecsElapsed());
    t.restart();
    const QVariant rect = w->inputMethodQuery(Qt::ImCursorRectangle);
    const double rectMs = ms(t.nsecsElapsed());
    const int noticesBefore = g_changeNotices;
    std::vector<double> each;
    // The states of one composition as it is typed and converted. Each preedit string replaces the
    // one before it, and nothing is committed yet.
    const QStringList steps = {QStringLiteral("k"), QStringLiteral("か"), QStringLiteral("かn"), QStringLiteral("かん"),
                               QStringLiteral("かんj"), QStringLiteral("かんじ"), QStringLiteral("漢字")};
    for (const QString &pre : steps) {
        t.restart();
        QInputMethodEvent ev(pre, {});
        QCoreApplication::sendEvent(ed, &ev);
        paint(ed);
        each.push_back(ms(t.nsecsElapsed()));
    }
    // Taken before the commit, so it shows only what the uncommitted preedit text did to the
    // document.
    const int noticesDuringComposition = g_changeNotices - noticesBefore;
    t.restart();
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("漢字"));
    QCoreApplication::sendEvent(ed, &commit);
    paint(ed);
    each.push_back(ms(t.nsecsElapsed()));
    const Stats s = stats(each);
    // The two committed characters should stand where the caret was. If preedit text had stayed in
    // the document, added would be more than 2.
    box.setSelStart(middle);
    box.setSelLength(2);
    const QString got = box.selText();
    // Four units before the caret's old place, the two committed ones and six after them, for a
    // reader to look over.
    box.setSelStart(middle - 4);
    box.setSelLength(12);
    const QString around = box.selText();
    // The undo collection state is asked for at the end, to show what the composition left behind.
    std::printf("ime platform=%s %s bytes=%lld surrounding_text_ms=%.1f surrounding_text_chars=%lld cursor_position_ms=%.1f "
                "cursor_rect_ms=%.2f composition_step_median_ms=%.2f composition_step_max_ms=%.2f "
                "notices_during_composition=%d committed_ok=%d added=%d around=%s undo_collection_after=%ld\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(settingsText()),
                static_cast<long long>(l.cp932Bytes), surroundingMs, static_cast<long long>(surrounding.toString().size()),
                cursorMs, rectMs, s.median, s.max, noticesDuringComposition, got == QStringLiteral("漢字"),
                box.textLength() - int(l.utf16Units), qPrintable(around), ed->SendScintilla(Sci::SCI_GETUNDOCOLLECTION));
    Q_UNUSED(cursor);
    Q_UNUSED(rect);
    return 0;
}

} // namespace

// Reads the settings, creates the application and runs one case. There is no app.exec(): events
// are handled in paintWidget's processEvents(). A wrong call returns 2.
int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_qsci load|longline|keys|offsets|ime [name=value ...]\n");
        return 2;
    }
    const QString which = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Splits at the first equals sign, so a value may contain another. Arguments without one,
        // or with nothing before it, are passed over.
        const qsizetype eq = a.indexOf(u'=');
        if (eq > 0)
            g_opts.insert(a.left(eq), a.mid(eq + 1));
    }
    // Qt is shown only the program name, so it does not take the settings for its own options.
    // QApplication keeps a reference to the count, which therefore has to live as long as app.
    int qargc = 1;
    QApplication app(qargc, argv);
    if (which == QLatin1String("load"))
        return runLoad();
    if (which == QLatin1String("longline"))
        return runTyping("longline", true, 5);
    if (which == QLatin1String("keys"))
        return runTyping("keys", false, 5);
    if (which == QLatin1String("offsets"))
        return runOffsets();
    if (which == QLatin1String("ime"))
        return runIme();
    std::fprintf(stderr, "unknown case\n");
    return 2;
}
