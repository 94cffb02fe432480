#pragma once
#include <QComboBox>

namespace platform {

// The drop-down combo box of the forms: an edit field with a list. chosen() is its Click: an
// entry taken from the open list with the mouse or Enter, or Enter in the edit field. Browsing
// with the arrow keys or the wheel, typing and leaving the field choose nothing, so a list
// that inserts markup does not insert while the user looks through it.
class ChoiceCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit ChoiceCombo(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void chosen(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // QComboBox also reports arrow keys, the wheel and a finished edit as activations; those
    // arrive while this is above zero and are not choices.
    int m_browsing = 0;
};

} // namespace platform
