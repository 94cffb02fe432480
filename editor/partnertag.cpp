#include "editor/partnertag.h"

#include <vector>

namespace editor {

namespace {

bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == u'\f';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode() | 0x20;
    return u >= u'a' && u <= u'z';
}

// Where a tag name stops; '<' too, so that a tag still being typed does not swallow the next.
bool endsName(QChar c)
{
    return isSpace(c) || c == u'/' || c == u'>' || c == u'<';
}

// Names are nearly always ASCII: compare those without Unicode case folding, which costs more
// than the rest of the reading.
bool sameName(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QChar x = a[i], y = b[i];
        if (x == y || (isAsciiLetter(x) && (x.unicode() | 0x20) == (y.unicode() | 0x20)))
            continue;
        if (x.unicode() < 0x80 && y.unicode() < 0x80)
            return false;
        return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
    }
    return true;
}

bool isVoid(QStringView name)
{
    static constexpr QStringView voids[] = {
        u"area", u"base", u"br", u"col", u"embed", u"hr", u"img", u"input", u"link", u"meta",
        u"param", u"source", u"track", u"wbr", u"basefont", u"frame", u"isindex", u"keygen"};
    for (QStringView v : voids)
        if (sameName(name, v))
            return true;
    return false;
}

struct Tag {
    TextSpan whole;
    TextSpan name;
    bool closing = false;
    bool selfClosed = false;
};

// Reads the tags of [from, to) in order, stepping over comments, declarations and the contents
// of script and style. A tag not closed before `to` ends the reading.
class TagReader
{
public:
    TagReader(QStringView text, qsizetype from, qsizetype to) : m_text(text.first(to)), m_pos(from) {}

    qsizetype pos() const { return m_pos; }

    std::optional<Tag> next()
    {
        if (!m_rawEnd.isEmpty() && !skipRawText())
            return std::nullopt;
        while (true) {
            const qsizetype lt = m_text.indexOf(u'<', m_pos);
            if (lt < 0)
                return finish();
            m_pos = lt;
            const QStringView rest = m_text.sliced(lt);
            if (rest.size() >= 4 && rest[1] == u'!' && rest[2] == u'-' && rest[3] == u'-') {
                // "<!-->" and "<!--->" close at once, as in a browser.
                const qsizetype close = m_text.indexOf(u"-->", lt + 2);
                if (close < 0)
                    return finish();
                m_pos = close + 3;
            } else if (rest.size() > 1 && (rest[1] == u'!' || rest[1] == u'?'
                                           || (rest[1] == u'/' && !(rest.size() > 2 && isAsciiLetter(rest[2]))))) {
                // Doctype, processing instruction, or a "</" with no name: up to the next '>'.
                const qsizetype close = m_text.indexOf(u'>', lt + 2);
                if (close < 0)
                    return finish();
                m_pos = close + 1;
            } else if (rest.size() > 1 && (isAsciiLetter(rest[1]) || rest[1] == u'/')) {
                return readTag(lt);
            } else {
                m_pos = lt + 1; // a '<' of the text
            }
        }
    }

private:
    std::optional<Tag> finish()
    {
        m_pos = m_text.size();
        return std::nullopt;
    }

    std::optional<Tag> readTag(qsizetype lt)
    {
        Tag tag;
        tag.closing = m_text[lt + 1] == u'/';
        qsizetype i = lt + (tag.closing ? 2 : 1);
        const qsizetype nameStart = i;
        while (i < m_text.size() && !endsName(m_text[i]))
            ++i;
        tag.name = {nameStart, i - nameStart};
        // The attributes, up to the '>' that is not in a quoted value.
        while (true) {
            if (i >= m_text.size())
                return finish();
            const QChar c = m_text[i];
            if (c == u'>')
                break;
            if (c == u'/') {
                tag.selfClosed = true;
                ++i;
                continue;
            }
            tag.selfClosed = false;
            ++i;
            if (c != u'=')
                continue;
            while (i < m_text.size() && isSpace(m_text[i]))
                ++i;
            if (i < m_text.size() && (m_text[i] == u'"' || m_text[i] == u'\'')) {
                const qsizetype close = m_text.indexOf(m_text[i], i + 1);
                if (close < 0)
                    return finish();
                i = close + 1;
            } else {
                while (i < m_text.size() && !isSpace(m_text[i]) && m_text[i] != u'>')
                    ++i;
            }
        }
        if (tag.closing)
            tag.selfClosed = false;
        tag.whole = {lt, i + 1 - lt};
        m_pos = i + 1;
        const QStringView name = m_text.sliced(tag.name.start, tag.name.length);
        if (!tag.closing && !tag.selfClosed && (sameName(name, u"script") || sameName(name, u"style")))
            m_rawEnd = name;
        return tag;
    }

