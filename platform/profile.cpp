#include "profile.h"
#include "readfile.h"

#include "codec.h"
#include "links.h"
#include "safewrite.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstring>

namespace platform {
namespace {

// Which bytes start a double-byte character in the current code page. Trail bytes can be
// ASCII letters or ']' (CP932 "ゾ" is 83 5D), so case folding and the search for the end of
// a section name must step over whole characters.
using LeadBytes = std::array<bool, 256>;

const LeadBytes &leadBytes()
{
    thread_local QString tableCodec;
    thread_local LeadBytes table{};
    const QString codec = ansiCodecName();
    if (codec != tableCodec) {
        table.fill(false);
        for (int b = 0x80; b < 0x100; ++b) {
            // A lead byte swallows the 'A' after it into one character.
            QByteArray probe;
            probe.append(char(b));
            probe.append('A');
            table[b] = !fromAnsi(probe).endsWith(u'A');
        }
        tableCodec = codec;
    }
    return table;
}

// Bytes in one character starting at i. Trail bytes of the double-byte code pages are never
// below 0x40, so line ends, blanks, '=' and quotes always stand for themselves.
qsizetype charLength(const LeadBytes &leads, QByteArrayView s, qsizetype i)
{
    if (leads[uchar(s[i])] && i + 1 < s.size() && uchar(s[i + 1]) >= 0x40)
        return 2;
    return 1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArrayView trimmed(QByteArrayView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

QByteArrayView unquoted(QByteArrayView value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

char foldAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool namesEqual(QByteArrayView a, QByteArrayView b, const LeadBytes &leads)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size();) {
        if (charLength(leads, a, i) == 2) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
            i += 2;
            continue;
        }
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
        ++i;
    }
    return true;
}

// "[name]" after optional blanks; anything after the ']' is ignored.
bool sectionHeader(QByteArrayView line, const LeadBytes &leads, QByteArrayView *name)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i >= line.size() || line[i] != '[')
        return false;
    const qsizetype open = i;
    for (i = open + 1; i < line.size(); i += charLength(leads, line, i)) {
        if (line[i] == ']') {
            *name = trimmed(line.sliced(open + 1, i - open - 1));
            return true;
        }
    }
    return false;
}

bool keyLine(QByteArrayView line, QByteArrayView *key, QByteArrayView *value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    *key = trimmed(line.first(eq));
    *value = trimmed(line.sliced(eq + 1));
    return true;
}

struct Line {
    qsizetype begin = 0;
    qsizetype contentEnd = 0; // before the trailing CRs and the LF
    qsizetype next = 0;       // where the following line starts
    bool hasNewline = false;
    QByteArrayView text;      // begin..contentEnd
};

class LineReader
{
public:
    explicit LineReader(QByteArrayView data) : m_data(data) {}

    bool next(Line &line)
    {
        if (m_pos >= m_data.size())
            return false;
        const char *start = m_data.data() + m_pos;
        const void *nl = std::memchr(start, '\n', size_t(m_data.size() - m_pos));
        const qsizetype end = nl ? m_pos + (static_cast<const char *>(nl) - start) : m_data.size();
        qsizetype contentEnd = end;
        while (contentEnd > m_pos && m_data[contentEnd - 1] == '\r')
            --contentEnd;
        line.begin = m_pos;
        line.contentEnd = contentEnd;
        line.hasNewline = nl != nullptr;
        line.next = nl ? end + 1 : end;
        line.text = m_data.sliced(m_pos, contentEnd - m_pos);
        m_pos = line.next;
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

struct Location {
    bool sectionFound = false;
    Line header;
    bool keyFound = false;
    Line key;
    QByteArrayView value; // trimmed, quotes still on
    bool hasKeyLines = false;
    Line lastKeyLine;
};

// Only the first section of the name counts, and in it the first line of the key.
Location locate(QByteArrayView file, QByteArrayView section, QByteArrayView key, const LeadBytes &leads)
{
    Location found;
    LineReader reader(file);
    Line line;
    bool inSection = false;
    while (reader.next(line)) {
        QByteArrayView name;
        if (sectionHeader(line.text, leads, &name)) {
            if (inSection)
                break;
            if (namesEqual(name, section, leads)) {
                inSection = true;
                found.sectionFound = true;
                found.header = line;
            }
            continue;
        }
        if (!inSection)
            continue;
        QByteArrayView lineKey;
        QByteArrayView value;
        if (!keyLine(line.text, &lineKey, &value))
            continue;
        if (namesEqual(lineKey, key, leads)) {
            found.keyFound = true;
            found.key = line;
            found.value = value;
            return found;
        }
        found.hasKeyLines = true;
        found.lastKeyLine = line;
    }
    return found;
}

// The line break to add after a last line that has none; a stray CR only needs its LF.
QByteArrayView lineBreakAfter(QByteArrayView file)
{
    return file.endsWith('\r') ? QByteArrayView("\n") : QByteArrayView("\r\n");
}

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.left(end);
}

} // namespace

