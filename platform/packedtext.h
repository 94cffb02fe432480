#pragma once
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace platform {

// A text kept in a narrow form, in pieces of a few thousand characters: ASCII takes one byte
// and most Japanese two, where a QString takes two for each. What keeps a large document's text
// beside the editor's own (the undo history) costs about two thirds of the memory so.
// Immutable once built; copies share the pieces.
class PackedText
{
public:
    // Characters a piece holds, about; a surrogate pair is never parted.
    static constexpr qsizetype kPieceChars = 4096;

    struct Piece {
        QByteArray bytes;  // the narrow form, or a group of pieces through zlib
        qsizetype size = 0; // characters (UTF-16 units)
        // In a group: where this piece's narrow form is in the group's bytes once inflated.
        qsizetype from = 0;
        qsizetype length = 0;
    };

    // Builds a text from pieces of any size, appended in order. compressed: every few pieces
    // also go through zlib together, for a text that is mostly left alone (a loaded file, built
    // beside the event loop): a quarter of the memory again, at about 10 ms a megabyte.
    class Builder
    {
    public:
        explicit Builder(bool compressed = false) : m_compressed(compressed) {}
        void append(QStringView text);
        PackedText finish();

    private:
        void add(QStringView text);
        void compressPending();

        std::vector<Piece> m_pieces;
        QString m_tail; // less than a piece, waiting for more
        bool m_compressed = false;
        size_t m_pending = 0; // the first piece not yet in a group
    };

    static Piece pack(QStringView text);
    static QString unpack(const Piece &piece);
    // Appends characters [from, from + len) of a piece to out, clamped to the piece.
    static void unpackInto(QString &out, const Piece &piece, qsizetype from, qsizetype len);
    // A text of pieces packed before, in order: their bytes are shared, not copied.
    static PackedText fromPieces(std::vector<Piece> pieces);

    PackedText() = default;
    explicit PackedText(QStringView text);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const std::vector<Piece> &pieces() const { return m_pieces; }
    // Characters [pos, pos + len), clamped to the text.
    QString mid(qsizetype pos, qsizetype len) const;
    QString toString() const { return mid(0, m_size); }
    // The memory the pieces hold, in bytes.
    qsizetype byteSize() const;

private:
    void index();

    std::vector<Piece> m_pieces;
    std::vector<qsizetype> m_starts; // where each piece starts
    qsizetype m_size = 0;
};

} // namespace platform