    // Past the contents of a script or style, to its closing tag.
    bool skipRawText()
    {
        const QStringView name = m_rawEnd;
        m_rawEnd = {};
        for (qsizetype at = m_text.indexOf(u"</", m_pos); at >= 0; at = m_text.indexOf(u"</", at + 2)) {
            const qsizetype after = at + 2 + name.size();
            if (after < m_text.size() && sameName(m_text.sliced(at + 2, name.size()), name)
                && endsName(m_text[after])) {
                m_pos = at;
                return true;
            }
        }
        finish();
        return false;
    }

    QStringView m_text;
    qsizetype m_pos;
    QStringView m_rawEnd; // the name whose closing tag ends the raw text being read
};

} // namespace

std::optional<PartnerTag> findPartnerTag(QStringView text, qsizetype caret, qsizetype distance)
{
    if (caret < 0 || caret > text.size() || distance < 0)
        return std::nullopt;
    const qsizetype from = qMax<qsizetype>(0, caret - distance);
    const qsizetype to = qMin(text.size(), caret + qMin(distance, text.size()));

    // Most carets are not in a tag name: tell that from the word around the caret alone.
    qsizetype nameStart = caret;
    while (nameStart > from && !endsName(text[nameStart - 1]))
        --nameStart;
    qsizetype nameEnd = caret;
    while (nameEnd < to && !endsName(text[nameEnd]))
        ++nameEnd;
    if (nameStart == nameEnd || !isAsciiLetter(text[nameStart]) || nameStart < from + 1)
        return std::nullopt;
    if (text[nameStart - 1] != u'<' && !(text[nameStart - 1] == u'/' && nameStart >= from + 2
                                         && text[nameStart - 2] == u'<'))
        return std::nullopt;
    const QStringView name = text.sliced(nameStart, nameEnd - nameStart);
    if (isVoid(name))
        return std::nullopt;

    // Read from the far end of the window up to the caret's tag, to know that it is a tag and
    // not in a comment, a script or a quoted value; keep the tags of its name on the way.
    TagReader reader(text, from, to);
    std::vector<Tag> before;
    std::optional<Tag> own;
    while (auto tag = reader.next()) {
        if (tag->name.start == nameStart) {
            own = tag;
            break;
        }
        if (tag->whole.start > nameStart)
            break;
        if (!tag->selfClosed && sameName(text.sliced(tag->name.start, tag->name.length), name))
            before.push_back(*tag);
    }
    if (!own || own->selfClosed)
        return std::nullopt;

    std::optional<Tag> partner;
    int depth = 0;
    if (own->closing) {
        for (auto it = before.rbegin(); it != before.rend(); ++it) {
            if (it->closing)
                ++depth;
            else if (depth-- == 0) {
                partner = *it;
                break;
            }
        }
    } else {
        while (auto tag = reader.next()) {
            if (tag->selfClosed || !sameName(text.sliced(tag->name.start, tag->name.length), name))
                continue;
            if (!tag->closing)
                ++depth;
            else if (depth-- == 0) {
                partner = tag;
                break;
            }
        }
    }
    if (!partner)
        return std::nullopt;
    return PartnerTag{own->name, own->whole, partner->name, partner->whole};
}

bool caretInTagName(QStringView text, qsizetype caret)
{
    if (caret < 0 || caret > text.size())
        return false;
    qsizetype nameStart = caret;
    while (nameStart > 0 && !endsName(text[nameStart - 1]))
        --nameStart;
    qsizetype nameEnd = caret;
    while (nameEnd < text.size() && !endsName(text[nameEnd]))
        ++nameEnd;
    if (nameStart == nameEnd || nameStart < 1 || !isAsciiLetter(text[nameStart]))
        return false;
    return text[nameStart - 1] == u'<' || (text[nameStart - 1] == u'/' && nameStart >= 2 && text[nameStart - 2] == u'<');
}

QString closingTagFor(QStringView before, QStringView after)
{
    if (before.isEmpty() || before.back() != u'>')
        return QString();
    // The last tag read must end at the caret: a '>' in a comment, a quoted value or the text of
    // a script stops the reading before it.
    TagReader reader(before, 0, before.size());
    std::optional<Tag> last;
    while (auto tag = reader.next())
        last = tag;
    if (!last || last->whole.end() != before.size() || last->closing || last->selfClosed || last->name.length == 0)
        return QString();
    const QStringView name = before.sliced(last->name.start, last->name.length);
    if (isVoid(name))
        return QString();
    if (after.size() >= name.size() + 2 && after.startsWith(u"</") && sameName(after.sliced(2, name.size()), name)
        && (after.size() == name.size() + 2 || endsName(after[name.size() + 2])))
        return QString();
    return QStringLiteral("</") + name.toString() + QLatin1Char('>');
}

} // namespace editor
