/*
 * Builds four sunken labels in the main window's status bar and keeps their text current. A
 * one-second timer drives tick, which rewrites the time and the Num Lock text, while the line
 * count and the format change only when a caller passes new ones.
 */
#include "statuspanels.h"

#include "platform/keyboard.h"
#include "platform/seams.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

namespace app {

StatusPanels::StatusPanels(QMainWindow &frame) : QObject(&frame)
{
    QStatusBar *bar = frame.statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    // Minimum widths, left to right. The 0 marks the panel that is added with stretch 1 instead,
    // so the last label takes the width the others leave.
    const int widths[] = {140, 70, 50, 0};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        if (widths[i] > 0) {
            panel->setMinimumWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            bar->addWidget(panel, 1);
        }
        m_panels[size_t(i)] = panel;
    }
    m_clock = new QTimer(&frame);
    m_clock->setObjectName(QStringLiteral("Timer2"));
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &StatusPanels::tick);
    m_clock->start();
    // Fills the panels at once, since the first timeout comes only after a full interval.
    tick();
}

QLabel *StatusPanels::panel(int number) const
{
    // Panels count from 1 and the array from 0: 4 gives m_panels[3], while 0 and 5 give nullptr.
    return number >= 1 && number <= 4 ? m_panels[size_t(number - 1)] : nullptr;
}

void StatusPanels::showLineCount(int lineCount)
{
    m_panels[1]->setText(QStringLiteral("%1行").arg(lineCount));
}

void StatusPanels::showFormat(const QString &format)
{
    m_panels[3]->setText(format);
}

void StatusPanels::showNumLock()
{
    m_panels[2]->setText(platform::numLockOn() ? QStringLiteral("NUM") : QString());
}

void StatusPanels::tick()
{
    m_panels[0]->setText(platform::dateTimeText(platform::now()));
    showNumLock();
}

} // namespace app
