/*
 * Builds the fixed-size window where the user types one line of text, picks a slot with a slider
 * and hands both to the function given at construction. Line breaks are dealt with on entry: the
 * validator on Text1 calls oneLineTag, which turns each into a blank and carries the caret along,
 * so registerText passes the text on as it stands. The window stores nothing itself, and
 * registering leaves it open.
 */
#include "tagentry.h"

#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSlider>
#include <QValidator>

namespace markup {

namespace {

// Keeps the entry to one line however text comes in: typed, pasted, dropped or from an input
// method.
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Repairs instead of refusing: the text and caret are changed in place and the answer is
    // Acceptable, so the field takes over the repaired line and a paste with breaks is not lost.
    State validate(QString &input, int &pos) const override
    {
        if (input.contains(u'\r') || input.contains(u'\n'))
            input = oneLineTag(input, &pos);
        return Acceptable;
    }
};

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(platform::twipsToPixels(left), platform::twipsToPixels(top));
    label->adjustSize();
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    platform::placeTwips(button, left, 1800, width, 375);
    return button;
}

} // namespace

TagEntry::TagEntry(Register registerTag, QWidget *parent) : QWidget(parent), m_register(std::move(registerTag))
{
    setObjectName(platform::names::kTagEntry);
    setWindowTitle(QStringLiteral("タグ登録"));
    setFixedSize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    Label1 = makeLabel(this, "Label1", QStringLiteral("登録するタグ"), 240, 240);
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSizeF(9.75);
    Text1->setFont(font);
    platform::placeTwips(Text1, 240, 480, 1935, 270);
    // setValidator does not take ownership; Text1 as the parent deletes the validator with the
    // field.
    Text1->setValidator(new OneLineValidator(Text1));

    Label2 = makeLabel(this, "Label2", QStringLiteral("登録する番号"), 240, 960);
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    Slider1->setRange(1, 12);
    Slider1->setValue(1);
    Slider1->setSingleStep(1);
    // From 1, page steps lead to 6, 11 and then 12, where the range stops them.
    Slider1->setPageStep(5);
    Slider1->setTickInterval(1);
    Slider1->setTickPosition(QSlider::TicksBelow);
    platform::placeTwips(Slider1, 120, 1200, 2175, 375);
    // The ticks alone do not say which of twelve is chosen.
    slotNumber = new QLabel(this);
    slotNumber->setObjectName(QStringLiteral("SlotNumber"));
    slotNumber->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    platform::placeTwips(slotNumber, 1560, 960, 615, 240);
    const auto showNumber = [this](int value) { slotNumber->setText(QString::number(value)); };
    // valueChanged comes only with a change, so the first number is written here.
    showNumber(Slider1->value());
    connect(Slider1, &QSlider::valueChanged, this, showNumber);

    Command1 = makeButton(this, "Command1", QStringLiteral("登録する"), 240, 1095);
    Command2 = makeButton(this, "Command2", QStringLiteral("閉じる"), 1440, 735);
    connect(Command1, &QPushButton::clicked, this, &TagEntry::registerText);
    connect(Command2, &QPushButton::clicked, this, &TagEntry::closeWindow);

    // Load step.
    platform::setFlatLook(Command1);
    platform::setFlatLook(Command2);
    platform::setFlatLook(Text1);
}

// Each offset is compared in terms of text, not of the shorter result. For "a", CR, LF, "b" and
// position 3, the pair at 1 and 2 lies before it, so the result is "a b" with position 2. Position
// 2, between CR and LF, stays 2.
QString oneLineTag(const QString &text, int *position)
{
    QString line;
    line.reserve(text.size());
    // Without a position this is 0, and no pair can then lower it.
    const int at = position ? *position : 0;
    int moved = at;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // The pair is one blank: a place after its CR or its LF is after the blank.
            if (i + 1 < at)
                --moved;
            line += u' ';
            ++i;
        } else {
            line += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
        }
    }
    if (position)
        *position = moved;
    return line;
}

void TagEntry::registerText()
{
    // The text and the slot stay, so the same text can go to another slot at once.
    const int slot = Slider1->value();
    // The slider's range already gives 1 to 12; the test keeps that promise to m_register if the
    // range changes. Calling an empty function would throw.
    if (slot < 1 || slot > 12 || !m_register)
        return;
    m_register(slot, Text1->text());
}

void TagEntry::closeWindow()
{
    // Inside an MDI area the parent is the subwindow framing this widget, and the frame has to
    // close with it.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace markup
