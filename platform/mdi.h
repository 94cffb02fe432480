#pragma once
#include <QRect>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace platform {

enum class ChildKind {
    Document,   // resizable, no minimise button
    Tool,       // tool window: fixed size, small caption with a close box
    Dialog,     // fixed border, close box, no minimise or maximise box
    DialogNoBox // fixed border and no close box (only its own buttons hide it)
};

// Puts a form into a child window of the frame's MDI area. The form's objectName names the window too.
QMdiSubWindow *addChildWindow(QMdiArea *area, QWidget *form, ChildKind kind);

// MoveWindow: a rectangle in pixels relative to the frame's client area (the MDI viewport).
void moveWindow(QMdiSubWindow *window, int x, int y, int width, int height);

// A form's Left/Top/Width/Height in twips: the child window's outer rectangle.
QRect windowTwips(const QMdiSubWindow *window);
void setWindowLeftTwips(QMdiSubWindow *window, int twips);
void setWindowTopTwips(QMdiSubWindow *window, int twips);
void setWindowWidthTwips(QMdiSubWindow *window, int twips);
void setWindowHeightTwips(QMdiSubWindow *window, int twips);

} // namespace platform
