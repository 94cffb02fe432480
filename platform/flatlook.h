#pragma once
class QWidget;

namespace platform {

// The "static edge" look: a thin sunken one-pixel border in place of the control's own frame.
void setFlatLook(QWidget *control);
bool hasFlatLook(const QWidget *control);

} // namespace platform
