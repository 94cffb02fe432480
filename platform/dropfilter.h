#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>

class QWidget;

namespace platform {

// Takes files dropped from a file manager onto one window (and the controls inside it that
// accept drops) and reports them; what a drop does is up to the window that installed it.
class DropFilter : public QObject
{
    Q_OBJECT
public:
    explicit DropFilter(QWidget *window);

    // False when it is installed already (or the window is gone).
    bool install();
    // False when it was not installed.
    bool remove();
    bool isInstalled() const { return m_installed; }

signals:
    // Every local file of one drop, in the order the source gave them.
    void filesDropped(const QStringList &files);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    QList<QPointer<QWidget>> m_watched;
    bool m_installed = false;
};

} // namespace platform
