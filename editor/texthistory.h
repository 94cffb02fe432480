#pragma once
#include "platform/textbox.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

namespace editor {

// One state of the history: its text, SelStart and SelLength. The text is kept as the edit that
// leads to it from the state before, so a keystroke costs its own size, not the document's.
class clsTextHistory
{
public:
    int Position = 0;  // plain position (a line end counts one) where the states differ
    QString Removed;   // the older state's text there, line ends as '\n'
    QString Inserted;  // this state's text there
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
    int m_seenRevision = -1;
    // The text box's joined run the current state belongs to, and that state's index.
    quint64 m_join = 0;
    int m_joinIndex = -1;
};

} // namespace editor
