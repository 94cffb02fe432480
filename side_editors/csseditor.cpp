/*
 * Builds the CSS editor window on top of SideEditor. The base makes the labels, both word lists
 * and Text1 from the design handed to it, so the constructor body here can already use Text1. It
 * adds a frame, insert buttons that wrap the selection in Text1, and buttons that leave saving and
 * closing to the base.
 */
#include "csseditor.h"

#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/textbox.h"
#include "side_editors/sideeditorrules.h"

#include <QFrame>
#include <QPushButton>

namespace side_editors {

namespace {

side_editors::SideEditorDesign design()
{
    side_editors::SideEditorDesign d;
    d.name = platform::names::kCSSEditer;
    d.caption = QStringLiteral("CSSエディタ");
    d.clientTwips = QSize(CSSEditer::kInnerWidthTwips, CSSEditer::kInnerHeightTwips);
    d.firstLabel = QStringLiteral("要素");
    d.secondLabel = QStringLiteral("プロパティ");
    d.firstList = QStringLiteral("Text/Tag.txt");
    d.secondList = QStringLiteral("Text/Element.txt");
    d.label1 = QRect(180, 120, 360, 180);
    d.list1 = QRect(60, 360, 2055, 2400);
    d.label2 = QRect(2340, 120, 780, 180);
    d.list2 = QRect(2220, 360, 2535, 2400);
    d.text1 = QRect(60, 2880, 4695, 1695);
    d.filter = QStringLiteral("css(*.css)|*.css|すべて(*.*)|*.*");
    d.closingQuestion = QStringLiteral("ＣＳＳエディタの内容が変更しています。保存しますか？");
    // The base hands this mode to its document, for characters the code page cannot hold.
    d.escape = platform::Unencodable::CssEscape;
    return d;
}

} // namespace

CSSEditer::CSSEditer(QWidget *parent) : SideEditor(design(), parent)
{
    // Drawn first, so that the buttons lie on top of its border.
    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Spans 4680 to 5655 twips down, so the save and close row at 5280 to 5535 falls inside it.
    platform::placeTwips(Frame1, 360, 4680, 3975, 975);

    for (const side_editors::InsertButton &row : side_editors::styleButtons()) {
        auto *b = new QPushButton(row.caption, this);
        b->setObjectName(row.name);
        platform::placeTwips(b, row.twips.x(), row.twips.y(), row.twips.width(), row.twips.height());
        // The handler keeps a reference to row, so the table must outlive the window.
        connect(b, &QPushButton::clicked, this,
                [this, &row] { side_editors::WrapScriptSelection(Text1, row.open, row.close); });
    }
    // Finds the buttons by the object names given in the loop; a name without a row leaves its
    // pointer null.
    const auto byName = [this](const char *name) { return findChild<QPushButton *>(QLatin1String(name), Qt::FindDirectChildrenOnly); };
    Command1 = byName("Command1");
    Command2 = byName("Command2");
    Command3 = byName("Command3");
    Command4 = byName("Command4");
    Command6 = new QPushButton(QStringLiteral("CSSファイルとして保存"), this);
    Command6->setObjectName(QStringLiteral("Command6"));
    platform::placeTwips(Command6, 480, 5280, 2295, 255);
    Command5 = new QPushButton(QStringLiteral("終了"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    platform::placeTwips(Command5, 2880, 5280, 975, 255);
    // A cancelled or failed save leaves changed text counted as changed, so closing still asks.
    connect(Command6, &QPushButton::clicked, this, [this] { saveAs(); });
    connect(Command5, &QPushButton::clicked, this, &CSSEditer::closeWindow);
}

QList<QWidget *> CSSEditer::flatControls() const
{
    return {Command1, Command2, Command3, Command4, Command5, Command6, Text1};
}

} // namespace side_editors
