#include "choicecombo.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScrollBar>

namespace platform {

ChoiceCombo::ChoiceCombo(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    // Enter confirms the text; it never adds it to the list.
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::activated, this, [this] {
        if (m_browsing == 0)
            emit chosen(currentText());
    });
}

void ChoiceCombo::showPopup()
{
    // The list may be wider than the field, so that long entries show whole.
    QAbstractItemView *list = view();
    const int needed = list->sizeHintForColumn(modelColumn()) + list->verticalScrollBar()->sizeHint().width() +
                       2 * list->frameWidth();
    list->setMinimumWidth(qMax(width(), needed));
    QComboBox::showPopup();
}

void ChoiceCombo::keyPressEvent(QKeyEvent *event)
{
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !view()->isVisible();
    ++m_browsing;
    QComboBox::keyPressEvent(event);
    --m_browsing;
    if (enter) {
        event->accept();
        emit chosen(currentText());
    }
}

void ChoiceCombo::wheelEvent(QWheelEvent *event)
{
    ++m_browsing;
    QComboBox::wheelEvent(event);
    --m_browsing;
}

void ChoiceCombo::focusOutEvent(QFocusEvent *event)
{
    ++m_browsing;
    QComboBox::focusOutEvent(event);
    --m_browsing;
}

} // namespace platform
