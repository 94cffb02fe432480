/*
 * Builds a fixed-size colour picker and keeps its scroll bars, hexadecimal labels and preview in
 * step. A bar's signal rewrites its own label and repaints the preview from all three bars. The
 * bars hold the colour, while the copied code is put together from the label texts, so the labels
 * have to be current before copying. Rounding to web-safe values goes through the bars and reaches
 * the labels by the same signals. The clipboard is reached through a replaceable function that
 * reports success.
 */
#include "color.h"

#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/twips.h"
#include "tools/colorrules.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>

namespace tools {

using platform::placeTwips;

namespace {

bool writeSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard)
        return false;
    // The read-back result is what counts: if the clipboard ends up holding anything but this
    // exact text, the caller gets false.
    clipboard->clear();
    clipboard->setText(text);
    // The clipboard may belong to another program that refused it; read it back.
    return clipboard->text() == text;
}

QLabel *channelName(QWidget *parent, const char *name, const QString &text, const QColor &color, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(15.75);
    font.setBold(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->move(platform::twipsToPixels(120), platform::twipsToPixels(top));
    // The size is taken from the text in its final font, so this has to come after setFont.
    label->adjustSize();
    return label;
}

// The range limits each channel to 0..255, which fits both QColor and a two-digit label. The value
// is set before any slot is connected, so building a bar triggers no repaint.
QScrollBar *channelBar(QWidget *parent, const char *name, int top)
{
    auto *bar = new QScrollBar(Qt::Horizontal, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setRange(0, 255);
    bar->setSingleStep(1);
    bar->setPageStep(16);
    bar->setValue(0);
    placeTwips(bar, 480, top, 1815, 255);
    return bar;
}

QLabel *channelValue(QWidget *parent, const char *name, int top)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = label->font();
    font.setPointSize(12);
    label->setFont(font);
    placeTwips(label, 2385, top, 400, 375);
    return label;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip, int left, int top,
                    int width)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    placeTwips(b, left, top, width, 375);
    // The captions are long for their buttons: a smaller size where one does not fit.
    QFont font = b->font();
    // Needs the width set by placeTwips above. The text must leave 6 pixels free, and the size
    // drops by half a point at a time until it fits or reaches 6: a 9-point font takes at most six
    // steps. A font sized in pixels reports -1 here and is left as it is.
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(caption) > b->width() - 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    b->setFont(font);
    return b;
}

} // namespace

// An empty writer is replaced here, so copyCode can call m_writeClipboard without testing it.
Color::Color(ClipboardWriter writeClipboard, QWidget *parent)
    : QWidget(parent), m_writeClipboard(writeClipboard ? std::move(writeClipboard) : writeSystemClipboard)
{
    setObjectName(platform::names::kColor);
    setWindowTitle(QStringLiteral("カラーオプション"));
    setFixedSize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    Label1 = channelName(this, "Label1", QStringLiteral("R"), QColor(255, 0, 0), 180);
    HScroll1 = channelBar(this, "HScroll1", 240);
    Label5 = channelValue(this, "Label5", 240);
    Label2 = channelName(this, "Label2", QStringLiteral("G"), QColor(0, 128, 0), 670);
    HScroll2 = channelBar(this, "HScroll2", 720);
    Label6 = channelValue(this, "Label6", 720);
    Label3 = channelName(this, "Label3", QStringLiteral("B"), QColor(0, 0, 255), 1150);
    HScroll3 = channelBar(this, "HScroll3", 1200);
    Label7 = channelValue(this, "Label7", 1200);
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    Picture1->setFrameShape(QFrame::Panel);
    Picture1->setFrameShadow(QFrame::Sunken);
    placeTwips(Picture1, 120, 1680, 2655, 375);
    Command1 = button(this, "Command1", QStringLiteral("クリップボードにコピー"), QStringLiteral("クリップボードにコピーします"),
                      120, 2160, 1935);
    Command2 = button(this, "Command2", QStringLiteral("閉じる"), QStringLiteral("フォームを閉じます"), 2160, 2160, 615);
    Command3 = button(this, "Command3", QStringLiteral("Webセーフカラーに変換"), QStringLiteral("Webセーフカラーに変換します"),
                      120, 2640, 2655);

    // valueChanged comes while the thumb is dragged too, so the label follows it.
    const std::pair<QScrollBar *, QLabel *> pairs[] = {{HScroll1, Label5}, {HScroll2, Label6}, {HScroll3, Label7}};
    for (const auto &[bar, label] : pairs) {
        // Before C++20 a lambda cannot capture a structured binding, hence the plain pointer copy.
        QLabel *shown = label;
        const auto follow = [this, shown](int value) {
            shown->setText(tools::channelHex(value));
            UpdateColourPreview();
        };
        // Both signals may arrive for one movement. That does no harm, since the slot only sets
        // the label and repaints from the bars' current values.
        connect(bar, &QScrollBar::valueChanged, this, follow);
        connect(bar, &QScrollBar::sliderMoved, this, follow);
    }
    connect(Command1, &QPushButton::clicked, this, &Color::copyCode);
    connect(Command2, &QPushButton::clicked, this, &Color::closeWindow);
    connect(Command3, &QPushButton::clicked, this, &Color::makeWebSafe);

    // Load step.
    platform::setFlatLook(Command1);
    platform::setFlatLook(Command2);
    platform::setFlatLook(Command3);
    // The bars already stand at 0 and have sent no signal since the connections were made, so the
    // first label texts are set by hand. Copying at once then gives #000000.
    Label5->setText(QStringLiteral("00"));
    Label6->setText(QStringLiteral("00"));
    Label7->setText(QStringLiteral("00"));
    UpdateColourPreview();
}

// Reads the bars rather than the labels, so it can run whichever channel has changed.
void Color::UpdateColourPreview()
{
    QPalette pal = Picture1->palette();
    pal.setColor(QPalette::Window, QColor(HScroll1->value(), HScroll2->value(), HScroll3->value()));
    Picture1->setPalette(pal);
}

// Joins the labels as they stand: bars at 255, 128 and 0 show FF, 80 and 00, which gives #FF8000.
// A refused copy is reported to the user and changes nothing in the picker.
void Color::copyCode()
{
    const QString code = QStringLiteral("#") + Label5->text() + Label6->text() + Label7->text();
    if (!m_writeClipboard(code))
        platform::messageBox(this, QStringLiteral("クリップボードにコピーできませんでした。"), platform::MsgIcon::Warning);
}

void Color::makeWebSafe()
{
    // All three first: each change below repaints with the others still unrounded.
    const int red = tools::RoundToWebSafe(HScroll1->value());
    const int green = tools::RoundToWebSafe(HScroll2->value());
    const int blue = tools::RoundToWebSafe(HScroll3->value());
    HScroll1->setValue(red);
    HScroll2->setValue(green);
    HScroll3->setValue(blue);
    UpdateColourPreview();
}

void Color::closeWindow()
{
    // Inside an MDI area the parent is the frame around this widget, so the frame is what has to
    // close. Standing alone, the widget closes itself.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace tools
