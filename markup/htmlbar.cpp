#include "htmlbar.h"

#include "markup/tagbartable.h"
#include "markup/wrap.h"
#include "platform/geometry.h"
#include "platform/names.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabWidget>

namespace markup {

namespace {

// A button that shows its caption as written: a registered "&nbsp;" reads "&nbsp;", not an
// underlined "n", and takes no access key from the menus.
class CaptionButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.replace(QLatin1Char('&'), QLatin1String("&&"));
        painter.drawControl(QStyle::CE_PushButton, option);
    }
};

QLabel *makeLabel(QWidget *parent, const char *name, int top)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    // Tags are shown as text, never rendered.
    label->setTextFormat(Qt::PlainText);
    platform::placeTwips(label, 0, top, 8775, 240);
    return label;
}

} // namespace

HTMLBar::HTMLBar(EditorProvider editor, QWidget *parent) : QWidget(parent), m_editor(std::move(editor))
{
    setObjectName(platform::names::kHTMLBar);
    setWindowTitle(QStringLiteral("タグバー"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    platform::placeTwips(SSTab1, 0, 120, 8775, 1455);
    for (const char16_t *caption : {u"HTML 基本", u"HTML 普段", u"HTML 普段２", u"登録用"})
        SSTab1->addTab(new QWidget, QString::fromUtf16(caption));

    // Made before the buttons, so that a button lies on top where the design overlaps them.
    QWidget *formPage = SSTab1->widget(2);
    Combo1 = new QComboBox(formPage);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->addItems(markup::inputTypes());
    Combo1->setEditText(QStringLiteral("text"));
    platform::placeOnTabTwips(Combo1, 2520, 480, 1095, 300);
    Option1 = new QRadioButton(QStringLiteral("rows"), formPage);
    Option1->setObjectName(QStringLiteral("Option1"));
    platform::placeOnTabTwips(Option1, 4920, 480, 855, 255);
    Option2 = new QRadioButton(QStringLiteral("cols"), formPage);
    Option2->setObjectName(QStringLiteral("Option2"));
    platform::placeOnTabTwips(Option2, 4920, 770, 855, 255);

    for (const markup::TagBarButton &row : markup::tagBarButtons()) {
        auto *b = new CaptionButton(row.caption, SSTab1->widget(row.tab));
        b->setObjectName(row.name);
        platform::placeOnTabTwips(b, row.twips.x(), row.twips.y(), row.twips.width(), row.twips.height());
        // Every move over a button updates the labels, not only entering it.
        b->setMouseTracking(true);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, &row, b] { insert(row, b); });
        m_rows.insert(b, &row);
        m_buttons.insert(row.name, b);
    }
    for (int slot = 1; slot <= 12; ++slot)
        userTagButtons[size_t(slot - 1)] = m_buttons.value(QStringLiteral("Command%1").arg(61 + slot));

    Label1 = makeLabel(this, "Label1", 1680);
    Label2 = makeLabel(this, "Label2", 1920);

    // Load step.
    Option1->setChecked(true);
}

QPushButton *HTMLBar::button(const QString &name) const
{
    return m_buttons.value(name);
}

QPushButton *HTMLBar::userTagButton(int slot) const
{
    if (slot < 1 || slot > 12)
        return nullptr;
    return userTagButtons[size_t(slot - 1)];
}

void HTMLBar::setUserTagCaption(int slot, const QString &caption)
{
    QPushButton *b = userTagButton(slot);
    if (!b)
        return;
    b->setText(caption);
    // setText makes an access key of an "&" in the text; a user tag has none.
    b->setShortcut(QKeySequence());
    // Without a name of its own, a button is read by its text with each "&" taken as a marker.
    b->setAccessibleName(caption);
}

markup::TagBarTexts HTMLBar::textsOf(const markup::TagBarButton &row, const QPushButton *b) const
{
    return markup::tagBarTexts(row, Combo1->currentText(), Option1->isChecked(), b->text());
}

void HTMLBar::insert(const markup::TagBarButton &row, const QPushButton *b)
{
    const markup::TagBarTexts texts = textsOf(row, b);
    markup::WrapSelection(m_editor ? m_editor() : nullptr, texts.open, texts.close);
}

void HTMLBar::pointAt(const markup::TagBarButton &row, const QPushButton *b)
{
    if (!row.hover)
        return;
    setTagText(textsOf(row, b).tagText);
    // A user tag has no description: the last one stays.
    if (row.source != markup::TagBarSource::UserTag)
        setDescription(row.description);
}

void HTMLBar::setTagText(const QString &text)
{
    Label1->setText(text);
}

void HTMLBar::setDescription(const QString &text)
{
    Label2->setText(text);
}

bool HTMLBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove)
        if (const markup::TagBarButton *row = m_rows.value(watched))
            pointAt(*row, static_cast<QPushButton *>(watched));
    return QWidget::eventFilter(watched, event);
}

} // namespace markup
