#pragma once
#include <QString>
#include <QStringList>
#include <vector>

namespace generators {

// One frame-set layout of the Easy series: its option button and the lines it writes.
struct FrameLayout {
    QString option;  // object name of its option button
    QString caption; // the option button's caption
    QString image;   // object name of its picture
    QStringList lines;
};

// The five layouts in option order.
const std::vector<FrameLayout> &frameLayouts();

// The lines of layout index (0-based) joined by CR LF, no line end before or after.
QString frameLayoutBlock(int index);

} // namespace generators
