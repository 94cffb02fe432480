#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace markup {

// A user tag is one line, in set.ini as on its button: each line break in text, CR LF, CR or LF,
// becomes one blank. position, an offset into text, is moved to the same place in the result.
QString oneLineTag(const QString &text, int *position = nullptr);

// The user-tag window: a text, the slot it goes to, and a button that registers it there.
class TagEntry : public QWidget
{
    Q_OBJECT
public:
    // Stores text in slot 1..12 and puts it on the tag bar; the frame knows where it goes.
    using Register = std::function<void(int slot, const QString &text)>;
    explicit TagEntry(Register registerTag, QWidget *parent = nullptr);

    QLabel *Label1;
    QLineEdit *Text1;
    QLabel *Label2;
    QSlider *Slider1;
    QLabel *slotNumber; // the slider's value as a number
    QPushButton *Command1; // register
    QPushButton *Command2; // close

    static constexpr int kInnerWidthTwips = 2385;
    static constexpr int kInnerHeightTwips = 2325;

private:
    void registerText();
    void closeWindow();

    Register m_register;
};

} // namespace markup
