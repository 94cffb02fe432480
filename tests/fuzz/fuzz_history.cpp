// libFuzzer target for the recent-file history (documents/recentfiles.cpp): reading History.dat
// and putting a new entry in front of it.
// Input: byte 0 options (bit 0: UTF-8, else CP932; bit 1: no History.dat at all; bit 2: the first
// line stretched to about 64 KiB), bytes 1-2 the clock, byte 3 the path length (0-31), one byte a
// path character, then the file's bytes.

#include "fuzzcheck.h"
#include "documents/recentfiles.h"
#include "platform/codec.h"
#include "platform/seams.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzz::useCodec;

const QString &historyPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        FUZZ_CHECK(dir.isValid());
        return dir.filePath(QStringLiteral("History.dat"));
    }();
    return path;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void printRows(const char *what, const QList<documents::RecentFiles::HistoryRow> &rows)
{
    std::fprintf(stderr, "%s:", what);
    for (const documents::RecentFiles::HistoryRow &row : rows)
        std::fprintf(stderr, " [%s | %s]", row.path.toUtf8().toPercentEncoding(" /,.:").constData(),
                     row.date.toUtf8().toPercentEncoding(" /,.:").constData());
    std::fprintf(stderr, "\n");
}

bool sameRows(const QList<documents::RecentFiles::HistoryRow> &a, const QList<documents::RecentFiles::HistoryRow> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].path != b[i].path || a[i].date != b[i].date)
            return false;
    return true;
}

// ---- the reading rules, written out plainly

bool isLineEndByte(char c) { return c == '\r' || c == '\n'; }

// The lines of bytes without their ends (CR LF, LF or a lone CR); a final line end adds no line.
QList<QByteArray> byteLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && !isLineEndByte(bytes[end]))
            ++end;
        lines.append(bytes.mid(start, end - start));
        if (end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

// A line over 64 KiB cannot be a path and a date; the reader passes over it.
constexpr qsizetype kLongestLine = 64 * 1024;

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The fields of one line. A field that begins (after blanks) with a quote runs to the closing
// quote with "" for one quote, and what follows it up to the comma is dropped; any other field runs
// to the comma. A comma always starts another field; a line of blanks holds none.
QStringList lineFields(QStringView line)
{
    QStringList fields;
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size())
        return fields;
    while (true) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        QString field;
        if (i < line.size() && line[i] == u'"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != u'"') {
                    field += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    break;
                }
            }
            const qsizetype comma = line.indexOf(u',', i);
            i = comma < 0 ? line.size() : comma;
        } else {
            const qsizetype comma = line.indexOf(u',', i);
            const qsizetype end = comma < 0 ? line.size() : comma;
            field = line.sliced(i, end - i).toString();
            i = end;
        }
        fields.append(field);
        if (i == line.size())
            return fields;
        ++i; // the comma
    }
}

documents::RecentFiles::HistoryRead referenceRead(const QByteArray &bytes)
{
    QByteArray kept;
    for (const QByteArray &line : byteLines(bytes))
        if (line.size() <= kLongestLine)
            kept += line + "\r\n";
    const QString text = platform::fromAnsi(kept);
    QStringList fields;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        fields += lineFields(QStringView(text).sliced(start, end - start));
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    documents::RecentFiles::HistoryRead read;
    for (qsizetype i = 0; i < fields.size(); i += 2)
        read.rows.append({fields[i], i + 1 < fields.size() ? fields[i + 1] : QString()});
    read.ok = fields.size() % 2 == 0;
    return read;
}

// The first line repeated to 2 bytes short of the longest line the reader takes, and up to 1 over.
QByteArray stretchedFirstLine(const QByteArray &file, int extra)
{
    qsizetype end = 0;
    while (end < file.size() && !isLineEndByte(file[end]))
        ++end;
    QByteArray line = end > 0 ? file.left(end) : QByteArray("x");
    const qsizetype length = kLongestLine - 2 + extra;
    QByteArray stretched;
    stretched.reserve(length + file.size());
    while (stretched.size() < length)
        stretched += line;
    stretched.truncate(length);
    return stretched + file.mid(end);
}

// ---- the new entry

// Characters a path is made of: the ones the line's quoting is about, Japanese ones (some with
// a backslash or "|" as their second CP932 byte), and line breaks, which cannot be recorded.
const QString &pathAlphabet()
{
    static const QString alphabet = QString::fromUtf8("a/\\,\" \t.C:x表ソ日本①～ｱ'\r\n#h　z-能ポ") + QChar(0);
    return alphabet;
}

