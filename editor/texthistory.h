#pragma once
#include "platform/textbox.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace platform {
class PackedText;
}

namespace editor {

// A text of the history: the characters themselves, or a whole document kept in the narrow form
// (shared with the history's copy of the text), turned back into characters only when needed.
class clsHistoryText
{
public:
    clsHistoryText() = default;
    clsHistoryText(QString text) : m_text(std::move(text)) {}
    explicit clsHistoryText(std::shared_ptr<const platform::PackedText> packed);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    bool isPacked() const { return m_packed != nullptr; }
    const std::shared_ptr<const platform::PackedText> &packed() const { return m_packed; }
    // The characters, unpacked if need be.
    QString toString() const;
    // The same, leaving this empty: characters held as such are moved out, not copied.
    QString take();

private:
    QString m_text;
    std::shared_ptr<const platform::PackedText> m_packed;
};

// One state of the history: its text, SelStart and SelLength. The text is kept as the edit that
// leads to it from the state before, so a keystroke costs its own size, not the document's.
class clsTextHistory
{
public:
    int Position = 0;  // plain position (a line end counts one) where the states differ
    clsHistoryText Removed;  // the older state's text there, line ends as '\n'
    clsHistoryText Inserted; // this state's text there
    int SelStart = 1;  // model offsets, CR LF counting two
    int SelLength = 0;
    // Not a state Undo and Redo stop at: the text a document window held when the history took
    // it over, which it goes back past in one step with the change after it.
    bool Passed = false;
};

// The undo/redo history of the editor's text area: records every change of the watched text box
// and brings back older and newer states.
class clsTextHistoryMng : public QObject
{
    Q_OBJECT
public:
    explicit clsTextHistoryMng(QObject *parent = nullptr);
    ~clsTextHistoryMng() override;

    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;

    platform::TextBox *TextBox() const;
    // Watches this text box's changes from now on; nullptr stops watching.
    void setTextBox(platform::TextBox *txtTextBox);

private:
    class Shadow;

    void onContentsChange(platform::PlainPosition position, int charsRemoved, int charsAdded);
    // Makes the text the box was given before the history began (in full, or packed) the loaded
    // state; false when it has none that is its whole text.
    bool takeOverAssigned();
    // The shadow's whole text as a step keeps it: packed, sharing the shadow's pieces.
    clsHistoryText wholeText();
    // The shadow takes a step's text in; a whole packed text is taken over, not unpacked.
    void applyToShadow(qsizetype position, qsizetype removed, const clsHistoryText &with);
    // Folds step (from the current state's text on) into the current state.
    void joinIntoCurrent(clsTextHistory step);
    void restore(const clsTextHistory &step, bool backwards, const clsTextHistory &target);
    bool documentMatchesShadow() const;

    std::vector<clsTextHistory> m_states;
    int m_index = 0;
    QPointer<platform::TextBox> m_box;
    QMetaObject::Connection m_watch;
    // The text of the current state, which the watched document holds while m_synced.
    std::unique_ptr<Shadow> m_text;
    bool m_synced = true;
    bool m_restoring = false;
    // Watching began while the box took a text in over several turns: the text it ends with is
    // the loaded one.
    bool m_takeOverPending = false;
    int m_seenRevision = -1;
    // The text box's joined run the current state belongs to, and that state's index.
    quint64 m_join = 0;
    int m_joinIndex = -1;
};

} // namespace editor