QByteArray profileValueFromBytes(const QByteArray &file, const QByteArray &section, const QByteArray &key,
                                 bool *found)
{
    const Location at = locate(file, trimmed(section), trimmed(key), leadBytes());
    if (found)
        *found = at.keyFound;
    return at.keyFound ? unquoted(at.value).toByteArray() : QByteArray();
}

std::optional<QByteArray> profileWithValue(const QByteArray &file, const QByteArray &section,
                                           const QByteArray &key, const QByteArray &value)
{
    const LeadBytes &leads = leadBytes();
    const QByteArrayView sectionName = trimmed(section);
    const QByteArrayView keyName = trimmed(key);

    // One line per key: anything after a line break would become lines of its own.
    QByteArrayView valueText = value;
    const auto lineBreak = std::find_if(valueText.begin(), valueText.end(), [](char c) { return c == '\r' || c == '\n'; });
    valueText = valueText.first(lineBreak - valueText.begin());

    // Names that would not read back as themselves cannot be stored.
    if (sectionName.contains('\r') || sectionName.contains('\n') || keyName.contains('\r') || keyName.contains('\n'))
        return std::nullopt;
    QByteArray headerText = "[" + sectionName.toByteArray() + "]";
    QByteArrayView readName;
    if (!sectionHeader(headerText, leads, &readName) || readName != sectionName)
        return std::nullopt;
    QByteArray keyText = keyName.toByteArray() + "=" + valueText.toByteArray();
    QByteArrayView readKey;
    QByteArrayView readValue;
    if (sectionHeader(keyText, leads, &readName) || !keyLine(keyText, &readKey, &readValue) || readKey != keyName)
        return std::nullopt;

    const Location at = locate(file, sectionName, keyName, leads);
    const QByteArrayView bytes = file;
    QByteArray result;
    if (at.keyFound) {
        // Replace the text of the line; its own line end stays.
        result.reserve(file.size() + keyText.size());
        result.append(bytes.first(at.key.begin));
        result.append(keyText);
        result.append(bytes.sliced(at.key.contentEnd));
        return result;
    }
    keyText.append("\r\n");
    if (at.sectionFound) {
        // After the section's last key, so the blank lines before the next section stay where they are.
        const Line &after = at.hasKeyLines ? at.lastKeyLine : at.header;
        result.reserve(file.size() + keyText.size() + 2);
        if (after.hasNewline) {
            result.append(bytes.first(after.next));
            result.append(keyText);
            result.append(bytes.sliced(after.next));
        } else {
            result.append(bytes);
            result.append(lineBreakAfter(bytes));
            result.append(keyText);
        }
        return result;
    }
    result.reserve(file.size() + headerText.size() + keyText.size() + 4);
    result.append(bytes);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        result.append(lineBreakAfter(bytes));
    result.append(headerText);
    result.append("\r\n");
    result.append(keyText);
    return result;
}

QString fitProfileBuffer(const QString &text, int bufferSize)
{
    if (bufferSize <= 0)
        return QString();
    const qsizetype limit = qsizetype(bufferSize) - 1;
    const auto fits = [&](qsizetype length) { return toAnsi(QStringView(text).first(length)).size() <= limit; };
    if (fits(text.size()))
        return text;

    qsizetype good = 0;           // a length known to fit
    qsizetype bad = text.size();  // a length known not to fit
    // A character takes at least one byte and at most two UTF-16 units, which bounds the search cheaply.
    const qsizetype bound = 2 * limit + 2;
    if (bound < bad) {
        if (fits(bound))
            good = bound;
        else
            bad = bound;
    }
    while (bad - good > 1) {
        const qsizetype middle = good + (bad - good) / 2;
        if (fits(middle))
            good = middle;
        else
            bad = middle;
    }
    if (good > 0 && good < text.size() && text[good - 1].isHighSurrogate() && text[good].isLowSurrogate())
        --good;
    return text.left(good);
}

QString getPrivateProfileString(const QString &section, const QString &key, const QString &defaultValue,
                                int bufferSize, const QString &path)
{
    if (bufferSize <= 0)
        return QString();
    bool found = false;
    QByteArray value;
    // Only regular files: reading a FIFO or a device could block for ever.
    QByteArray file;
    if (readRegularFile(path, &file))
        value = profileValueFromBytes(file, toAnsi(section), toAnsi(key), &found);
    // Windows drops trailing blanks from the default.
    return fitProfileBuffer(found ? fromAnsi(value) : withoutTrailingBlanks(defaultValue), bufferSize);
}

bool writePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &path)
{
    const QString target = resolveLinks(path);
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    const bool exists = info.exists();
    QByteArray old;
    if (exists) {
        if (!readRegularFile(target, &old))
            return false;
    }
    const std::optional<QByteArray> updated = profileWithValue(old, toAnsi(section), toAnsi(key), toAnsi(value));
    if (!updated)
        return false;
    if (exists && *updated == old)
        return true;
    // The new text replaces the old one only once complete, as every file the program writes.
    return writeFileSafely(target, *updated, LinkPolicy::WriteThrough);
}

} // namespace platform
