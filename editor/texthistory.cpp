#include "texthistory.h"
#include "platform/packedtext.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <utility>

namespace editor {

using platform::PackedText;

clsHistoryText::clsHistoryText(std::shared_ptr<const PackedText> packed) : m_packed(std::move(packed)) {}

qsizetype clsHistoryText::size() const
{
    return m_packed ? m_packed->size() : m_text.size();
}

QString clsHistoryText::toString() const
{
    return m_packed ? m_packed->toString() : m_text;
}

QString clsHistoryText::take()
{
    QString text = m_packed ? m_packed->toString() : std::move(m_text);
    m_text = QString();
    m_packed.reset();
    return text;
}

// The text in chunks of a few thousand characters with a Fenwick tree of their sizes: reading or
// replacing a short range costs one chunk plus a logarithmic search, whatever the whole size.
// A chunk is kept in the narrow form until an edit falls into it; only the chunks edited since
// the last whole text are held as characters.
class clsTextHistoryMng::Shadow
{
public:
    qsizetype size() const { return m_size; }

    // Takes a packed text over: the chunks share its pieces.
    void adopt(std::shared_ptr<const PackedText> text)
    {
        m_chunks.clear();
        m_chunks.reserve(text->pieces().size());
        for (const PackedText::Piece &piece : text->pieces())
            if (piece.size > 0)
                m_chunks.push_back(Chunk{QString(), piece});
        m_whole = std::move(text);
        rebuild();
    }

