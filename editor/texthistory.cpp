#include "texthistory.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

namespace editor {

// The text in chunks of a few thousand characters with a Fenwick tree of their sizes: reading or
// replacing a short range costs one chunk plus a logarithmic search, whatever the whole size.
class clsTextHistoryMng::Shadow
{
public:
    qsizetype size() const { return m_size; }

    void assign(QStringView text)
    {
        std::vector<QString> pieces;
        appendPieces(pieces, text);
        m_chunks = std::move(pieces);
        m_base = QString();
        rebuild();
    }

    // Takes text over without copying it: the chunks read its characters until an edit copies
    // the one it changes.
    void adopt(const QString &text)
    {
        m_chunks.clear();
        m_base = text;
        const qsizetype count = text.size() <= kMax ? 1 : (text.size() + kTarget - 1) / kTarget;
        qsizetype start = 0;
        for (qsizetype i = 1; i <= count && !text.isEmpty(); ++i) {
            qsizetype end = text.size() * i / count;
            if (end < text.size() && end > start + 1 && text[end].isLowSurrogate())
                --end;
            if (end > start)
                m_chunks.push_back(QString::fromRawData(m_base.constData() + start, end - start));
            start = end;
        }
        rebuild();
    }

    QString mid(qsizetype pos, qsizetype len) const
    {
        pos = std::clamp<qsizetype>(pos, 0, m_size);
        len = std::clamp<qsizetype>(len, 0, m_size - pos);
        QString out;
        if (len == 0)
            return out;
        out.reserve(len);
        auto [index, offset] = locate(pos);
        qsizetype inChunk = pos - offset;
        while (len > 0) {
            const QString &chunk = m_chunks[index++];
            const qsizetype take = std::min(len, chunk.size() - inChunk);
            out.append(QStringView(chunk).mid(inChunk, take));
            len -= take;
            inChunk = 0;
        }
        return out;
    }

    QString toString() const { return mid(0, m_size); }

