#include "tool.h"

#include "platform/geometry.h"

#include <QComboBox>
#include <QLabel>

namespace {
QComboBox *makeCombo(QWidget *parent, const char *name, const QString &text, const QString &tip, int top)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setEditText(text);
    combo->setToolTip(tip);
    platform::placeTwips(combo, 120, top, 1815, 315);
    return combo;
}
} // namespace

Tool::Tool(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Tool"));
    setWindowTitle(QStringLiteral("ツールバー"));
    Combo1 = makeCombo(this, "Combo1", QStringLiteral("（＾＾"), QStringLiteral("顔文字などを追加します"), 3720);
    Combo4 = makeCombo(this, "Combo4", QStringLiteral("black"), QStringLiteral("選択範囲のテキストの色を変えます"), 4200);
    Combo2 = makeCombo(this, "Combo2", QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("選択範囲のフォント名を変えます"), 4680);
    Label1 = new QLabel(QStringLiteral("文字行数：0"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    platform::placeTwips(Label1, 600, 5880, 1300, 240);
}
