/*
 * Builds the JavaScript editor window: SideEditor makes the word lists and Text1 from the design,
 * and this code adds two tab pages of keyword buttons, a description line and the save and close
 * buttons. One table row serves each keyword button: a click wraps the selection in Text1 with the
 * row's texts, and a mouse move over it reaches eventFilter(), which looks the row up in m_rows
 * and shows its description in Label3.
 */
#include "jseditor.h"

#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/sideeditorrules.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace side_editors {

namespace {

side_editors::SideEditorDesign design()
{
    side_editors::SideEditorDesign d;
    d.name = platform::names::kJSEditer;
    d.caption = QStringLiteral("JavaScriptエディタ");
    d.clientTwips = QSize(JSEditer::kInnerWidthTwips, JSEditer::kInnerHeightTwips);
    d.firstLabel = QStringLiteral("オブジェクト");
    d.secondLabel = QStringLiteral("メソッド・プロパティ");
    d.firstList = QStringLiteral("Text/Object.txt");
    d.secondList = QStringLiteral("Text/Property.txt");
    d.label1 = QRect(60, 120, 900, 180);
    d.list1 = QRect(60, 360, 2055, 2400);
    d.label2 = QRect(2220, 120, 1410, 180);
    d.list2 = QRect(2220, 360, 2295, 2400);
    d.text1 = QRect(4620, 360, 2895, 4815);
    d.filter = QStringLiteral("js(*.js)|*.js|すべて(*.*)|*.*");
    d.closingQuestion = QStringLiteral("ＪＳエディタの内容が変更しています。保存しますか？");
    d.escape = platform::Unencodable::JavaScriptEscape;
    return d;
}

// The bottom edge is at 4920 + 255 = 5175 twips, level with that of Text1 (360 + 4815).
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    platform::placeTwips(button, left, 4920, width, 255);
    return button;
}

// A caption wider than its button gets a smaller size rather than being cut off.
void fitCaption(QPushButton *button)
{
    // Goes down half a point at a time until the text and 12 pixels of margin fit, or the size is
    // 7 or less: from 9 points at most four steps. A caption too wide even then stays too wide.
    QFont font = button->font();
    while (font.pointSizeF() > 7 && QFontMetrics(font).horizontalAdvance(button->text()) + 12 > button->width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    button->setFont(font);
}

} // namespace

JSEditer::JSEditer(QWidget *parent) : SideEditor(design(), parent)
{
    Label4 = new QLabel(QStringLiteral("編集"), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->move(platform::twipsToPixels(4620), platform::twipsToPixels(120));
    Label4->adjustSize();

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    platform::placeTwips(SSTab1, 60, 2880, 4455, 1620);
    SSTab1->addTab(new QWidget, QStringLiteral("構文"));
    SSTab1->addTab(new QWidget, QStringLiteral("イベント"));
    for (const side_editors::InsertButton &row : side_editors::scriptKeywordButtons()) {
        // The page is the tab index in the order added above: 0 or 1.
        auto *b = new QPushButton(row.caption, SSTab1->widget(row.page));
        b->setObjectName(row.name);
        platform::placeOnTabTwips(b, row.twips.x(), row.twips.y(), row.twips.width(), row.twips.height());
        // Must follow the placing, since it measures against the button's width.
        fitCaption(b);
        // Every move over a button shows its description, not only entering it.
        b->setMouseTracking(true);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this,
                [this, &row] { side_editors::WrapScriptSelection(Text1, row.open, row.close); });
        m_buttons.insert(row.name, b);
        // Holds the row's address, as the click handler does, so the table must last as long as
        // the window.
        m_rows.insert(b, &row);
    }

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    // Keeps angle brackets in a description from being read as markup.
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label3->setLineWidth(1);
    // One line high: of a longer description the first line shows.
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    platform::placeTwips(Label3, 60, 4560, 4455, 255);

    Command25 = makeButton(this, "Command25", QStringLiteral("ＪＳファイルとして保存"), 60, 2295);
    Command26 = makeButton(this, "Command26", QStringLiteral("終了"), 2400, 1095);
    connect(Command25, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(Command26, &QPushButton::clicked, this, &JSEditer::closeWindow);
}

void JSEditer::ShowDescription(const QString &text)
{
    Label3->setText(text);
}

QList<QWidget *> JSEditer::flatControls() const
{
    // Load() gives these the flat look; the keyword buttons are not among them.
    return {Command25, Command26, Text1};
}

bool JSEditer::eventFilter(QObject *watched, QEvent *event)
{
    // Nothing clears the line when the pointer leaves: a description stays until another replaces
    // it. An object without a row gives null and is passed over.
    if (event->type() == QEvent::MouseMove)
        if (const side_editors::InsertButton *row = m_rows.value(watched))
            ShowDescription(row->description);
    // Returning true instead would keep the event from the button itself.
    return SideEditor::eventFilter(watched, event);
}

} // namespace side_editors
