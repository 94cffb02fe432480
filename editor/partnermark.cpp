#include "editor/partnermark.h"

#include "platform/textbox.h"

#include <QTimer>

namespace editor {

namespace {

// Far enough for any real tag name on both sides of the caret.
constexpr int kNear = 256;
// Pause in typing before the mark is worked out again: keystrokes pay nothing for it.
constexpr int kTypingPauseMs = 150;

// Where a reading that ends at the caret can start and be read right: at the last start or end
// of a comment, script or style before the caret, else as far back as the bound allows. Most
// pages have one near, and the text between need not be read out of the editor.
int cleanStart(const platform::TextBox &box, int caret, int bound)
{
    for (int reach : {4096, 65536, bound}) {
        reach = std::min(reach, bound);
        const platform::TextBox::Window window = box.textAround(caret, reach, 0);
        const QStringView before = QStringView(window.text).first(caret - window.start);
        qsizetype last = -1;
        for (const QStringView marker : {u"<!--", u"-->", u"<script", u"</script", u"<style", u"</style"})
            last = std::max(last, before.lastIndexOf(marker, -1, Qt::CaseInsensitive));
        if (last >= 0)
            return window.start + int(last);
        if (reach == bound || window.start == 0)
            return window.start;
    }
    return std::max(0, caret - bound);
}

std::optional<PartnerTag> shifted(std::optional<PartnerTag> found, int by)
{
    if (found)
        for (TextSpan *span : {&found->name, &found->tag, &found->partnerName, &found->partnerTag})
            span->start += by;
    return found;
}

} // namespace

std::optional<PartnerTag> partnerTagAtCaret(const platform::TextBox &box, qsizetype distance)
{
    const int caret = box.selStart();
    const platform::TextBox::Window near = box.textAround(caret, kNear, kNear);
    if (!caretInTagName(near.text, caret - near.start))
        return std::nullopt;
    // Reading the text out of the editor costs more than the search, and most partners are
    // near: the stretch read starts where it can be read right and grows ahead until the
    // partner is in it. A closing tag whose partner lies before that start is looked for
    // across the whole bound.
    const int length = box.textLength();
    const int bound = int(std::min<qsizetype>(distance, length));
    qsizetype nameStart = caret - near.start;
    while (nameStart > 0 && near.text[nameStart - 1] != u'<' && near.text[nameStart - 1] != u'/')
        --nameStart;
    const bool closing = nameStart > 0 && near.text[nameStart - 1] == u'/';
    const int from = cleanStart(box, caret, bound);
    for (int ahead : {4096, 65536, bound}) {
        // A closing tag's partner lies behind: what is ahead matters only to an opening one.
        ahead = closing ? kNear : std::min(ahead, bound);
        const platform::TextBox::Window window = box.textAround(caret, caret - from, ahead);
        if (std::optional<PartnerTag> found = findPartnerTag(window.text, caret - window.start, bound))
            return shifted(found, window.start);
        if (closing || ahead == bound || window.start + window.text.size() >= length)
            break;
    }
    if (!closing || from <= std::max(0, caret - bound))
        return std::nullopt;
    const platform::TextBox::Window window = box.textAround(caret, bound, kNear);
    return shifted(findPartnerTag(window.text, caret - window.start, bound), window.start);
}

bool jumpToPartnerTag(platform::TextBox *box)
{
    if (!box)
        return false;
    const std::optional<PartnerTag> partner = partnerTagAtCaret(*box);
    if (!partner)
        return false;
    const qsizetype into = std::clamp<qsizetype>(box->selStart() - partner->name.start, 0, partner->partnerName.length);
    box->setSelStart(int(partner->partnerName.start + into));
    return true;
}

QString closingTagAtCaret(const platform::TextBox &box)
{
    if (box.selLength() != 0)
        return QString();
    const int caret = box.selStart();
    // From where the text before the caret can be read right, as for the mark.
    const int from = cleanStart(box, caret, int(std::min<qsizetype>(kPartnerSearchDistance, box.textLength())));
    const platform::TextBox::Window window = box.textAround(caret, caret - from, kNear);
    const qsizetype at = caret - window.start;
    return closingTagFor(QStringView(window.text).first(at), QStringView(window.text).sliced(at));
}

PartnerMark::PartnerMark(platform::TextBox *box, std::function<bool()> shown)
    : QObject(box), m_box(box), m_shown(std::move(shown)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(0);
    connect(m_timer, &QTimer::timeout, this, &PartnerMark::update);
    connect(box, &platform::TextBox::caretMoved, this, &PartnerMark::schedule);
    connect(box, &platform::TextBox::changed, this, &PartnerMark::schedule);
}

void PartnerMark::schedule()
{
    const int revision = m_box->editRevision();
    if (revision != m_revision) {
        // The text changed: looked at again when typing pauses. Meanwhile the marks move with
        // the text; taking them away at once would cost each keystroke a new layout of a long
        // line's row.
        m_revision = revision;
        m_timer->start(kTypingPauseMs);
    } else if (!m_timer->isActive()) {
        m_timer->start(0);
    }
}

void PartnerMark::update()
{
    m_timer->stop();
    m_revision = m_box->editRevision();
    QList<platform::TextBox::Span> spans;
    if ((!m_shown || m_shown()) && !m_box->isComposing() && m_box->selLength() == 0) {
        if (const std::optional<PartnerTag> partner = partnerTagAtCaret(*m_box)) {
            spans.append({int(partner->name.start), int(partner->name.length)});
            spans.append({int(partner->partnerName.start), int(partner->partnerName.length)});
        }
    }
    m_box->setMarkedSpans(spans);
}

} // namespace editor
