/*
 * Builds a fixed-size window of three tab pages and writes what the user picks there into a text
 * editor: a frame set, a table or a script. The constructor fills the pages mostly from tables of
 * data, and an entry's index ties its option or button to the text it inserts. Each insert handler
 * asks the m_editor callback for the editor at the click and does not keep the pointer. Places on
 * the pages are measured from the tab control and corrected for the page's offset when the window
 * is shown.
 */
#include "rakuserease.h"

#include "generators/framelayouts.h"
#include "generators/snippets.h"
#include "generators/tablebuilder.h"
#include "markup/wrap.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "platform/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace generators {

using platform::twipsToPixels;

namespace {

struct PictureSpot {
    int left, top, width, height; // twips, from the tab control
};
// In option order.
constexpr PictureSpot kPictureSpots[] = {
    {240, 480, 1035, 1065}, {1440, 480, 1035, 1065}, {2640, 480, 1035, 1065}, {840, 1920, 1035, 1095},
    {2040, 1920, 1035, 1095},
};
// Same order as kPictureSpots and the same left edges, so each option stands under its picture:
// the first picture ends at 480 + 1065 = 1545 and its option starts at 1680.
constexpr int kOptionLeft[] = {240, 1440, 2640, 840, 2040};
constexpr int kOptionTop[] = {1680, 1680, 1680, 3120, 3120};

struct TableField {
    const char *label;
    const char16_t *caption;
    int labelWidth, labelHeight;
    bool autoSize;
    const char *text;
    int top;
};
// The row order is bound to the texts array in the constructor, which takes Text1 to Text6 by
// index; moving a row alone would point a member at another row's box.
constexpr TableField kTableFields[] = {
    {"Label1", u"テーブルの縦の数", 1410, 180, true, "Text1", 600},
    {"Label2", u"テーブルの横の数", 1410, 180, true, "Text2", 1080},
    {"Label4", u"テーブルの線の太さ", 1545, 180, true, "Text3", 1560},
    {"Label3", u"テーブルの線の色", 1410, 180, true, "Text4", 2040},
    {"Label5", u"テーブルの縦の長さ", 1575, 255, false, "Text5", 2520},
    {"Label6", u"テーブルの横の長さ", 1575, 255, false, "Text6", 3000},
};

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

QPixmap RakuSerease::layoutPicture(int index, QSize size)
{
    QPixmap picture(size);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    // A one-pixel outline drawn with width w covers w + 1 pixels, so the last column and row lie
    // at the size minus one.
    const int w = size.width() - 1, h = size.height() - 1;
    // The page's outline, then the lines that split it as the layout's frame set does.
    p.drawRect(0, 0, w, h);
    // The divisions follow the 30%,70% of the frame sets. A size of 101 by 101 gives w = h = 100,
    // so left and top are both 30.
    const int left = w * 3 / 10, top = h * 3 / 10;
    switch (index) {
    case 0: p.drawLine(left, 0, left, h); break;
    case 1: p.drawLine(0, top, w, top); break;
    case 2:
        p.drawLine(0, top, w, top);
        p.drawLine(left, top, left, h);
        break;
    case 3:
        p.drawLine(left, 0, left, h);
        p.drawLine(left, h / 3, w, h / 3);
        p.drawLine(left, h * 2 / 3, w, h * 2 / 3);
        break;
    case 4: {
        p.drawLine(0, top, w, top);
        p.drawLine(left, top, left, h);
        // The 60%,40% split is taken from the height below top only: with h = 100 and top = 30 it
        // falls at 30 + 70 * 6 / 10 = 72.
        const int split = top + (h - top) * 6 / 10;
        p.drawLine(left, split, w, split);
        break;
    }
    default: break;
    }
    return picture;
}

RakuSerease::RakuSerease(std::function<platform::TextBox *()> editor, QWidget *parent)
    : QWidget(parent), m_editor(std::move(editor))
{
    setObjectName(platform::names::kRakuSerease);
    setWindowTitle(QStringLiteral("楽々シリーズ"));
    setFixedSize(twipsToPixels(kInnerWidthTwips), twipsToPixels(kInnerHeightTwips));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    platform::placeTwips(SSTab1, 120, 120, 3855, 3855);
    auto *framePage = new QWidget;
    framePage->setObjectName(QStringLiteral("FramePage"));
    auto *tablePage = new QWidget;
    tablePage->setObjectName(QStringLiteral("TablePage"));
    auto *scriptPage = new QWidget;
    scriptPage->setObjectName(QStringLiteral("ScriptPage"));
    SSTab1->addTab(framePage, QStringLiteral("フレーム"));
    SSTab1->addTab(tablePage, QStringLiteral("テーブル"));
    SSTab1->addTab(scriptPage, QStringLiteral("JavaScript "));

    Command2 = makeButton(this, QStringLiteral("Command2"), QStringLiteral("閉じる"));
    Command2->setToolTip(QStringLiteral("フォームを閉じます"));
    platform::placeTwips(Command2, 1680, 4080, 975, 255);
    connect(Command2, &QPushButton::clicked, this, &RakuSerease::closeWindow);

    // Page "フレーム": each picture above its option, from the one table of layouts.
    const auto &layouts = generators::frameLayouts();
    // Bounded by the member arrays too, which have five places like the position tables, so a
    // further layout would get no option rather than run past them.
    for (size_t i = 0; i < layouts.size() && i < layoutOptions.size(); ++i) {
        const PictureSpot &spot = kPictureSpots[i];
        auto *image = new QLabel(framePage);
        image->setObjectName(layouts[i].image);
        image->setPixmap(layoutPicture(int(i), QSize(twipsToPixels(spot.width), twipsToPixels(spot.height))));
        placeOnPage(image, spot.left, spot.top, spot.width, spot.height);
        layoutImages[i] = image;

        auto *option = new QRadioButton(layouts[i].caption, framePage);
        option->setObjectName(layouts[i].option);
        placeOnPage(option, kOptionLeft[i], kOptionTop[i], 1095, 255);
        // The designed width was measured for a narrower font; a caption is never cut short.
        option->resize(qMax(option->width(), option->sizeHint().width()), option->height());
        layoutOptions[i] = option;
    }
    Command1 = makeButton(framePage, QStringLiteral("Command1"), QStringLiteral("決定"));
    Command1->setToolTip(QStringLiteral("選択したフレームを作成します"));
    placeOnPage(Command1, 1560, 3480, 975, 255);
    connect(Command1, &QPushButton::clicked, this, &RakuSerease::insertFrameLayout);

    // Page "テーブル".
    std::array<QLineEdit **, 6> texts = {&Text1, &Text2, &Text3, &Text4, &Text5, &Text6};
    for (size_t i = 0; i < std::size(kTableFields); ++i) {
        const TableField &field = kTableFields[i];
        auto *label = new QLabel(QString::fromUtf16(field.caption), tablePage);
        label->setObjectName(QLatin1String(field.label));
        // The captions were laid out for a font of about 11 pixels; in a bigger one they would
        // run under the text boxes.
        QFont small = label->font();
        small.setPixelSize(11);
        label->setFont(small);
        placeOnPage(label, 480, field.top, field.labelWidth, field.labelHeight);
        // Must follow setFont, as the size comes from the text in the current font.
        if (field.autoSize)
            label->adjustSize();
        auto *text = new QLineEdit(tablePage);
        text->setObjectName(QLatin1String(field.text));
        placeOnPage(text, 2040, field.top, 1335, 270);
        *texts[i] = text;
    }
    // tableInputError does not ask for a colour, so without this default an untouched field would
    // give an empty BORDERCOLOR.
    Text4->setText(QStringLiteral("#000000"));
    Command3 = makeButton(tablePage, QStringLiteral("Command3"), QStringLiteral("挿入"));
    placeOnPage(Command3, 1440, 3360, 1215, 375);
    connect(Command3, &QPushButton::clicked, this, &RakuSerease::insertTable);

    // Page "JavaScript ": one button a snippet.
    const auto &snippets = generators::scriptSnippets();
    for (size_t i = 0; i < snippets.size(); ++i) {
        QPushButton *button = makeButton(scriptPage, snippets[i].button, snippets[i].caption);
        placeOnPage(button, 720, snippets[i].topTwips, 2415, 375);
        connect(button, &QPushButton::clicked, this, [this, i] { insertSnippet(int(i)); });
        snippetButtons.push_back(button);
    }

    // Load step: the flat look on the buttons and text boxes.
    for (QPushButton *b : {Command1, Command2, Command3})
        platform::setFlatLook(b);
    for (QPushButton *b : snippetButtons)
        platform::setFlatLook(b);
    for (QLineEdit *t : {Text1, Text2, Text3, Text4, Text5, Text6})
        platform::setFlatLook(t);
    SSTab1->setCurrentIndex(0);
}

void RakuSerease::placeOnPage(QWidget *control, int left, int top, int width, int height)
{
    // The control has to be a direct child of its page, since placePageControls takes
    // parentWidget() for the page. The place set here still lacks the page's offset.
    m_pagePlaces.push_back({control, QRect(left, top, width, height)});
    platform::placeTwips(control, left, top, width, height);
}

void RakuSerease::placePageControls()
{
    for (const PagePlace &place : m_pagePlaces) {
        QWidget *page = place.control->parentWidget();
        const QPoint offset = page->mapTo(SSTab1, QPoint(0, 0));
        // Worked out from the stored twips, not from the present position, so showing the window
        // again does not add the offset twice. Only the position changes, which keeps the sizes
        // fitted in the constructor. With a page offset of (2, 24), a control meant for pixel (32,
        // 64) goes to (30, 40).
        place.control->move(twipsToPixels(place.twips.x()) - offset.x(), twipsToPixels(place.twips.y()) - offset.y());
    }
}

void RakuSerease::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Where the pages start inside the tab control is known once it is laid out.
    placePageControls();
}

