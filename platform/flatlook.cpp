/*
 * Gives a control a one-pixel sunken border through a style sheet built for its class, with
 * colours taken from the palette, and notes this in a dynamic property that the query function
 * reads back. Buttons and line edits also get a background; other controls get the border only.
 */
#include "flatlook.h"

#include <QLineEdit>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

namespace platform {

void setFlatLook(QWidget *control)
{
    if (!control)
        return;
    // A style sheet names a class of a namespace as ns--Class.
    const QString cls = QString::fromLatin1(control->metaObject()->className()).replace(QLatin1String("::"), QLatin1String("--"));
    const bool button = qobject_cast<QPushButton *>(control) != nullptr;
    // Dark on top and left, light below and right: the edge looks pressed in.
    QString sheet = QStringLiteral("%1 { border: 1px solid; border-top-color: palette(dark); "
                                   "border-left-color: palette(dark); border-bottom-color: palette(light); "
                                   "border-right-color: palette(light); %2 }")
                        .arg(button ? QStringLiteral("QPushButton") : QStringLiteral("QLineEdit"),
                             button ? QStringLiteral("background: palette(button); padding: 1px 4px;")
                                    : QStringLiteral("background: palette(base);"));
    if (button)
        sheet += QStringLiteral(" QPushButton:pressed { background: palette(mid); }");
    // Other controls are selected by the class name from their meta-object. Subclasses of the two
    // above do not need theirs, since a type selector matches derived classes too.
    if (!button && !qobject_cast<QLineEdit *>(control))
        sheet = QStringLiteral("%1 { border: 1px solid; border-top-color: palette(dark); border-left-color: palette(dark); "
                               "border-bottom-color: palette(light); border-right-color: palette(light); }")
                    .arg(cls);
    control->setStyleSheet(sheet);
    control->setProperty("flatLook", true);
}

bool hasFlatLook(const QWidget *control)
{
    // A control that was never styled has no such property; the invalid QVariant reads as false.
    return control && control->property("flatLook").toBool();
}

} // namespace platform
