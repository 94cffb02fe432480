#pragma once
#include <QObject>
#include <array>

class QLabel;
class QMainWindow;
class QTimer;

namespace app {

// The frame's status bar: the date and time (Panel1), the document's line count (Panel2),
// Num Lock (Panel3) and the document's encoding and line ends (Panel4). The clock (Timer2) runs from the start.
class StatusPanels : public QObject
{
    Q_OBJECT
public:
    explicit StatusPanels(QMainWindow &frame);

    // Panel1 .. Panel4; nullptr for another number.
    QLabel *panel(int number) const;
    void showLineCount(int lineCount);
    void showNumLock();
    void showFormat(const QString &format);
    // The clock's second: the time and Num Lock's state.
    void tick();

private:
    std::array<QLabel *, 4> m_panels{};
    QTimer *m_clock = nullptr;
};

} // namespace app
