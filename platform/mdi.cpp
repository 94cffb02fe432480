/*
 * Wraps forms in MDI child windows and places them, in pixels or in twips. The kind given at
 * creation decides the window's buttons and whether it carries the "fixedChild" property. Each
 * later size change goes through applySize, which reads that property, so a fixed window can still
 * be resized by code while the user cannot drag its border.
 */
#include "mdi.h"
#include "twips.h"

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QProxyStyle>
#include <QMdiSubWindow>
#include <QWidget>

namespace platform {
namespace {

bool isFixed(const QMdiSubWindow *w)
{
    return w->property("fixedChild").toBool();
}

void applySize(QMdiSubWindow *w, int width, int height)
{
    // Negative sizes become 0. A fixed window needs setFixedSize, since its minimum and maximum
    // would hold a plain resize at the old size.
    width = qMax(width, 0);
    height = qMax(height, 0);
    if (isFixed(w))
        w->setFixedSize(width, height);
    else
        w->resize(width, height);
}

// Tool windows have the small caption of a palette, so that their contents fit their fixed size.
class ToolWindowStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // Font height plus 2, but at least 17: a height of 12 gives 17, one of 20 gives 22.
        if (metric == PM_TitleBarHeight && widget)
            return qMax(widget->fontMetrics().height() + 2, 17);
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle *toolWindowStyle()
{
    // setStyle takes no ownership, so one style, owned by the application, serves all tool
    // windows. The QPointer turns null when the application deletes it, and the next call makes
    // another.
    static QPointer<QStyle> style;
    if (!style) {
        style = new ToolWindowStyle(QApplication::style()->name());
        style->setParent(qApp);
    }
    return style;
}

} // namespace

QMdiSubWindow *addChildWindow(QMdiArea *area, QWidget *form, ChildKind kind)
{
    auto *window = new QMdiSubWindow;
    window->setObjectName(form->objectName() + QStringLiteral("Window"));
    window->setWidget(form);
    // Closing deletes the window together with its form, so pointers to either must not be kept
    // past that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    switch (kind) {
    case ChildKind::Document:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        break;
    case ChildKind::Tool:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        window->setProperty("fixedChild", true);
        window->setStyle(toolWindowStyle());
        break;
    case ChildKind::Dialog:
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        window->setProperty("fixedChild", true);
        break;
    case ChildKind::DialogNoBox:
        window->setProperty("fixedChild", true);
        break;
    }
    window->setWindowFlags(flags);
    window->setWindowTitle(form->windowTitle());
    area->addSubWindow(window);
    // Asked only now, because the hint depends on the flags, style and form set above.
    const QSize outer = window->sizeHint();
    applySize(window, outer.width(), outer.height());
    return window;
}

void moveWindow(QMdiSubWindow *window, int x, int y, int width, int height)
{
    if (!window)
        return;
    // Restored first, so that the rectangle applies to the normal state.
    if (window->isMaximized() || window->isMinimized())
        window->showNormal();
    applySize(window, width, height);
    window->move(x, y);
    window->update();
}

QRect windowTwips(const QMdiSubWindow *w)
{
    const QRect g = w->geometry();
    return QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
}

void setWindowLeftTwips(QMdiSubWindow *w, int twips) { w->move(twipsToPixels(twips), w->y()); }
void setWindowTopTwips(QMdiSubWindow *w, int twips) { w->move(w->x(), twipsToPixels(twips)); }
// The height stays in pixels, so it picks up no rounding from twips.
void setWindowWidthTwips(QMdiSubWindow *w, int twips) { applySize(w, twipsToPixels(twips), w->height()); }
void setWindowHeightTwips(QMdiSubWindow *w, int twips) { applySize(w, w->width(), twipsToPixels(twips)); }

} // namespace platform
