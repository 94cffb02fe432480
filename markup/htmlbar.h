#pragma once
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QTabWidget;

// The tag bar: buttons on four tabs and two labels that explain the button under the pointer.
class HTMLBar : public QWidget
{
    Q_OBJECT
public:
    explicit HTMLBar(QWidget *parent = nullptr);

    QTabWidget *SSTab1;
    QLabel *Label1;
    QLabel *Label2;
    // Command62 .. Command73: the twelve user tags.
    std::array<QPushButton *, 12> userTagButtons{};

    // Slot 1..12; other slots do nothing.
    QPushButton *userTagButton(int slot) const;

    static constexpr int kDesignWidthTwips = 8805;
    static constexpr int kDesignHeightTwips = 2145;
};
