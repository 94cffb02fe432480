/*
 * Shows the recorded history as a two-column list and asks, by signal, for the chosen path to be
 * opened. The constructor builds the list and both buttons, connects them, and only then loads the
 * rows, since loading fills the list and restyles the buttons. Opening is left to whoever receives
 * openRequested; nothing here touches the chosen file or closes the window afterwards.
 */
#include "recently.h"

#include "documents/recentfiles.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/twips.h"

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>

namespace documents {

namespace {

// Both buttons share one row and size, so only left differs: 3660 + 1335 ends at 4995, 150 twips
// before the second at 5145, whose right edge, 6480, lines up with the list's (120 + 6360).
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    platform::placeTwips(button, left, 3500, 1335, 375);
    return button;
}

} // namespace

Recently::Recently(const QString &historyPath, QWidget *parent) : QWidget(parent)
{
    setObjectName(platform::names::kRecently);
    setWindowTitle(QStringLiteral("最近使ったファイル"));
    setFixedSize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    platform::placeTwips(ListView1, 120, 120, 6360, 3260);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("ファイル名"), QStringLiteral("更新日")});
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long path scrolls sideways rather than squeezing the date out of sight.
    ListView1->header()->setStretchLastSection(false);
    // The columns take 4050 + 2250 = 6300 of the list's 6360 twips.
    ListView1->setColumnWidth(0, platform::twipsToPixels(4050));
    ListView1->setColumnWidth(1, platform::twipsToPixels(2250));

    Command1 = makeButton(this, "Command1", QStringLiteral("開く"), 3660);
    Command2 = makeButton(this, "Command2", QStringLiteral("閉じる"), 5145);

    connect(Command1, &QPushButton::clicked, this, &Recently::openSelected);
    connect(Command2, &QPushButton::clicked, this, &Recently::closeWindow);

    load(historyPath);
}

void Recently::load(const QString &historyPath)
{
    const RecentFiles::HistoryRead read = RecentFiles::readHistory(historyPath);
    QList<QTreeWidgetItem *> items;
    items.reserve(read.rows.size());
    for (const RecentFiles::HistoryRow &row : read.rows)
        items.append(new QTreeWidgetItem(QStringList{row.path, row.date}));
    // Rows go in before the result is checked, so a history whose last entry lacks its date still
    // shows everything read. The list owns the items from here on.
    ListView1->addTopLevelItems(items);

    m_loadedOk = read.ok;
    if (!read.ok) {
        platform::messageBox(parentWidget(), QStringLiteral("履歴ファイルが開けません。"), platform::MsgIcon::Warning);
        return;
    }
    platform::setFlatLook(Command1);
    platform::setFlatLook(Command2);
}

void Recently::openSelected()
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    if (selected.isEmpty())
        return;
    // A history line such as ",d1" gives a row with an empty path, which is not passed on.
    const QString path = selected.constFirst()->text(0);
    if (!path.isEmpty())
        emit openRequested(path);
}

void Recently::closeWindow()
{
    // Within an MDI area the surrounding subwindow must close, not just this widget inside it.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace documents