void RakuSerease::insertFrameLayout()
{
    platform::TextBox *editor = m_editor ? m_editor() : nullptr;
    if (!editor)
        return;
    // The options share one parent, so Qt lets at most one be checked. With none checked nothing
    // is inserted and the editor just gets the focus.
    for (size_t i = 0; i < layoutOptions.size(); ++i) {
        if (layoutOptions[i]->isChecked()) {
            markup::WrapSelection(editor, QString(), generators::frameLayoutBlock(int(i)));
            return;
        }
    }
    editor->setFocus(Qt::OtherFocusReason);
}

void RakuSerease::insertTable()
{
    // Filled by position, so the order must match the members of TableInput.
    const generators::TableInput input{Text1->text(), Text2->text(), Text3->text(),
                                       Text4->text(), Text5->text(), Text6->text()};
    // Checked before an editor is asked for, so wrong input is reported even when there is none to
    // write into.
    if (const std::optional<QString> error = generators::tableInputError(input)) {
        platform::messageBox(this, *error, platform::MsgIcon::Warning, platform::MsgButtons::Ok,
                             generators::kTableErrorTitle);
        return;
    }
    platform::TextBox *editor = m_editor ? m_editor() : nullptr;
    if (!editor)
        return;
    // The whole table as one change: one undo step, and the cost of its text only.
    QString text = editor->selText();
    // The selected text stays and the table follows it: a selection of abc becomes abc and then
    // the TABLE tag, with nothing between.
    generators::appendTableText(text, input);
    editor->replaceSelection(text);
}

void RakuSerease::insertSnippet(int index)
{
    platform::TextBox *editor = m_editor ? m_editor() : nullptr;
    const auto &snippets = generators::scriptSnippets();
    if (!editor || index < 0 || index >= int(snippets.size()))
        return;
    markup::WrapSelection(editor, QStringLiteral("\r\n"), generators::snippetText(snippets[size_t(index)]));
}

void RakuSerease::closeWindow()
{
    // Inside an MDI area the parent is the subwindow, and closing that takes the frame along;
    // standing alone, the widget closes itself.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace generators
