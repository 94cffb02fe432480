#pragma once
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollBar;

namespace tools {

// The colour picker: red, green and blue on three scroll bars, the mixed colour, its HTML code
// for the clipboard and the nearest web-safe colour.
class Color : public QWidget
{
    Q_OBJECT
public:
    // Puts text on the clipboard; false when the clipboard did not take it.
    using ClipboardWriter = std::function<bool(const QString &text)>;
    // Without a writer the system clipboard is used.
    explicit Color(ClipboardWriter writeClipboard = {}, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QScrollBar *HScroll1, *HScroll2, *HScroll3;
    QLabel *Label5, *Label6, *Label7;
    QLabel *Picture1;
    QPushButton *Command1; // copy
    QPushButton *Command2; // close
    QPushButton *Command3; // web-safe

    static constexpr int kInnerWidthTwips = 2895;
    static constexpr int kInnerHeightTwips = 3120;

    void UpdateColourPreview();
    void copyCode();
    void makeWebSafe();

private:
    void closeWindow();

    ClipboardWriter m_writeClipboard;
};

} // namespace tools
