#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QStringView>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QTimer;

namespace platform {

// What colours text, one line at a time: from the state the line before ended in, the format
// ranges of the line and the state at its end. It knows nothing of rows or documents.
class LineColourer
{
public:
    // States are small: they are kept beside each line in the document.
    static constexpr int kStateBits = 9;

    virtual ~LineColourer() = default;
    // The format as this colouring's own, told apart from the other formats of a line; a
    // colourer makes its formats once with it, so that ranges share them.
    static QTextCharFormat ownFormat(QTextCharFormat format);
    // The state before the first line.
    virtual int initialState() const { return 0; }
    // Colours text[from...]: the ranges are appended in text's offsets, from `from` on; text
    // before from is only read (the row before, of a line shown in rows). lineGoesOn: the text
    // is not the end of its line, the next row goes on with it. Returns the state at the end of
    // text, within kStateBits.
    virtual int colour(QStringView text, qsizetype from, int startState, bool lineGoesOn,
                       QList<QTextLayout::FormatRange> &ranges) const = 0;
};

// Colours the lines of a plain text view as they come into sight: nothing is worked out for
// lines never shown but the states that lead to them, so loading or scrolling a huge text does
// not wait for it. The state at each line's end is kept in its block's user state.
class LineColours : public QObject
{
    Q_OBJECT
public:
    // continuesLine tells a block that goes on with the line of the block before (a row);
    // firstShown gives the view's top block, repaint has a block painted again.
    LineColours(QPlainTextEdit *view, std::function<bool(const QTextBlock &)> continuesLine,
                std::function<QTextBlock()> firstShown, std::function<void(const QTextBlock &)> repaint);
    ~LineColours() override;

    // nullptr stops colouring and takes the colours away.
    void setColourer(std::shared_ptr<const LineColourer> colourer);
    const LineColourer *colourer() const { return m_colourer.get(); }

    // Colours the blocks in sight that need it; within a time budget for the states that lead
    // to them, the rest follows in the background. Called after every edit, and by the view when
    // what it shows may have changed (scrolled, resized), and before it paints (beforePaint: the
    // paint should not wait, so the walk is shorter).
    void colourShown(bool beforePaint = false);
    // An input method rewrote the formats of this block while composing in it: it is left to
    // the input method until the composition ends.
    void compositionIn(const QTextBlock &block, bool composing);

    // For tests: how many lines may hold colours before those further than around lines from
    // sight lose them.
    static void setKeptLines(int lines, int around);
    // For tests: whether a block carries this colouring, and the number of such blocks.
    static bool isColourFormat(const QTextCharFormat &format);
    int colouredBlockCount() const;
    // The background catch-up, or the dropping of colours far from sight, is still going.
    bool isCatchingUp() const;

private:
    void onContentsChange(int position, int removed, int added);
    // Brings the states up to the block before target; false when the budget ran out first.
    bool reachStates(const QTextBlock &target, const QElapsedTimer &clock, qint64 budgetNs);
    // Works out block's colours (or only its end state) from start; returns the end state.
    int work(const QTextBlock &block, int start, bool withFormats);
    void setOwnFormats(const QTextBlock &block, const QList<QTextLayout::FormatRange> &ranges);
    // Has blocks whose formats changed laid out and painted again.
    void refresh(const QList<QTextBlock> &blocks);
    void dropOwnFormats(const QTextBlock &block);
    int startOf(const QTextBlock &block) const;
    void catchUp();
    // Takes the colours away from lines far from sight, a slice at a time.
    void sweep();
    int shownBlockCount() const;

    QPlainTextEdit *m_view;
    std::function<bool(const QTextBlock &)> m_continuesLine;
    std::function<QTextBlock()> m_firstShown;
    std::function<void(const QTextBlock &)> m_repaint;
    std::shared_ptr<const LineColourer> m_colourer;
    // Blocks before this one have end states that follow from the text before them.
    int m_statesUpTo = 0;
    QTimer *m_catchUp = nullptr;
    QTimer *m_sweep = nullptr;
    int m_sweepAt = 0;
    int m_sweepKept = 0;
    // Blocks holding colours, about: counted as they are coloured, exactly after a sweep.
    int m_ownCount = 0;
    QTextBlock m_composing;
};

} // namespace platform
