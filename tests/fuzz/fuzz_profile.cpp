// libFuzzer target for the INI reader and writer in platform/profile.cpp.
// Input: byte 0 picks the code page and options, bytes 1-4 pick names and values, the rest is the file.

#include "fuzzcheck.h"
#include "platform/codec.h"
#include "platform/profile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

QByteArray trimmed(const QByteArray &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

QByteArray folded(const QByteArray &s)
{
    QByteArray out = trimmed(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Coarser than the reader's comparison (which never folds trail bytes), so "different" here is
// different there too.
bool surelyDifferent(const QByteArray &a, const QByteArray &b)
{
    return folded(a) != folded(b);
}

QByteArray flipCase(QByteArray s)
{
    for (char &c : s) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

// Lines with their terminators, as the diff below compares them.
QList<QByteArray> splitLines(const QByteArray &file)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < file.size()) {
        const qsizetype nl = file.indexOf('\n', start);
        const qsizetype end = nl < 0 ? file.size() : nl + 1;
        lines.append(file.mid(start, end - start));
        start = end;
    }
    return lines;
}

QByteArray terminator(const QByteArray &line)
{
    qsizetype begin = line.size();
    if (begin > 0 && line[begin - 1] == '\n')
        --begin;
    while (begin > 0 && line[begin - 1] == '\r')
        --begin;
    return line.mid(begin);
}

QByteArray content(const QByteArray &line)
{
    return line.left(line.size() - terminator(line).size());
}

struct Candidates {
    QList<QByteArray> sections;
    QList<QByteArray> keys;
    QList<QByteArray> values;
};

// Names and values taken from the file itself, so lookups hit as well as miss.
Candidates candidatesFrom(const QByteArray &file)
{
    Candidates c;
    c.sections = {QByteArray(), "s", "S"};
    c.keys = {QByteArray(), "k", "K"};
    c.values = {QByteArray(), "v", "\x82\xa0\x83\x5d", "a=b"};
    for (const QByteArray &line : splitLines(file)) {
        if (c.sections.size() >= 64 && c.keys.size() >= 64)
            break;
        const QByteArray text = content(line);
        const qsizetype open = text.indexOf('[');
        if (open >= 0) {
            const qsizetype close = text.indexOf(']', open + 1);
            c.sections.append(text.mid(open + 1, close < 0 ? -1 : close - open - 1));
        }
        const qsizetype eq = text.indexOf('=');
        if (eq >= 0) {
            c.keys.append(text.left(eq));
            c.values.append(text.mid(eq + 1));
        } else {
            c.keys.append(text);
            c.values.append(text);
        }
    }
    return c;
}

const QByteArray &pick(const QList<QByteArray> &list, uint8_t choice)
{
    return list[choice % list.size()];
}

// A value that the reader gives back byte for byte: one line, no outer blanks, no outer quotes.
QByteArray exactValue(QByteArray value)
{
    value.replace('\r', "").replace('\n', "");
    value = trimmed(value);
    if (!value.isEmpty() && (value.front() == '"' || value.front() == '\''))
        value.prepend('v');
    return value;
}

// What the reader makes of a value written as given: its first line, trimmed, one pair of quotes off.
QByteArray asRead(const QByteArray &value)
{
    qsizetype end = 0;
    while (end < value.size() && value[end] != '\r' && value[end] != '\n')
        ++end;
    QByteArray out = trimmed(value.left(end));
    if (out.size() >= 2 && (out.front() == '"' || out.front() == '\'') && out.back() == out.front())
        out = out.mid(1, out.size() - 2);
    return out;
}

using fuzz::useCodec;

void checkBufferCut(const QByteArray &bytes, int bufferSize)
{
    const QString text = platform::fromAnsi(bytes);
    const QString cut = platform::fitProfileBuffer(text, bufferSize);
    FUZZ_CHECK(text.startsWith(cut));
    if (bufferSize <= 0) {
        FUZZ_CHECK(cut.isEmpty());
        return;
    }
    FUZZ_CHECK(platform::toAnsi(cut).size() <= bufferSize - 1);
    if (cut.size() < text.size()) {
        FUZZ_CHECK(cut.isEmpty() || !(cut.back().isHighSurrogate() && text[cut.size()].isLowSurrogate()));
        // The next whole character would not have fitted.
        qsizetype next = cut.size() + 1;
        if (text[cut.size()].isHighSurrogate() && next < text.size() && text[next].isLowSurrogate())
            ++next;
        FUZZ_CHECK(platform::toAnsi(QStringView(text).first(next)).size() > bufferSize - 1);
    }
}

void checkWrite(const QByteArray &file, const QByteArray &section, const QByteArray &key, const QByteArray &value,
                const QByteArray &otherSection, const QByteArray &otherKey)
{
    const std::optional<QByteArray> written = platform::profileWithValue(file, section, key, value);
    const QByteArray s = trimmed(section);
    const QByteArray k = trimmed(key);
    if (!written) {
        // Refused only for names that could not read back as themselves.
        const bool oddSection = s.contains('\r') || s.contains('\n') || s.contains(']');
        const bool oddKey = k.contains('\r') || k.contains('\n') || k.contains('=') || k.startsWith('[');
        bool highBytes = false;
        for (char c : s + k)
            highBytes |= uchar(c) >= 0x80;
        FUZZ_CHECK(oddSection || oddKey || highBytes);
        return;
    }

    bool found = false;
    FUZZ_CHECK(platform::profileValueFromBytes(*written, section, key, &found) == value);
    FUZZ_CHECK(found);
    FUZZ_CHECK(platform::profileWithValue(*written, section, key, value) == written);

    // Other keys read as before.
    if (surelyDifferent(otherSection, section) || surelyDifferent(otherKey, key)) {
        bool foundBefore = false;
        bool foundAfter = false;
        const QByteArray before = platform::profileValueFromBytes(file, otherSection, otherKey, &foundBefore);
        const QByteArray after = platform::profileValueFromBytes(*written, otherSection, otherKey, &foundAfter);
        FUZZ_CHECK(foundBefore == foundAfter);
        FUZZ_CHECK(before == after);
    }

    if (*written == file)
        return;

    // Every line but the one replaced or inserted stays byte for byte.
    const QList<QByteArray> oldLines = splitLines(file);
    const QList<QByteArray> newLines = splitLines(*written);
    qsizetype head = 0;
    while (head < oldLines.size() && head < newLines.size() && oldLines[head] == newLines[head])
        ++head;
    qsizetype tail = 0;
    while (tail < oldLines.size() - head && tail < newLines.size() - head
           && oldLines[oldLines.size() - 1 - tail] == newLines[newLines.size() - 1 - tail])
        ++tail;
    const QList<QByteArray> removed = oldLines.mid(head, oldLines.size() - head - tail);
    QList<QByteArray> added = newLines.mid(head, newLines.size() - head - tail);
    const QByteArray keyLine = k + "=" + value;

    if (removed.size() == 1 && added.size() == 1 && content(added[0]) == keyLine
        && terminator(added[0]) == terminator(removed[0]))
        return; // replaced in place

    if (removed.size() == 1) {
        // The last line had no line end and got one.
        FUZZ_CHECK(head + 1 == oldLines.size());
        FUZZ_CHECK(!removed[0].endsWith('\n'));
        FUZZ_CHECK(!added.isEmpty());
        FUZZ_CHECK(added[0] == removed[0] + (removed[0].endsWith('\r') ? "\n" : "\r\n"));
        added.removeFirst();
    } else {
        FUZZ_CHECK(removed.isEmpty());
    }
    if (added.size() == 2) {
        FUZZ_CHECK(tail == 0);
        FUZZ_CHECK(added[0] == "[" + s + "]\r\n");
        added.removeFirst();
    }
    FUZZ_CHECK(added.size() == 1);
    FUZZ_CHECK(added[0] == keyLine + "\r\n");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t flags = data[0];
    const uint8_t *choice = data + 1;
    const QByteArray file(reinterpret_cast<const char *>(data + 5), qsizetype(size - 5));
    useCodec(flags & 1);

    const Candidates c = candidatesFrom(file);
    QByteArray section = pick(c.sections, choice[0]);
    QByteArray key = pick(c.keys, choice[1]);
    if (flags & 2)
        section = flipCase(section);
    if (flags & 4)
        key = flipCase(key);
    if (flags & 8)
        section = " " + section + "\t";

    // Reading: a found value is one line of the file with its outer blanks and quotes gone.
    bool found = false;
    const QByteArray read = platform::profileValueFromBytes(file, section, key, &found);
    FUZZ_CHECK(found || read.isEmpty());
    if (found) {
        FUZZ_CHECK(!read.contains('\n'));
        FUZZ_CHECK(file.contains(read));
    }
    checkBufferCut(found ? read : file.left(256), int(choice[3]) - 16);

    // Writing into the file in memory.
    const QByteArray value = exactValue(pick(c.values, choice[2]));
    checkWrite(file, section, key, value, pick(c.sections, choice[3]), pick(c.keys, uint8_t(choice[2] ^ choice[3])));
    if (flags & 16) {
        // Values as callers pass them: line breaks and blanks included.
        QByteArray given = pick(c.values, choice[3]);
        if (flags & 32)
            given += "\r\n[injected]\r\n" + key + "=x";
        const std::optional<QByteArray> raw = platform::profileWithValue(file, section, key, given);
        if (raw) {
            FUZZ_CHECK(platform::profileValueFromBytes(*raw, section, key, &found) == asRead(given));
            FUZZ_CHECK(found);
        }
    }
    return 0;
}
