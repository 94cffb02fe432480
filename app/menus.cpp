#include "menus.h"

#include "app/mainwindow.h"
#include "documents/filecommands.h"
#include "editor/editcommands.h"
#include "markup/markuptable.h"
#include "markup/wrap.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace app {
namespace {

// A command the frame has for this item; items without one stay disabled.
using Command = void (*)(Main *);

struct MenuRow {
    const char *menu;      // object name of the menu it belongs to
    const char *name;      // object name of the item; "-" rows are separators named like "Line1"
    const char16_t *caption;
    const char *shortcut;  // key sequence in portable text, or nullptr
    Command command;
};

void newCmd(Main *f) { documents::newDocument(*f); }
void newHtmlCmd(Main *f) { documents::newHtmlDocument(*f); }
void openCmd(Main *f) { documents::openDocument(*f); }
void overwriteCmd(Main *f) { documents::overwriteSave(*f); }
void saveAsCmd(Main *f) { documents::saveAs(*f); }
void recentCmd(Main *f) { f->showRecently(); }
void printSetCmd(Main *f) { f->printerSetup(); }
void printCmd(Main *f) { f->print(); }
void previewCmd(Main *f) { f->openPreviewExternally(); }
void undo(Main *f) { f->commandUndo(); }
void redo(Main *f) { f->commandRedo(); }
void cutCmd(Main *f) { editor::cut(f->editor()); }
void copyCmd(Main *f) { editor::copy(f->editor()); }
void pasteCmd(Main *f) { editor::paste(f->editor()); }
void deleteCmd(Main *f) { editor::deleteSelection(f->editor()); }
void selectAllCmd(Main *f) { editor::selectAll(f->editor()); }
void dateCmd(Main *f) { editor::insertDateTime(f->editor()); }
void endCmd(Main *f) { f->close(); }
void toolbarCmd(Main *f) { f->showToolWindowAtDefault(); }
void tagbarCmd(Main *f) { f->showHTMLBarAtDefault(); }
void browserCmd(Main *f) { f->showBrowseAtDefault(); }
void topCmd(Main *f) { f->toggleTopWindow(); }
void optionsCmd(Main *f) { f->showOptions(); }
void hiragana(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Hiragana); }
void katakana(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Katakana); }
void hankaku(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::HalfWidth); }
void zenkaku(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::FullWidth); }
void upper(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Upper); }
void lower(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Lower); }

const MenuRow kFileRows[] = {
    {"File", "New_Create", u"新規作成(&N)", nullptr, newCmd},
    {"File", "html_New_Create", u"ＨＴＭＬで新規作成(&H)", nullptr, newHtmlCmd},
    {"File", "Open", u"開く(&O)", nullptr, openCmd},
    {"File", "SaveAttachment", u"上書き保存(&S)", nullptr, overwriteCmd},
    {"File", "Save", u"名前を付けて保存(&A)", nullptr, saveAsCmd},
    {"File", "Recent", u"最近使ったファイル(&R)", nullptr, recentCmd},
    {"File", "Line1", u"-", nullptr, nullptr},
    {"File", "Print_Set", u"印刷ページ設定(&T)", nullptr, printSetCmd},
    {"File", "Print", u"印刷(&P)", nullptr, printCmd},
    {"File", "Line2", u"-", nullptr, nullptr},
    {"File", "End", u"終了(&X)", nullptr, endCmd},
    {"Edit", "Undo", u"元に戻す(&U)", "Ctrl+Z", undo},
    {"Edit", "Redo", u"繰り返し(&R)", "Ctrl+Y", redo},
    {"Edit", "Line3", u"-", nullptr, nullptr},
    {"Edit", "Cut", u"切り取り(&T)", "Ctrl+X", cutCmd},
    {"Edit", "Copy", u"コピー(&C)", "Ctrl+C", copyCmd},
    {"Edit", "Paste", u"貼り付け(&P)", "Ctrl+V", pasteCmd},
    {"Edit", "Delete", u"削除(&L)", "Del", deleteCmd},
    {"Edit", "Line4", u"-", nullptr, nullptr},
    {"Edit", "Find", u"検索(&F)", nullptr, nullptr},
    {"Edit", "All_Choice", u"全て選択(&A)", nullptr, selectAllCmd},
    {"Edit", "Date", u"日付と時刻(&D)", nullptr, dateCmd},
    {"Visible", "Toolbar", u"ツールバー(&T)", nullptr, toolbarCmd},
    {"Visible", "Tagbar", u"タグバー(&G)", nullptr, tagbarCmd},
    {"Visible", "Browser", u"ブラウザ(&B)", nullptr, browserCmd},
    {"Visible", "Top_Window", u"常に手前に表示(&W)", nullptr, topCmd},
};

const MenuRow kConversionRows[] = {
    {"Choice_Field", "Hiragana", u"ひらがな(&H)", nullptr, hiragana},
    {"Choice_Field", "Katakana", u"カタカナ(&K)", nullptr, katakana},
    {"Choice_Field", "Hankaku", u"半角(&N)", nullptr, hankaku},
    {"Choice_Field", "Zenakaku", u"全角(&Z)", nullptr, zenkaku},
    {"Choice_Field", "Oomoji", u"大文字(&O)", nullptr, upper},
    {"Choice_Field", "Komoji", u"小文字(&K)", nullptr, lower},
};

