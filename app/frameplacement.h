#pragma once
#include <QRect>
#include <QSize>

class QMainWindow;

namespace app {

// The frame's own place, in twips of its outer rectangle as the settings keep it. The borders
// are known only once the frame is on screen, so the outer size read before is applied then.
class FramePlacement
{
public:
    explicit FramePlacement(QMainWindow &frame) : m_frame(frame) {}

    QRect twips() const;
    void setLeftTwips(int twips);
    void setTopTwips(int twips);
    void setWidthTwips(int twips);
    void setHeightTwips(int twips);

    // The frame is on screen for the first time: the stored outer size takes its borders into
    // account, and a place the user could not reach comes back into view.
    void shownFirstTime();

private:
    QSize border() const;
    void pullIntoView();

    QMainWindow &m_frame;
    QSize m_outerSize{-1, -1};
};

} // namespace app
