#pragma once
#include "fixture.h"
#include "platform/twips.h"
#include "side_editors/sideeditor.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRect>
#include <QTabWidget>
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

// A rectangle given in twips, in pixels.
inline QRect pixels(int left, int top, int width, int height)
{
    using platform::twipsToPixels;
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// The editor's button, its page brought to the front as a user does before clicking it.
inline QPushButton *showButton(side_editors::SideEditor *editor, const QString &name)
{
    auto *b = editor->findChild<QPushButton *>(name);
    if (!b)
        return nullptr;
    for (QTabWidget *pages : editor->findChildren<QTabWidget *>())
        for (int page = 0; page < pages->count(); ++page)
            if (pages->widget(page)->isAncestorOf(b))
                pages->setCurrentIndex(page);
    return b;
}

} // namespace testsupport