    void replace(qsizetype pos, qsizetype len, QStringView with)
    {
        pos = std::clamp<qsizetype>(pos, 0, m_size);
        len = std::clamp<qsizetype>(len, 0, m_size - pos);
        if (len == 0 && with.isEmpty())
            return;
        if (m_chunks.empty()) {
            assign(with);
            return;
        }
        auto [first, firstOffset] = locate(pos);
        const qsizetype inFirst = pos - firstOffset;
        QString &chunk = m_chunks[first];
        const qsizetype grown = chunk.size() - len + with.size();
        // A typed character: edit one chunk in place while it stays within its bounds.
        if (inFirst + len <= chunk.size() && grown > 0 && grown <= kMax
            && (grown >= kMin || m_chunks.size() == 1)) {
            chunk.replace(inFirst, len, with.constData(), with.size());
            add(first, with.size() - len);
            return;
        }
        size_t last = first;
        qsizetype lastOffset = firstOffset;
        if (len > 0)
            std::tie(last, lastOffset) = locate(pos + len - 1);
        QString joined;
        joined.reserve(inFirst + with.size() + m_chunks[last].size());
        joined.append(QStringView(chunk).left(inFirst));
        joined.append(with);
        joined.append(QStringView(m_chunks[last]).mid(pos + len - lastOffset));
        // Too small a piece joins a neighbour, so deleting never leaves a trail of tiny chunks.
        if (joined.size() < kMin) {
            if (last + 1 < m_chunks.size())
                joined.append(m_chunks[++last]);
            else if (first > 0)
                joined.prepend(m_chunks[--first]);
        }
        std::vector<QString> pieces;
        appendPieces(pieces, joined);
        const auto from = m_chunks.begin() + qsizetype(first);
        m_chunks.erase(from, m_chunks.begin() + qsizetype(last) + 1);
        m_chunks.insert(m_chunks.begin() + qsizetype(first), std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
        rebuild();
    }

private:
    static constexpr qsizetype kTarget = 4096;
    static constexpr qsizetype kMax = 2 * kTarget;
    static constexpr qsizetype kMin = kTarget / 4;

    // Pieces of about kTarget characters, never splitting a surrogate pair.
    static void appendPieces(std::vector<QString> &out, QStringView text)
    {
        if (text.isEmpty())
            return;
        const qsizetype count = text.size() <= kMax ? 1 : (text.size() + kTarget - 1) / kTarget;
        qsizetype start = 0;
        for (qsizetype i = 1; i <= count; ++i) {
            qsizetype end = text.size() * i / count;
            if (end < text.size() && end > start + 1 && text[end].isLowSurrogate())
                --end;
            if (end > start)
                out.emplace_back(text.mid(start, end - start).toString());
            start = end;
        }
    }

    void rebuild()
    {
        m_tree.assign(m_chunks.size() + 1, 0);
        m_size = 0;
        for (size_t i = 1; i <= m_chunks.size(); ++i) {
            m_tree[i] += m_chunks[i - 1].size();
            m_size += m_chunks[i - 1].size();
            const size_t parent = i + (i & (~i + 1));
            if (parent <= m_chunks.size())
                m_tree[parent] += m_tree[i];
        }
    }

    void add(size_t index, qsizetype delta)
    {
        m_size += delta;
        for (size_t i = index + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }

    // The chunk holding pos and where it starts; the end of the text is in the last chunk.
    std::pair<size_t, qsizetype> locate(qsizetype pos) const
    {
        const size_t n = m_chunks.size();
        size_t step = 1;
        while (step * 2 <= n)
            step *= 2;
        size_t k = 0;
        qsizetype rest = pos;
        for (; step > 0; step /= 2) {
            if (k + step <= n && m_tree[k + step] <= rest) {
                k += step;
                rest -= m_tree[k];
            }
        }
        if (k == n)
            return {n - 1, m_size - m_chunks[n - 1].size()};
        return {k, pos - rest};
    }

    std::vector<QString> m_chunks;
    // What adopted chunks read from, kept while any of them may.
    QString m_base;
    std::vector<qsizetype> m_tree; // 1-based
    qsizetype m_size = 0;
};

namespace {

// Lengths of the common start and end of two texts, never parting a surrogate pair.
std::pair<qsizetype, qsizetype> commonEnds(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype prefix = 0;
    while (prefix < n && a[prefix] == b[prefix])
        ++prefix;
    if (prefix > 0 && a[prefix - 1].isHighSurrogate())
        --prefix;
    qsizetype suffix = 0;
    while (suffix < n - prefix && a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    if (suffix > 0 && a[a.size() - suffix].isLowSurrogate())
        --suffix;
    return {prefix, suffix};
}

} // namespace

clsTextHistoryMng::clsTextHistoryMng(QObject *parent) : QObject(parent), m_text(std::make_unique<Shadow>())
{
    m_states.emplace_back();
}

clsTextHistoryMng::~clsTextHistoryMng() = default;

platform::TextBox *clsTextHistoryMng::TextBox() const
{
    return m_box;
}

void clsTextHistoryMng::setTextBox(platform::TextBox *txtTextBox)
{
    if (txtTextBox == m_box)
        return;
    disconnect(m_watch);
    m_watch = {};
    m_box = txtTextBox;
    if (!txtTextBox)
        return;
    m_watch = connect(txtTextBox, &platform::TextBox::plainChange, this, &clsTextHistoryMng::onContentsChange);
    m_synced = documentMatchesShadow();
    const QString held = txtTextBox->assignedText();
    if (!m_synced && m_index == 0 && m_text->size() == 0 && !held.isEmpty()
        && held.size() == txtTextBox->plainLength()) {
        // A text loaded before the history began: taken over as it is, not read back. Undo goes
        // past it to the empty start together with the first change after it.
        clsTextHistory loaded;
        loaded.Inserted = held;
        loaded.Passed = true;
        m_states.erase(m_states.begin() + 1, m_states.end());
        m_states.push_back(std::move(loaded));
        m_index = 1;
        m_text->adopt(held);
        m_synced = true;
    }
    m_seenRevision = m_box->editRevision();
}

bool clsTextHistoryMng::CanUndo() const
{
    if (!m_box)
        return false;
    for (int i = m_index; i > 0; --i)
        if (!m_states[size_t(i)].Passed)
            return true;
    return false;
}

bool clsTextHistoryMng::CanRedo() const
{
    return m_box && m_index + 1 < int(m_states.size());
}

bool clsTextHistoryMng::documentMatchesShadow() const
{
    const qsizetype length = m_box->plainLength();
    if (length != m_text->size())
        return false;
    constexpr qsizetype kPiece = 1 << 16;
    for (qsizetype pos = 0; pos < length; pos += kPiece) {
        const qsizetype len = std::min(kPiece, length - pos);
        if (m_box->plainRange(platform::PlainPosition(int(pos)), int(len)) != m_text->mid(pos, len))
            return false;
    }
    return true;
}

void clsTextHistoryMng::onContentsChange(platform::PlainPosition plainPosition, int charsRemoved, int charsAdded)
{
    const int position = plainPosition.value();
    if (m_restoring || !m_box)
        return;
    // The same rule as the text box's changed(): one state for each change it reports.
    if (charsRemoved == 0 && charsAdded == 0)
        return;
    if (sender() != m_box)
        return;
    platform::TextBox *box = m_box;
    const qsizetype newLength = box->plainLength();
    clsTextHistory step;
    const platform::TextBox::Edit *edit = m_box->editInProgress();
    const qsizetype oldSize = m_text->size();
    const qsizetype editAt = edit ? edit->position.value() : 0;
    if (m_synced && edit && editAt >= 0 && edit->removed >= 0 && editAt + edit->removed <= oldSize
        && oldSize - edit->removed + edit->inserted.size() == newLength) {
        // The text box says what it changed: nothing is read back from the document, which
        // costs far more than the text itself when the text has many lines.
        if (edit->assignment) {
            // A whole new text, shared with the text box.
            step.Removed = m_text->toString();
            step.Inserted = edit->inserted;
        } else {
            const QString before = m_text->mid(editAt, edit->removed);
            const auto [prefix, suffix] = commonEnds(before, edit->inserted);
            step.Position = int(editAt + prefix);
            step.Removed = before.mid(prefix, before.size() - prefix - suffix);
            step.Inserted = edit->inserted.mid(prefix, edit->inserted.size() - prefix - suffix);
        }
    } else if (m_synced) {
        // Qt may report more than changed, even past the end; narrow it to the real difference.
        const qsizetype oldLength = m_text->size();
        qsizetype from = std::clamp<qsizetype>(position, 0, std::min(oldLength, newLength));
        qsizetype oldEnd = std::min<qsizetype>(from + std::max(charsRemoved, 0), oldLength);
        qsizetype newEnd = std::min<qsizetype>(from + std::max(charsAdded, 0), newLength);
        const bool consistent = oldLength - (oldEnd - from) == newLength - (newEnd - from);
        if (!consistent) {
            from = 0;
            oldEnd = oldLength;
            newEnd = newLength;
        }
        const QString before = m_text->mid(from, oldEnd - from);
        const QString after = box->plainRange(platform::PlainPosition(int(from)), int(newEnd - from));
        if (!consistent && before == after) {
            // A report of an edit already held, such as one made while this history restored.
            m_seenRevision = m_box->editRevision();
            return;
        }
        const auto [prefix, suffix] = commonEnds(before, after);
        step.Position = int(from + prefix);
        step.Removed = before.mid(prefix, before.size() - prefix - suffix);
        step.Inserted = after.mid(prefix, after.size() - prefix - suffix);
    } else {
        // The document is not the current state's text: the step goes from that text to this one.
        const QString before = m_text->toString();
        const QString after = box->plainRange(platform::PlainPosition(0), int(newLength));
        const auto [prefix, suffix] = commonEnds(before, after);
        step.Position = int(prefix);
        step.Removed = before.mid(prefix, before.size() - prefix - suffix);
        step.Inserted = after.mid(prefix, after.size() - prefix - suffix);
    }
    m_synced = true;
    m_seenRevision = m_box->editRevision();
    // A change that put back the very text it took (a selection replaced by itself) is no state.
    if (step.Removed.isEmpty() && step.Inserted.isEmpty())
        return;
    step.SelStart = m_box->selStart();
    step.SelLength = m_box->selLength();
    const quint64 join = m_box->joinedChange();
    if (join != 0 && join == m_join && m_index == m_joinIndex && m_index > 0) {
        joinIntoCurrent(std::move(step));
        return;
    }
    if (step.Position == 0 && step.Removed.size() == m_text->size() && !step.Inserted.isEmpty())
        m_text->adopt(step.Inserted);
    else
        m_text->replace(step.Position, step.Removed.size(), step.Inserted);
    m_states.erase(m_states.begin() + m_index + 1, m_states.end());
    m_states.push_back(std::move(step));
    ++m_index;
    m_join = join;
    m_joinIndex = join != 0 ? m_index : -1;
}

void clsTextHistoryMng::joinIntoCurrent(clsTextHistory step)
{
    clsTextHistory &current = m_states[size_t(m_index)];
    if (step.Removed.isEmpty() && step.Position == current.Position + current.Inserted.size()) {
        // More text after the text already put in: the common case, without copying it again.
        current.Inserted += step.Inserted;
        // What the run put back of what it took is no change.
        if (!current.Removed.isEmpty()) {
            const auto [prefix, suffix] = commonEnds(current.Removed, current.Inserted);
            current.Position += int(prefix);
            current.Removed = current.Removed.mid(prefix, current.Removed.size() - prefix - suffix);
            current.Inserted = current.Inserted.mid(prefix, current.Inserted.size() - prefix - suffix);
        }
    } else {
        // The span of the current text that either step touches, as the older and the newer text.
        const qsizetype from = std::min<qsizetype>(current.Position, step.Position);
        const qsizetype to = std::max<qsizetype>(current.Position + current.Inserted.size(),
                                                 step.Position + step.Removed.size());
        const QString span = m_text->mid(from, to - from);
        const qsizetype c = current.Position - from, s = step.Position - from;
        const QString older = span.left(c) + current.Removed + span.mid(c + current.Inserted.size());
        const QString newer = span.left(s) + step.Inserted + span.mid(s + step.Removed.size());
        const auto [prefix, suffix] = commonEnds(older, newer);
        current.Position = int(from + prefix);
        current.Removed = older.mid(prefix, older.size() - prefix - suffix);
        current.Inserted = newer.mid(prefix, newer.size() - prefix - suffix);
    }
    m_text->replace(step.Position, step.Removed.size(), step.Inserted);
    current.SelStart = step.SelStart;
    current.SelLength = step.SelLength;
    if (current.Removed.isEmpty() && current.Inserted.isEmpty()) {
        // The run took back all it did: no state to undo.
        m_states.pop_back();
        --m_index;
        m_joinIndex = -1;
    }
}

void clsTextHistoryMng::Undo()
{
    if (!m_box || m_restoring || !CanUndo())
        return;
    do {
        --m_index;
        restore(m_states[m_index + 1], true, m_states[m_index]);
    } while (m_box && m_index > 0 && m_states[size_t(m_index)].Passed);
}

void clsTextHistoryMng::Redo()
{
    if (!m_box || m_restoring || m_index + 1 >= int(m_states.size()))
        return;
    do {
        ++m_index;
        restore(m_states[m_index], false, m_states[m_index]);
    } while (m_box && m_states[size_t(m_index)].Passed && m_index + 1 < int(m_states.size()));
}

void clsTextHistoryMng::restore(const clsTextHistory &step, bool backwards, const clsTextHistory &target)
{
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    const QString &from = backwards ? step.Inserted : step.Removed;
    const QString &to = backwards ? step.Removed : step.Inserted;
    // An edit this history did not see (rare: revision moved without a report) is checked in full.
    if (m_synced && (m_box->plainLength() != m_text->size()
                     || (m_box->editRevision() != m_seenRevision && !documentMatchesShadow())))
        m_synced = false;
    m_text->replace(step.Position, from.size(), to);
    if (m_synced)
        m_box->replacePlain(platform::PlainPosition(step.Position), int(from.size()), to);
    else
        m_box->replacePlain(platform::PlainPosition(0), m_box->plainLength(), m_text->toString());
    m_synced = true;
    if (!m_box)
        return;
    m_seenRevision = m_box->editRevision();
    m_box->setSelStart(target.SelStart);
    m_box->setSelLength(target.SelLength);
}

} // namespace editor
