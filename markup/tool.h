#pragma once
#include <QWidget>

class QComboBox;
class QLabel;

// The tool palette at the left of the frame.
class Tool : public QWidget
{
    Q_OBJECT
public:
    explicit Tool(QWidget *parent = nullptr);

    QComboBox *Combo1; // face marks
    QComboBox *Combo4; // colours
    QComboBox *Combo2; // font names
    QLabel *Label1;    // line count of the document

    static constexpr int kDesignWidthTwips = 1995;
    static constexpr int kDesignHeightTwips = 6120;
};