const MenuRow kOptionRows[] = {
    {"Option", "Rakuraku_Serease", u"楽々シリーズ(&S)", nullptr, nullptr},
    {"Option", "JavaScript_Edit", u"JavaScriptエディタ(&J)", nullptr, nullptr},
    {"Option", "CSS_Edit", u"CSSエディタ(&C)", nullptr, nullptr},
    {"Option", "ReadCSV", u"CSVファイルをテーブルとして読み込む(&R)", nullptr, nullptr},
    {"Option", "Sub_Option", u"オプション(&O)", nullptr, optionsCmd},
};

QMenu *addMenu(QMenuBar *bar, const char *name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    return menu;
}

void addRow(Main *frame, QMenu *menu, const MenuRow &row)
{
    const QString caption = QString::fromUtf16(row.caption);
    if (caption == QLatin1String("-")) {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(QLatin1String(row.name));
        return;
    }
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(row.name));
    if (row.shortcut)
        action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
    if (row.command) {
        const Command command = row.command;
        QObject::connect(action, &QAction::triggered, frame, [frame, command] { command(frame); });
    } else {
        // Its window or command does not exist yet.
        action->setEnabled(false);
    }
}

void addMarkup(Main *frame, QMenu *menu, const std::vector<markup::MenuMarkupSubmenu> &submenus,
               const std::vector<markup::MenuMarkupItem> &items)
{
    for (const markup::MenuMarkupItem &item : items) {
        if (!item.submenu.isEmpty())
            continue;
        QAction *action = menu->addAction(item.caption);
        action->setObjectName(item.name);
        QObject::connect(action, &QAction::triggered, frame,
                         [frame, open = item.open, close = item.close] { markup::WrapSelection(frame->editor(), open, close); });
    }
    for (const markup::MenuMarkupSubmenu &sub : submenus) {
        QMenu *submenu = menu->addMenu(sub.caption);
        submenu->setObjectName(sub.name);
        for (const markup::MenuMarkupItem &item : items) {
            if (item.submenu != sub.name)
                continue;
            QAction *action = submenu->addAction(item.caption);
            action->setObjectName(item.name);
            QObject::connect(action, &QAction::triggered, frame,
                             [frame, open = item.open, close = item.close] { markup::WrapSelection(frame->editor(), open, close); });
            if (item.separatorAfter)
                submenu->addSeparator();
        }
    }
}

} // namespace

void buildMenuBar(Main *frame)
{
    QMenuBar *bar = frame->menuBar();
    QMenu *file = addMenu(bar, "File", QStringLiteral("ファイル(&F)"));
    QMenu *edit = addMenu(bar, "Edit", QStringLiteral("編集(&E)"));
    QMenu *visible = addMenu(bar, "Visible", QStringLiteral("表示(&H)"));
    for (const MenuRow &row : kFileRows)
        addRow(frame, row.menu[0] == 'F' ? file : row.menu[0] == 'E' ? edit : visible, row);
    frame->findChild<QAction *>(QStringLiteral("Top_Window"))->setCheckable(true);

    QMenu *text = addMenu(bar, "Text", QStringLiteral("テキスト(&T)"));
    addMarkup(frame, text, markup::textSubmenus(), markup::textMenuItems());
    QMenu *choice = text->addMenu(QStringLiteral("選択範囲(&H)"));
    choice->setObjectName(QStringLiteral("Choice_Field"));
    for (const MenuRow &row : kConversionRows)
        addRow(frame, choice, row);

    QMenu *insert = addMenu(bar, "Sonyu", QStringLiteral("挿入(&S)"));
    addMarkup(frame, insert, markup::insertSubmenus(), markup::insertMenuItems());

    QMenu *option = addMenu(bar, "Option", QStringLiteral("オプション(&O)"));
    for (const MenuRow &row : kOptionRows)
        addRow(frame, option, row);

    QAction *version = bar->addAction(QStringLiteral("バージョン情報(&V)"));
    version->setObjectName(QStringLiteral("Version_Info"));
    version->setEnabled(false);
}

void buildToolbar(Main *frame)
{
    struct ButtonRow {
        const char16_t *tip;
        const char *icon;
        Command command;
    };
    const ButtonRow rows[] = {
        {u"新規作成", "new", newHtmlCmd}, {u"開く", "open", openCmd},     {u"上書き保存", "save", overwriteCmd},
        {u"印刷", "print", printCmd},    {u"検索", "find", nullptr},      {u"プレビュー", "preview", previewCmd},
        {u"切り取り", "cut", cutCmd},    {u"コピー", "copy", copyCmd},    {u"貼り付け", "paste", pasteCmd},
        {u"元に戻す", "undo", undo},     {u"繰り返し", "redo", redo},
    };
    QToolBar *toolbar = frame->addToolBar(QStringLiteral("Toolbar1"));
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(20, 20));
    int index = 1;
    for (const ButtonRow &row : rows) {
        QAction *button = toolbar->addAction(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row.icon))),
                                             QString::fromUtf16(row.tip));
        button->setObjectName(QStringLiteral("Button%1").arg(index++));
        button->setToolTip(QString::fromUtf16(row.tip));
        if (row.command) {
            const Command command = row.command;
            QObject::connect(button, &QAction::triggered, frame, [frame, command] { command(frame); });
        } else {
            button->setEnabled(false);
        }
    }
}

void buildStatusBar(Main *frame)
{
    QStatusBar *bar = frame->statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(true);
    const int widths[] = {140, 70, 50, 0};
    for (int i = 0; i < 4; ++i) {
        auto *panel = new QLabel(bar);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setContentsMargins(4, 0, 4, 0);
        if (widths[i] > 0) {
            panel->setMinimumWidth(widths[i]);
            bar->addWidget(panel);
        } else {
            bar->addWidget(panel, 1);
        }
    }
}

} // namespace app
