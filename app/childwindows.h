#pragma once
#include "platform/mdi.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class ActionCollection;
}
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace app {

// One child window of the frame, as a row of the registry.
struct ChildWindowSpec {
    QString name;                       // object name of the form
    std::function<QWidget *()> create;  // a new form; the registry puts it into its window
    platform::ChildKind kind = platform::ChildKind::Dialog;
    QSize designTwips;                  // outer size of a fixed window; empty: the form's own
    std::optional<QRect> defaultTwips;  // where the Visible menu and F10 put it
    // Settings keys of its placement, empty where that part is not stored.
    QString leftKey, topKey, widthKey, heightKey, stateKey;
    QString showAction;                 // the action that shows it; the registry gives it its command
    // Runs after every creation of the form, in its window: the place for its load step.
    std::function<void(QWidget *form)> created;
    bool recreate = true;               // false: closing only hides it, it lives for the whole run
    bool centreFirstShow = false;       // shown the first time in the middle of the frame
    // A tool window worked with beside the document: while open it stays in front of the
    // document window, which comes forward whenever the editor takes the focus back.
    bool keepAbove = false;
};

// The frame's child windows, one row each: creating, showing, placing, remembering where a
// closed window was, storing placements and asking open windows before the frame closes.
class ChildWindows : public QObject
{
    Q_OBJECT
public:
    // actions: where the rows' show actions are (nullptr: they are left alone).
    ChildWindows(QMdiArea *area, platform::ActionCollection *actions, QObject *parent = nullptr);

    void add(ChildWindowSpec entry);
    // One more step after the row's own created hook (another part of the program wiring the form).
    void alsoWhenCreated(const QString &name, std::function<void(QWidget *form)> step);
    bool contains(const QString &name) const;
    // Row names in row order.
    QStringList names() const;
    const ChildWindowSpec *entry(const QString &name) const;

    // nullptr while the window is closed.
    QWidget *form(const QString &name) const;
    template <typename T> T *form(const QString &name) const { return qobject_cast<T *>(form(name)); }
    QMdiSubWindow *window(const QString &name) const;

    // The form, created (not shown) when its window is closed. wasCreated tells whether it was.
    QWidget *ensure(const QString &name, bool *wasCreated = nullptr);
    // Shows the window and brings it forward; the first time in the middle where the row says so.
    void show(const QString &name);
    // Shows the window at its default rectangle.
    void showAtDefault(const QString &name);
    // Moves every open window that has a default rectangle there, in row order.
    void applyDefaultLayout();

    // Reads the stored placement of every open window, key by key in row order.
    void readPlacement(const std::function<int(const QString &key)> &read);
    // Writes the placement keys of every row, in row order, open or closed.
    void storePlacement(const std::function<void(const QString &key, const QString &value)> &write);

    // Brings every open window back to where the user can reach it.
    void pullIntoView();

    // Asks every open window that may refuse; false when one did.
    bool queryClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Row {
        ChildWindowSpec entry;
        QPointer<QWidget> form;
        QPointer<QMdiSubWindow> window;
        QRect lastTwips;
        int lastState = 0;
        bool shownOnce = false;
    };
    Row *row(const QString &name);
    const Row *row(const QString &name) const;
    void remember(Row &row);
    void raiseKeptAbove();

    QMdiArea *m_area;
    platform::ActionCollection *m_actions;
    std::vector<Row> m_rows;
};

// The state code stored for a window: 0 normal, 1 minimized, 2 maximized.
int windowStateCode(const QWidget *window);

} // namespace app