    // The whole text packed, sharing the chunks' pieces; a chunk held as characters is packed
    // again for it.
    std::shared_ptr<const PackedText> packed()
    {
        if (!m_whole) {
            std::vector<PackedText::Piece> pieces;
            pieces.reserve(m_chunks.size());
            for (Chunk &chunk : m_chunks) {
                if (!chunk.isPacked()) {
                    chunk.piece = PackedText::pack(chunk.text);
                    chunk.text = QString();
                }
                pieces.push_back(chunk.piece);
            }
            m_whole = std::make_shared<const PackedText>(PackedText::fromPieces(std::move(pieces)));
        }
        return m_whole;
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
        for (qsizetype inChunk = pos - offset; out.size() < len && index < m_chunks.size(); inChunk = 0) {
            const Chunk &chunk = m_chunks[index++];
            const qsizetype take = std::min(len - out.size(), chunk.size() - inChunk);
            if (chunk.isPacked())
                PackedText::unpackInto(out, chunk.piece, inChunk, take);
            else
                out.append(QStringView(chunk.text).mid(inChunk, take));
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
        m_whole.reset();
        if (m_chunks.empty()) {
            appendPieces(m_chunks, with, with.size() > kMax);
            rebuild();
            return;
        }
        auto [first, firstOffset] = locate(pos);
        const qsizetype inFirst = pos - firstOffset;
        Chunk &chunk = m_chunks[first];
        const qsizetype grown = chunk.size() - len + with.size();
        // A typed character: edit one chunk in place while it stays within its bounds.
        if (inFirst + len <= chunk.size() && grown > 0 && grown <= kMax
            && (grown >= kMin || m_chunks.size() == 1)) {
            unpack(chunk);
            chunk.text.replace(inFirst, len, with.constData(), with.size());
            add(first, with.size() - len);
            return;
        }
        size_t last = first;
        qsizetype lastOffset = firstOffset;
        if (len > 0)
            std::tie(last, lastOffset) = locate(pos + len - 1);
        const QString head = characters(m_chunks[first]);
        const QString tail = last == first ? head : characters(m_chunks[last]);
        QString joined;
        joined.reserve(inFirst + with.size() + tail.size());
        joined.append(QStringView(head).left(inFirst));
        joined.append(with);
        joined.append(QStringView(tail).mid(pos + len - lastOffset));
        // Too small a piece joins a neighbour, so deleting never leaves a trail of tiny chunks.
        if (joined.size() < kMin) {
            if (last + 1 < m_chunks.size())
                joined.append(characters(m_chunks[++last]));
            else if (first > 0)
                joined.prepend(characters(m_chunks[--first]));
        }
        std::vector<Chunk> pieces;
        appendPieces(pieces, joined, with.size() > kMax);
        const auto from = m_chunks.begin() + qsizetype(first);
        m_chunks.erase(from, m_chunks.begin() + qsizetype(last) + 1);
        m_chunks.insert(m_chunks.begin() + qsizetype(first), std::make_move_iterator(pieces.begin()),
                        std::make_move_iterator(pieces.end()));
        rebuild();
    }

private:
    static constexpr qsizetype kTarget = PackedText::kPieceChars;
    static constexpr qsizetype kMax = 2 * kTarget;
    static constexpr qsizetype kMin = kTarget / 4;

    struct Chunk {
        QString text;            // the characters, once an edit needed them
        PackedText::Piece piece; // else their narrow form
        bool isPacked() const { return piece.size > 0; }
        qsizetype size() const { return isPacked() ? piece.size : text.size(); }
    };

    static void unpack(Chunk &chunk)
    {
        if (chunk.isPacked()) {
            chunk.text = PackedText::unpack(chunk.piece);
            chunk.piece = {};
        }
    }

    static QString characters(const Chunk &chunk)
    {
        return chunk.isPacked() ? PackedText::unpack(chunk.piece) : chunk.text;
    }

    // Pieces of about kTarget characters, never splitting a surrogate pair; packed at once where
    // a long text came in (a paste, not a keystroke).
    static void appendPieces(std::vector<Chunk> &out, QStringView text, bool pack)
    {
        if (text.isEmpty())
            return;
        const qsizetype count = text.size() <= kMax ? 1 : (text.size() + kTarget - 1) / kTarget;
        qsizetype start = 0;
        for (qsizetype i = 1; i <= count; ++i) {
            qsizetype end = text.size() * i / count;
            if (end < text.size() && end > start + 1 && text[end].isLowSurrogate())
                --end;
            if (end > start) {
                const QStringView piece = text.mid(start, end - start);
                out.push_back(pack ? Chunk{QString(), PackedText::pack(piece)} : Chunk{piece.toString(), {}});
            }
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

    std::vector<Chunk> m_chunks;
    // The text as a whole, while no edit has changed it since it was adopted or asked for.
    std::shared_ptr<const PackedText> m_whole;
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
    m_takeOverPending = false;
    if (!txtTextBox)
        return;
    m_watch = connect(txtTextBox, &platform::TextBox::plainChange, this, &clsTextHistoryMng::onContentsChange);
    if (txtTextBox->isAssigningInPieces()) {
        // Part of a text that is still coming: nothing to compare with until it is all in.
        m_synced = false;
        m_takeOverPending = m_index == 0 && m_text->size() == 0;
    } else {
        m_synced = documentMatchesShadow();
        if (!m_synced)
            takeOverAssigned();
    }
    m_seenRevision = m_box->editRevision();
}

bool clsTextHistoryMng::takeOverAssigned()
{
    const qsizetype length = m_box->plainLength();
    if (m_index != 0 || m_text->size() != 0 || length == 0)
        return false;
    std::shared_ptr<const PackedText> packed = m_box->assignedPacked();
    if (!packed || packed->size() != length) {
        const QString held = m_box->assignedText();
        if (held.size() != length)
            return false;
        packed = std::make_shared<const PackedText>(held);
    }
    // A text loaded before the history began: taken over as it is, not read back. Undo goes
    // past it to the empty start together with the first change after it.
    clsTextHistory loaded;
    loaded.Inserted = clsHistoryText(packed);
    loaded.Passed = true;
    m_states.erase(m_states.begin() + 1, m_states.end());
    m_states.push_back(std::move(loaded));
    m_index = 1;
    m_text->adopt(std::move(packed));
    m_synced = true;
    m_seenRevision = m_box->editRevision();
    m_box->releaseAssignedText();
    return true;
}

bool clsTextHistoryMng::CanUndo() const
{
    if (!m_box || m_box->isAssigningInPieces())
        return false;
    for (int i = m_index; i > 0; --i)
        if (!m_states[size_t(i)].Passed)
            return true;
    return false;
}

bool clsTextHistoryMng::CanRedo() const
{
    return m_box && !m_box->isAssigningInPieces() && m_index + 1 < int(m_states.size());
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

clsHistoryText clsTextHistoryMng::wholeText()
{
    return m_text->size() == 0 ? clsHistoryText() : clsHistoryText(m_text->packed());
}

void clsTextHistoryMng::applyToShadow(qsizetype position, qsizetype removed, const clsHistoryText &with)
{
    if (with.isPacked() && position == 0 && removed == m_text->size())
        m_text->adopt(with.packed());
    else
        m_text->replace(position, removed, with.toString());
}

void clsTextHistoryMng::onContentsChange(platform::PlainPosition plainPosition, int charsRemoved, int charsAdded)
{
    const int position = plainPosition.value();
    if (m_restoring || !m_box || sender() != m_box)
        return;
    const platform::TextBox::Edit *edit = m_box->editInProgress();
    // Watching began while a text came in: that text, when it is complete, is the loaded one, as
    // if it had come before. Whatever the box reports next ends the wait.
    const bool takeOver = std::exchange(m_takeOverPending, false);
    // The same rule as the text box's changed(): one state for each change it reports.
    if (charsRemoved == 0 && charsAdded == 0)
        return;
    if (takeOver && edit && edit->assignment && edit->packed && takeOverAssigned())
        return;
    platform::TextBox *box = m_box;
    const qsizetype newLength = box->plainLength();
    clsTextHistory step;
    const qsizetype oldSize = m_text->size();
    const qsizetype editAt = edit ? edit->position.value() : 0;
    if (edit && edit->assignment && edit->packed && edit->packed->size() == newLength) {
        // A whole text that came in over several turns, packed as it came: from the current
        // state's text to it, whatever the box held meanwhile.
        step.Removed = wholeText();
        step.Inserted = clsHistoryText(edit->packed);
    } else if (m_synced && edit && editAt >= 0 && edit->removed >= 0 && editAt + edit->removed <= oldSize
               && oldSize - edit->removed + edit->inserted.size() == newLength) {
        // The text box says what it changed: nothing is read back from the document, which
        // costs far more than the text itself when the text has many lines.
        if (edit->assignment) {
            step.Removed = wholeText();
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
    // The history has the assigned text now, packed or in the step: the box need not keep it.
    if (edit && edit->assignment)
        m_box->releaseAssignedText();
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
    if (step.Position == 0 && step.Removed.size() == m_text->size()) {
        // The whole text replaced: both texts are kept packed, the new one shared with the shadow.
        if (!step.Removed.isEmpty() && !step.Removed.isPacked())
            step.Removed = wholeText();
        if (!step.Inserted.isEmpty() && !step.Inserted.isPacked())
            step.Inserted = clsHistoryText(std::make_shared<const PackedText>(step.Inserted.take()));
    }
    applyToShadow(step.Position, step.Removed.size(), step.Inserted);
    m_states.erase(m_states.begin() + m_index + 1, m_states.end());
    m_states.push_back(std::move(step));
    ++m_index;
    m_join = join;
    m_joinIndex = join != 0 ? m_index : -1;
}

void clsTextHistoryMng::joinIntoCurrent(clsTextHistory step)
{
    clsTextHistory &current = m_states[size_t(m_index)];
    // A whole text in the run is worked on as characters and stays so: packing it again at every
    // piece a run adds would cost the whole text each time.
    QString removed = current.Removed.take();
    QString inserted = current.Inserted.take();
    const QString stepInserted = step.Inserted.toString();
    int position = current.Position;
    if (step.Removed.isEmpty() && step.Position == position + inserted.size()) {
        // More text after the text already put in: the common case, without copying it again.
        inserted += stepInserted;
        // What the run put back of what it took is no change.
        if (!removed.isEmpty()) {
            const auto [prefix, suffix] = commonEnds(removed, inserted);
            position += int(prefix);
            removed = removed.mid(prefix, removed.size() - prefix - suffix);
            inserted = inserted.mid(prefix, inserted.size() - prefix - suffix);
        }
    } else {
        // The span of the current text that either step touches, as the older and the newer text.
        const qsizetype from = std::min<qsizetype>(position, step.Position);
        const qsizetype to = std::max<qsizetype>(position + inserted.size(), step.Position + step.Removed.size());
        const QString span = m_text->mid(from, to - from);
        const qsizetype c = position - from, s = step.Position - from;
        const QString older = span.left(c) + removed + span.mid(c + inserted.size());
        const QString newer = span.left(s) + stepInserted + span.mid(s + step.Removed.size());
        const auto [prefix, suffix] = commonEnds(older, newer);
        position = int(from + prefix);
        removed = older.mid(prefix, older.size() - prefix - suffix);
        inserted = newer.mid(prefix, newer.size() - prefix - suffix);
    }
    applyToShadow(step.Position, step.Removed.size(), step.Inserted);
    current.Position = position;
    current.Removed = std::move(removed);
    current.Inserted = std::move(inserted);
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
    if (!m_box || m_restoring || !CanRedo())
        return;
    do {
        ++m_index;
        restore(m_states[m_index], false, m_states[m_index]);
    } while (m_box && m_states[size_t(m_index)].Passed && m_index + 1 < int(m_states.size()));
}

void clsTextHistoryMng::restore(const clsTextHistory &step, bool backwards, const clsTextHistory &target)
{
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    const clsHistoryText &from = backwards ? step.Inserted : step.Removed;
    const clsHistoryText &to = backwards ? step.Removed : step.Inserted;
    // An edit this history did not see (rare: revision moved without a report) is checked in full.
    if (m_synced && (m_box->plainLength() != m_text->size()
                     || (m_box->editRevision() != m_seenRevision && !documentMatchesShadow())))
        m_synced = false;
    applyToShadow(step.Position, from.size(), to);
    // A packed text becomes characters only for as long as the box takes to put it in.
    if (m_synced)
        m_box->replacePlain(platform::PlainPosition(step.Position), int(from.size()), to.toString());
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
