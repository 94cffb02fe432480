#pragma once
#include "fixture.h"
#include "side_editors/sideeditor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMdiSubWindow>
#include <QTest>

namespace testsupport {

// What a test needs to tell of one side editor.
struct EditorInfo {
    QString form;     // its name
    QString action;   // the menu item that shows it
    QString saveButton;
    QString closeButton;
    QString question; // asked before it closes with unsaved text
    QString filter;
    QString firstList, secondList;
};

inline EditorInfo editorInfo(const QString &form)
{
    if (form == QLatin1String("JSEditer"))
        return {form,
                QStringLiteral("JavaScript_Edit"),
                QStringLiteral("Command25"),
                QStringLiteral("Command26"),
                QStringLiteral("ＪＳエディタの内容が変更しています。保存しますか？"),
                QStringLiteral("js(*.js)|*.js|すべて(*.*)|*.*"),
                QStringLiteral("Text/Object.txt"),
                QStringLiteral("Text/Property.txt")};
    return {form,
            QStringLiteral("CSS_Edit"),
            QStringLiteral("Command6"),
            QStringLiteral("Command5"),
            QStringLiteral("ＣＳＳエディタの内容が変更しています。保存しますか？"),
            QStringLiteral("css(*.css)|*.css|すべて(*.*)|*.*"),
            QStringLiteral("Text/Tag.txt"),
            QStringLiteral("Text/Element.txt")};
}

template <typename T = side_editors::SideEditor> T *openEditor(const AppFixture &f, const QString &form)
{
    f.trigger(editorInfo(form).action);
    QApplication::processEvents();
    return f.main()->windows().form<T>(form);
}

// True once the editor's window is gone.
inline bool editorClosed(const AppFixture &f, const QString &form)
{
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    return f.main()->windows().window(form) == nullptr;
}

// Types as a user does: ASCII key by key, Japanese committed by the input method, Enter for a line end.
inline void typeInto(QWidget *target, const QString &text)
{
    target->setFocus();
    QString composed;
    const auto commit = [&] {
        if (composed.isEmpty())
            return;
        QInputMethodEvent event;
        event.setCommitString(composed);
        QApplication::sendEvent(target, &event);
        composed.clear();
    };
    for (QChar c : text) {
        if (c == u'\n') {
            commit();
            QTest::keyClick(target, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            commit();
            QTest::keyClick(target, char(c.unicode()));
        } else {
            composed += c;
        }
    }
    commit();
}

} // namespace testsupport
