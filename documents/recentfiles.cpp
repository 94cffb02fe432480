#include "recentfiles.h"

#include "platform/appdir.h"
#include "platform/codec.h"
#include "platform/readfile.h"
#include "platform/lines.h"
#include "platform/safewrite.h"
#include "platform/seams.h"

#include <QFileInfo>

namespace documents::RecentFiles {
namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isLineEnd(QChar c) { return c == u'\r' || c == u'\n'; }

// Splits the history text into fields; see the header for the rules.
QStringList splitFields(QStringView text)
{
    QStringList fields;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool afterComma = false;
    while (true) {
        if (afterComma) {
            while (i < n && isBlank(text[i]))
                ++i;
        } else {
            // Blank lines between entries hold no field.
            while (i < n && (isBlank(text[i]) || isLineEnd(text[i])))
                ++i;
            if (i >= n)
                break;
        }

        QString field;
        if (i < n && text[i] == u'"') {
            ++i;
            while (i < n && !isLineEnd(text[i])) {
                if (text[i] == u'"') {
                    if (i + 1 < n && text[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            while (i < n && text[i] != u',' && !isLineEnd(text[i]))
                ++i;
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u',' && !isLineEnd(text[i]))
                ++i;
            field = text.mid(start, i - start).toString();
        }
        fields << field;

        if (i < n && text[i] == u',') {
            ++i;
            afterComma = true;
        } else {
            afterComma = false;
            if (i < n && text[i] == u'\r')
                ++i;
            if (i < n && text[i] == u'\n')
                ++i;
            if (i >= n)
                break;
        }
    }
    return fields;
}

// Old content as lines, each ended by CR LF, whatever line end it had.
QByteArray reEndLines(const QByteArray &old)
{
    return platform::normalizeLineEnds(old, "\r\n", platform::LastLine::Ended);
}

QString pathField(const QString &path)
{
    const bool quote = path.contains(u',') || path.contains(u'"') || isBlank(path.front());
    if (!quote)
        return path;
    QString inner = path;
    inner.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

RecordResult fail(RecordResult result, QString *error, const QString &why)
{
    if (error)
        *error = why;
    return result;
}

// A line this long cannot be a path and a date; reading it would only freeze the dialog.
constexpr qsizetype kLongestHistoryLine = 64 * 1024;

QByteArray withoutOverlongLines(const QByteArray &bytes)
{
    bool overlong = false;
    platform::forEachLine(QByteArrayView(bytes), [&](QByteArrayView line, bool) {
        overlong = overlong || line.size() > kLongestHistoryLine;
    });
    if (!overlong)
        return bytes;
    QByteArray kept;
    kept.reserve(bytes.size());
    platform::forEachLine(QByteArrayView(bytes), [&](QByteArrayView line, bool) {
        if (line.size() <= kLongestHistoryLine)
            kept.append(line).append("\r\n", 2);
    });
    return kept;
}

} // namespace

HistoryRead readHistory(const QString &path)
{
    HistoryRead read;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        read.error = QStringLiteral("履歴ファイルがありません。");
        return read;
    }
    if (info.isDir()) {
        read.error = QStringLiteral("同じ名前のフォルダがあります。");
        return read;
    }
    QByteArray bytes;
    if (!platform::readRegularFile(path, &bytes, &read.error))
        return read;

    const QStringList fields = splitFields(platform::fromAnsi(withoutOverlongLines(bytes)));
    read.rows.reserve(fields.size() / 2 + 1);
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
        read.rows.append({fields[i], fields[i + 1]});
    read.ok = fields.size() % 2 == 0;
    if (!read.ok) {
        read.rows.append({fields.back(), QString()});
        read.error = QStringLiteral("最後の項目に日付がありません。");
    }
    return read;
}

RecordResult recordRecentFile(const QString &historyPath, const QString &openedPath, const QDateTime &when,
                              QString *error)
{
    if (openedPath.isEmpty() || openedPath.contains(u'\r') || openedPath.contains(u'\n'))
        return RecordResult::Skipped;
    const QString date = platform::dateTimeText(when);
    QByteArray bytes = platform::toAnsi(QString(pathField(openedPath) + u',' + date));
    // An entry that would read back as another path ("??/doc.htm") could only fail to open later.
    if (splitFields(platform::fromAnsi(bytes)) != QStringList{openedPath, date})
        return RecordResult::Skipped;

    // The old bytes are read as they are, so that lines in any state come back unchanged.
    QByteArray old;
    const QFileInfo info(historyPath);
    const bool existed = info.exists();
    if (existed) {
        if (info.isDir())
            return fail(RecordResult::Failed, error, QStringLiteral("同じ名前のフォルダがあります。"));
        QString why;
        if (!platform::readRegularFile(historyPath, &old, &why))
            return fail(RecordResult::Failed, error, why);
    }

    bytes.append("\r\n", 2);
    bytes += reEndLines(old);

    QString why;
    if (!platform::writeFileSafely(historyPath, bytes, platform::LinkPolicy::WriteThrough, &why))
        return fail(existed ? RecordResult::RewriteFailed : RecordResult::Failed, error, why);
    return existed ? RecordResult::Written : RecordResult::Created;
}

bool RecordRecentFile(QWidget *owner, const QString &historyPath, const QString &openedPath)
{
    const RecordResult result = recordRecentFile(historyPath, openedPath, platform::now());
    if (result == RecordResult::RewriteFailed || result == RecordResult::Failed) {
        platform::messageBox(owner, QStringLiteral("履歴ファイルが見つかりません"), platform::MsgIcon::Warning);
        return false;
    }
    return true;
}

QString historyFilePath()
{
    return platform::appFile(QStringLiteral("History.dat"));
}

} // namespace documents::RecentFiles