QString pathFrom(const uint8_t *choices, int length, bool utf8)
{
    QString path;
    for (int i = 0; i < length; ++i) {
        const uint8_t c = choices[i];
        // A character CP932 has no form for comes back as "?": only UTF-8 gets one.
        if (utf8 && c % (pathAlphabet().size() + 1) == pathAlphabet().size())
            path += QString::fromUtf8("😀");
        else
            path += pathAlphabet()[c % pathAlphabet().size()];
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const bool utf8 = data[0] & 1;
    const bool missing = data[0] & 2;
    const QDateTime when = QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(qint64(data[1]) << 16 | qint64(data[2]) << 8);
    const int length = qMin<int>(data[3] % 32, int(size - 4));
    QByteArray old(reinterpret_cast<const char *>(data + 4 + length), qsizetype(size - 4 - length));
    if (data[0] & 4)
        old = stretchedFirstLine(old, data[2] % 4);
    useCodec(utf8);
    const QString path = pathFrom(data + 4, length, utf8);

    const QString &history = historyPath();
    if (missing)
        QFile::remove(history);
    else
        writeFile(history, old);

    // Reading.
    const documents::RecentFiles::HistoryRead before = documents::RecentFiles::readHistory(history);
    FUZZ_CHECK(before.ok == before.error.isEmpty());
    if (missing) {
        FUZZ_CHECK(!before.ok && before.rows.isEmpty());
    } else {
        const documents::RecentFiles::HistoryRead expected = referenceRead(old);
        if (!sameRows(before.rows, expected.rows) || before.ok != expected.ok) {
            printRows("expected", expected.rows);
            printRows("read", before.rows);
        }
        FUZZ_CHECK(sameRows(before.rows, expected.rows));
        FUZZ_CHECK(before.ok == expected.ok);
    }

    // Recording.
    QString error;
    const documents::RecentFiles::RecordResult result = documents::RecentFiles::recordRecentFile(history, path, when, &error);
    const QStringList left = QDir(QFileInfo(history).path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (path.isEmpty() || path.contains(u'\r') || path.contains(u'\n')) {
        FUZZ_CHECK(result == documents::RecentFiles::RecordResult::Skipped);
        if (missing)
            FUZZ_CHECK(left.isEmpty());
        else
            FUZZ_CHECK(readFile(history) == old);
        return 0;
    }
    FUZZ_CHECK(result == (missing ? documents::RecentFiles::RecordResult::Created : documents::RecentFiles::RecordResult::Written));
    FUZZ_CHECK(error.isEmpty());
    // The write leaves nothing of its own beside the history.
    FUZZ_CHECK(left == QStringList{QStringLiteral("History.dat")});

    // One new line, then the old lines byte for byte, each ended by CR LF.
    const QByteArray now = readFile(history);
    const qsizetype firstEnd = now.indexOf("\r\n");
    FUZZ_CHECK(firstEnd >= 0);
    const QByteArray newLine = now.left(firstEnd);
    FUZZ_CHECK(!newLine.contains('\r') && !newLine.contains('\n'));
    QByteArray oldEnded;
    for (const QByteArray &line : byteLines(missing ? QByteArray() : old))
        oldEnded += line + "\r\n";
    FUZZ_CHECK(now.mid(firstEnd + 2) == oldEnded);
    const bool needsQuotes = path.contains(u',') || path.contains(u'"') || isBlank(path.front());
    if (!needsQuotes)
        FUZZ_CHECK(newLine == platform::toAnsi(path + u',' + platform::dateTimeText(when)));

    // Read back: the new entry first, whole, then the old rows as they were.
    const documents::RecentFiles::HistoryRead after = documents::RecentFiles::readHistory(history);
    FUZZ_CHECK(!after.rows.isEmpty());
    if (after.rows[0].path != path)
        printRows("read back", after.rows);
    FUZZ_CHECK(after.rows[0].path == path);
    FUZZ_CHECK(after.rows[0].date == platform::dateTimeText(when));
    if (!missing) {
        // The new line adds exactly two fields, so even a history that ends with a lone field
        // pairs as before behind it.
        const bool oldRowsKept = sameRows(after.rows.mid(1), before.rows);
        if (!oldRowsKept) {
            printRows("before", before.rows);
            printRows("after", after.rows);
        }
        FUZZ_CHECK(oldRowsKept);
        FUZZ_CHECK(after.ok == before.ok);
    } else {
        FUZZ_CHECK(after.ok && after.rows.size() == 1);
    }
    return 0;
}
