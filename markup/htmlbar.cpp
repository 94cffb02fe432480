#include "htmlbar.h"

#include "platform/geometry.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

HTMLBar::HTMLBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("HTMLBar"));
    setWindowTitle(QStringLiteral("タグバー"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    platform::placeTwips(SSTab1, 0, 120, 8775, 1455);
    const char *captions[] = {"HTML 基本", "HTML 普段", "HTML 普段２", "登録用"};
    for (const char *caption : captions) {
        auto *page = new QWidget;
        SSTab1->addTab(page, QString::fromUtf8(caption));
    }

    QWidget *userPage = SSTab1->widget(3);
    const int lefts[] = {180, 1620, 3060, 4500, 5940, 7380};
    for (int i = 0; i < 12; ++i) {
        auto *button = new QPushButton(userPage);
        button->setObjectName(QStringLiteral("Command%1").arg(62 + i));
        platform::placeOnTabTwips(button, lefts[i % 6], i < 6 ? 480 : 960, 1215, 255);
        userTagButtons[size_t(i)] = button;
    }

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    platform::placeTwips(Label1, 0, 1680, 8775, 240);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    platform::placeTwips(Label2, 0, 1920, 8775, 240);
}

QPushButton *HTMLBar::userTagButton(int slot) const
{
    if (slot < 1 || slot > 12)
        return nullptr;
    return userTagButtons[size_t(slot - 1)];
}
