/*
 * Builds the frame's commands, its menu bar and its toolbar. The row table kRows and the markup
 * tables are turned into named actions in the frame's ActionCollection; the menus and the toolbar
 * then look those same actions up by name, so a command has one QAction wherever it appears. For
 * that reason buildActions has to run before buildMenuBar and buildToolbar. Commands reach the
 * document and the editor through the Main pointer at the moment they run. The ticks in the
 * encoding menus follow the document: buildMenuBar connects its signals to showFormat.
 */
#include "menus.h"

#include "app/mainwindow.h"
#include "documents/filecommands.h"
#include "editor/editcommands.h"
#include "markup/markuptable.h"
#include "documents/document.h"
#include "editor/browse.h"
#include "markup/wrap.h"
#include "platform/actions.h"
#include "platform/names.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace app {

namespace names = platform::names;
namespace {

// What an action does; rows without one stay disabled until their window exists or the
// frame wires them (the windows of the registry).
using Command = void (*)(Main *);

// The menu text is the key that fillMenu compares with the name it is given. A row whose menu is
// filled by nobody still gets its action from buildActions, but stands in no menu.
struct ActionRow {
    const char *menu;      // object name of the menu it stands in, nullptr for none
    QLatin1StringView name; // object name of the action; "-" captions are separators named like "Line1"
    const char16_t *caption;
    const char *shortcut;  // key sequence in portable text, or nullptr
    Command command;
};

// These wrappers give the commands one plain signature, so the table can hold them as function
// pointers without captured data.
void newCmd(Main *f) { documents::newDocument(f->document(), f); }
void newHtmlCmd(Main *f) { documents::newHtmlDocument(f->document(), f); }
void openCmd(Main *f) { documents::openDocument(f->document(), f); }
void overwriteCmd(Main *f) { documents::overwriteSave(f->document(), f); }
void saveAsCmd(Main *f) { documents::saveAs(f->document(), f); }
void printSetCmd(Main *f) { f->printerSetup(); }
void printCmd(Main *f) { f->print(); }
void previewCmd(Main *f) { f->openPreviewExternally(); }
void undo(Main *f) { f->commandUndo(); }
void redo(Main *f) { f->commandRedo(); }
// The editor is asked for on each call and not kept, because Main::editor() changes with the
// document window and is nullptr while a long command works on the document; that nullptr is
// passed on as it is.
void cutCmd(Main *f) { editor::cut(f->editor()); }
void copyCmd(Main *f) { editor::copy(f->editor()); }
void pasteCmd(Main *f) { editor::paste(f->editor()); }
void deleteCmd(Main *f) { editor::deleteSelection(f->editor()); }
void selectAllCmd(Main *f) { editor::selectAll(f->editor()); }
void dateCmd(Main *f) { editor::insertDateTime(f->editor()); }
void partnerTagCmd(Main *f)
{
    // browse() is nullptr while the document window is closed; the command then does nothing.
    if (editor::Browse *b = f->browse())
        b->jumpToPartnerTag();
}
// Goes through QWidget::close(), so Main::closeEvent runs first and can still refuse, instead of
// the program being ended directly.
void endCmd(Main *f) { f->close(); }
void topCmd(Main *f) { f->toggleTopWindow(); }
void splitCmd(Main *f) { f->splitPreviewToggled(); }
void hiragana(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Hiragana); }
void katakana(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Katakana); }
void hankaku(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::HalfWidth); }
void zenkaku(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::FullWidth); }
using platform::Encoding;
// The encoding is a template argument and not a parameter, so that each instantiation, such as
// reopenIn<Encoding::Utf8>, has the plain Command signature and fits in a table row.
template <Encoding e>
void reopenIn(Main *f)
{
    documents::reopenInEncoding(f->document(), f, e);
}
// UTF-16 files nearly always carry their mark; the others go without until asked.
template <Encoding e>
void saveIn(Main *f)
{
    // Choosing an encoding also resets the mark: UTF-16LE gives {Utf16LE, true}, UTF-8 gives
    // {Utf8, false}. A mark switched on earlier for UTF-8 is therefore dropped when UTF-8 is
    // chosen again.
    const bool utf16 = e == Encoding::Utf16LE || e == Encoding::Utf16BE;
    f->document().setSaveEncoding({e, utf16});
}
void saveBom(Main *f)
{
    // Works on a copy of the document's encoding and flips only the mark, so {Utf8, false} becomes
    // {Utf8, true} and the encoding itself stays. The starting value comes from the document and
    // not from the tick of the menu item.
    platform::TextEncoding encoding = f->document().format().encoding;
    encoding.byteOrderMark = !encoding.byteOrderMark;
    f->document().setSaveEncoding(encoding);
}
// Instantiated per line end for the same reason as reopenIn. It leaves the encoding and its mark
// alone.
template <platform::LineEnd end>
void saveLineEnd(Main *f)
{
    f->document().setSaveLineEnd(end);
}
void upper(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Upper); }
void lower(Main *f) { editor::convertSelection(f->editor(), editor::Conversion::Lower); }

// The order of rows with the same menu text is the order in that menu; rows of different menus may
// be mixed freely. The separator name Line1 matters beyond this table, since buildMenuBar looks it
// up to place the encoding submenu.
const ActionRow kRows[] = {
    {"File", names::kNewCreate, u"新規作成(&N)", nullptr, newCmd},
    {"File", names::kHtmlNewCreate, u"ＨＴＭＬで新規作成(&H)", nullptr, newHtmlCmd},
    {"File", names::kOpen, u"開く(&O)", nullptr, openCmd},
    {"File", names::kSaveAttachment, u"上書き保存(&S)", nullptr, overwriteCmd},
    {"File", names::kSave, u"名前を付けて保存(&A)", nullptr, saveAsCmd},
    {"File", names::kRecent, u"最近使ったファイル(&R)", nullptr, nullptr},
    {"File", QLatin1StringView("Line1"), u"-", nullptr, nullptr},
    {"Reopen_Encoding", names::kReopenShiftJis, u"Shift_JIS(&S)", nullptr, reopenIn<Encoding::ShiftJis>},
    {"Reopen_Encoding", names::kReopenUtf8, u"UTF-8(&U)", nullptr, reopenIn<Encoding::Utf8>},
    {"Reopen_Encoding", names::kReopenEucJp, u"EUC-JP(&E)", nullptr, reopenIn<Encoding::EucJp>},
    {"Reopen_Encoding", names::kReopenIso2022Jp, u"ISO-2022-JP(&I)", nullptr, reopenIn<Encoding::Iso2022Jp>},
    {"Reopen_Encoding", names::kReopenUtf16LE, u"UTF-16LE(&L)", nullptr, reopenIn<Encoding::Utf16LE>},
    {"Reopen_Encoding", names::kReopenUtf16BE, u"UTF-16BE(&B)", nullptr, reopenIn<Encoding::Utf16BE>},
    {"Save_Encoding", names::kSaveShiftJis, u"Shift_JIS(&S)", nullptr, saveIn<Encoding::ShiftJis>},
    {"Save_Encoding", names::kSaveUtf8, u"UTF-8(&U)", nullptr, saveIn<Encoding::Utf8>},
    {"Save_Encoding", names::kSaveEucJp, u"EUC-JP(&E)", nullptr, saveIn<Encoding::EucJp>},
    {"Save_Encoding", names::kSaveIso2022Jp, u"ISO-2022-JP(&I)", nullptr, saveIn<Encoding::Iso2022Jp>},
    {"Save_Encoding", names::kSaveUtf16LE, u"UTF-16LE(&L)", nullptr, saveIn<Encoding::Utf16LE>},
    {"Save_Encoding", names::kSaveUtf16BE, u"UTF-16BE(&B)", nullptr, saveIn<Encoding::Utf16BE>},
    {"Save_Encoding", QLatin1StringView("Line_Encoding1"), u"-", nullptr, nullptr},
    {"Save_Encoding", names::kSaveBom, u"BOM を付ける(&M)", nullptr, saveBom},
    {"Save_Encoding", QLatin1StringView("Line_Encoding2"), u"-", nullptr, nullptr},
    {"Save_Encoding", names::kSaveCrLf, u"改行コード: CR LF(&W)", nullptr, saveLineEnd<platform::LineEnd::CrLf>},
    {"Save_Encoding", names::kSaveLf, u"改行コード: LF(&X)", nullptr, saveLineEnd<platform::LineEnd::Lf>},
    {"Save_Encoding", names::kSaveCr, u"改行コード: CR(&C)", nullptr, saveLineEnd<platform::LineEnd::Cr>},
    {"File", names::kPrintSet, u"印刷ページ設定(&T)", nullptr, printSetCmd},
    {"File", names::kPrint, u"印刷(&P)", nullptr, printCmd},
    {"File", QLatin1StringView("Line2"), u"-", nullptr, nullptr},
    {"File", names::kEnd, u"終了(&X)", nullptr, endCmd},
    {"Edit", names::kUndo, u"元に戻す(&U)", "Ctrl+Z", undo},
    {"Edit", names::kRedo, u"繰り返し(&R)", "Ctrl+Y", redo},
    {"Edit", QLatin1StringView("Line3"), u"-", nullptr, nullptr},
    {"Edit", names::kCut, u"切り取り(&T)", "Ctrl+X", cutCmd},
    {"Edit", names::kCopy, u"コピー(&C)", "Ctrl+C", copyCmd},
    {"Edit", names::kPaste, u"貼り付け(&P)", "Ctrl+V", pasteCmd},
    {"Edit", names::kDelete, u"削除(&L)", "Del", deleteCmd},
    {"Edit", QLatin1StringView("Line4"), u"-", nullptr, nullptr},
    {"Edit", names::kFind, u"検索(&F)", nullptr, nullptr},
    {"Edit", names::kAllChoice, u"全て選択(&A)", nullptr, selectAllCmd},
    {"Edit", names::kDate, u"日付と時刻(&D)", nullptr, dateCmd},
    // Ctrl+] is bound to nothing else, in the menus or in the editor.
    {"Edit", names::kPartnerTag, u"対になるタグへ移動(&J)", "Ctrl+]", partnerTagCmd},
    {"Visible", names::kToolbar, u"ツールバー(&T)", nullptr, nullptr},
    {"Visible", names::kTagbar, u"タグバー(&G)", nullptr, nullptr},
    {"Visible", names::kBrowser, u"ブラウザ(&B)", nullptr, nullptr},
    {"Visible", names::kTopWindow, u"常に手前に表示(&W)", nullptr, topCmd},
    {"Visible", names::kSplitPreview, u"プレビューを横に表示(&P)", nullptr, splitCmd},
    {"Choice_Field", names::kHiragana, u"ひらがな(&H)", nullptr, hiragana},
    {"Choice_Field", names::kKatakana, u"カタカナ(&K)", nullptr, katakana},
    {"Choice_Field", names::kHankaku, u"半角(&N)", nullptr, hankaku},
    {"Choice_Field", names::kZenakaku, u"全角(&Z)", nullptr, zenkaku},
    {"Choice_Field", names::kOomoji, u"大文字(&O)", nullptr, upper},
    {"Choice_Field", names::kKomoji, u"小文字(&K)", nullptr, lower},
    {"Option", names::kRakurakuSerease, u"楽々シリーズ(&S)", nullptr, nullptr},
    {"Option", names::kJavaScriptEdit, u"JavaScriptエディタ(&J)", nullptr, nullptr},
    {"Option", names::kCSSEdit, u"CSSエディタ(&C)", nullptr, nullptr},
    {"Option", names::kReadCSV, u"CSVファイルをテーブルとして読み込む(&R)", nullptr, nullptr},
    {"Option", names::kSubOption, u"オプション(&O)", nullptr, nullptr},
    {nullptr, names::kVersionInfo, u"バージョン情報(&V)", nullptr, nullptr},
    // Only on the toolbar.
    {nullptr, names::kPreview, u"プレビュー", nullptr, previewCmd},
    // Only on the palette.
    {nullptr, names::kShowTagEntry, u"タグ登録", nullptr, nullptr},
    {nullptr, names::kShowColor, u"カラーオプション", nullptr, nullptr},
    {nullptr, names::kShowViewer, u"イメージビューア", nullptr, nullptr},
};

// The caption must be exactly one dash; a longer caption that begins with a dash is still an
// ordinary command. For an empty caption the first test fails, so the second character is not
// read.
bool isSeparator(const ActionRow &row)
{
    return row.caption[0] == u'-' && row.caption[1] == 0;
}

// Names both the menu and the action that stands for it in the bar: "File" gives a menu "File" and
// an action "FileMenu". buildMenuBar finds the File menu again by this object name.
QMenu *addMenu(QMenuBar *bar, const char *name, const QString &caption)
{
    QMenu *menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    return menu;
}

// The rows of one menu, in table order.
void fillMenu(Main *frame, QMenu *menu, const char *menuName)
{
    for (const ActionRow &row : kRows) {
        // Compared by text, since the name in the row and the name passed in are separate literals
        // whose addresses need not match.
        if (!row.menu || qstrcmp(row.menu, menuName) != 0)
            continue;
        // Separators are created here by the menu itself, as buildActions makes no action for
        // them; other rows reuse the action already in the collection.
        if (isSeparator(row))
            menu->addSeparator()->setObjectName(row.name);
        else
            menu->addAction(frame->actions().action(row.name));
    }
}

void addMarkupActions(Main *frame, const std::vector<markup::MenuMarkupItem> &items)
{
    // The opening and closing markup are captured by value, so the stored command does not refer
    // back to the item in the list.
    for (const markup::MenuMarkupItem &item : items)
        frame->actions().add(item.name, item.caption, [frame, open = item.open, close = item.close] {
            // The editor is fetched when the command runs, as in the table commands, so an action
            // built before a document window opens works on the later one.
            markup::WrapSelection(frame->editor(), open, close);
        });
}

// Puts the items without a submenu first, then the submenus in the order of their own list. An
// item is matched to its submenu by name; if no submenu bears that name, the item's action exists
// but appears nowhere in this menu.
void addMarkup(Main *frame, QMenu *menu, const std::vector<markup::MenuMarkupSubmenu> &submenus,
               const std::vector<markup::MenuMarkupItem> &items)
{
    for (const markup::MenuMarkupItem &item : items)
        if (item.submenu.isEmpty())
            menu->addAction(frame->actions().action(item.name));
    for (const markup::MenuMarkupSubmenu &sub : submenus) {
        QMenu *submenu = menu->addMenu(sub.caption);
        submenu->setObjectName(sub.name);
        for (const markup::MenuMarkupItem &item : items) {
            if (item.submenu != sub.name)
                continue;
            submenu->addAction(frame->actions().action(item.name));
            // The flag counts only inside submenus; the loop for the items directly in the menu
            // does not look at it.
            if (item.separatorAfter)
                submenu->addSeparator();
        }
    }
}

// The save items show the document's format; reopening needs a file.
void showFormat(Main *frame)
{
    // Runs once while the menu bar is built and again whenever the document reports a new format
    // or caption. It reads the document and changes only the actions, so it can be called
    // repeatedly.
    const documents::Document &document = frame->document();
    const documents::FileFormat &format = document.format();
    platform::ActionCollection &actions = frame->actions();
    const std::pair<QLatin1StringView, Encoding> encodings[] = {
        {names::kSaveShiftJis, Encoding::ShiftJis}, {names::kSaveUtf8, Encoding::Utf8},
        {names::kSaveEucJp, Encoding::EucJp},       {names::kSaveIso2022Jp, Encoding::Iso2022Jp},
        {names::kSaveUtf16LE, Encoding::Utf16LE},   {names::kSaveUtf16BE, Encoding::Utf16BE},
    };
    // Each of the six items is set, not just the new one, so the tick of the former encoding goes
    // away. An encoding without an item here, such as UTF-32, leaves them all unticked.
    for (const auto &[name, encoding] : encodings)
        actions.action(name)->setChecked(format.encoding.encoding == encoding);
    const Encoding current = format.encoding.encoding;
    const bool unicode = current == Encoding::Utf8 || current == Encoding::Utf16LE || current == Encoding::Utf16BE
        || current == Encoding::Utf32LE || current == Encoding::Utf32BE;
    // A mark is offered for Unicode encodings only, UTF-32 included although it has no save item.
    // The tick is set separately, so it shows the document's value even while the item is
    // disabled.
    actions.action(names::kSaveBom)->setEnabled(unicode);
    actions.action(names::kSaveBom)->setChecked(format.encoding.byteOrderMark);
    // With mixed line ends none of the three items is ticked, even though a most common one is
    // known: a file with mostly CR LF and a few LF shows no tick at CR LF. Choosing an item is
    // still possible.
    const bool mixed = format.lineEnds.mixed;
    actions.action(names::kSaveCrLf)->setChecked(!mixed && format.lineEnds.common == platform::LineEnd::CrLf);
    actions.action(names::kSaveLf)->setChecked(!mixed && format.lineEnds.common == platform::LineEnd::Lf);
    actions.action(names::kSaveCr)->setChecked(!mixed && format.lineEnds.common == platform::LineEnd::Cr);
    // Disabled for an untitled document, which has no file to read again.
    for (QLatin1StringView name : {names::kReopenShiftJis, names::kReopenUtf8, names::kReopenEucJp,
                                   names::kReopenIso2022Jp, names::kReopenUtf16LE, names::kReopenUtf16BE})
        actions.action(name)->setEnabled(!document.isUntitled());
}

// The name serves twice, as the object name of the menu and as the key of its rows in kRows, so
// the two have to be changed together. The submenu is filled before it is returned.
QMenu *addSubmenu(Main *frame, QMenu *parent, const char *name, const QString &caption)
{
    QMenu *menu = parent->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Menu"));
    fillMenu(frame, menu, name);
    return menu;
}

} // namespace

// Creates the actions without placing them anywhere. Menus, toolbar and showFormat rely on finding
// them by name afterwards.
void buildActions(Main *frame)
{
    platform::ActionCollection &actions = frame->actions();
    for (const ActionRow &row : kRows) {
        if (isSeparator(row))
            continue;
        Command command = row.command;
        // A row without a command hands over an empty std::function and not a lambda around a null
        // pointer, which would crash when called.
        QAction *action = actions.add(row.name, QString::fromUtf16(row.caption),
                                      command ? std::function<void()>([frame, command] { command(frame); })
                                              : std::function<void()>());
        if (row.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
    }
    // Must happen before showFormat runs, because a QAction shows a tick only when it is
    // checkable.
    actions.action(names::kTopWindow)->setCheckable(true);
    actions.action(names::kSplitPreview)->setCheckable(true);
    // No exclusive action group is made for the encodings or the line ends; showFormat decides
    // which one is ticked, and can so leave a set without any tick.
    for (QLatin1StringView name : {names::kSaveShiftJis, names::kSaveUtf8, names::kSaveEucJp, names::kSaveIso2022Jp,
                                   names::kSaveUtf16LE, names::kSaveUtf16BE, names::kSaveBom, names::kSaveCrLf,
                                   names::kSaveLf, names::kSaveCr})
        actions.action(name)->setCheckable(true);
    // The markup commands go into the same collection as the table rows, so addMarkup can look
    // them up by item name.
    addMarkupActions(frame, markup::textMenuItems());
    addMarkupActions(frame, markup::insertMenuItems());
}

void buildMenuBar(Main *frame)
{
    QMenuBar *bar = frame->menuBar();
    // Each name is used three times: as key of the caption, as object name and as key of the rows.
    // A name missing from the captions would give a menu with an empty title.
    for (const char *name : {"File", "Edit", "Visible"}) {
        static const QHash<QByteArray, QString> captions = {
            {"File", QStringLiteral("ファイル(&F)")}, {"Edit", QStringLiteral("編集(&E)")}, {"Visible", QStringLiteral("表示(&H)")}};
        fillMenu(frame, addMenu(bar, name, captions.value(name)), name);
    }
    // The encoding submenu stands after the save commands and the recent files.
    QMenu *file = bar->findChild<QMenu *>(QStringLiteral("File"));
    // Created with the File menu as parent, which owns it, but this alone does not show it there;
    // insertMenu below does.
    auto *encoding = new QMenu(QStringLiteral("文字コード(&E)"), file);
    encoding->setObjectName(QStringLiteral("Encoding"));
    encoding->menuAction()->setObjectName(QStringLiteral("EncodingMenu"));
    addSubmenu(frame, encoding, "Reopen_Encoding", QStringLiteral("指定した文字コードで開き直す(&R)"));
    addSubmenu(frame, encoding, "Save_Encoding", QStringLiteral("保存する文字コード(&S)"));
    // Line1 exists only because the loop above has already filled the File menu. Were the
    // separator not found, insertMenu would get nullptr and append the submenu at the end.
    QAction *line1 = file->findChild<QAction *>(QStringLiteral("Line1"));
    file->insertMenu(line1, encoding);
    documents::Document *document = &frame->document();
    const auto show = [frame] { showFormat(frame); };
    // The frame is the context object, so the connection ends with it and the lambda cannot run on
    // a destroyed frame.
    QObject::connect(document, &documents::Document::formatChanged, frame, show);
    // The reopen items depend on whether the document is untitled, which is not part of its
    // format, so a change of caption has to refresh them as well.
    QObject::connect(document, &documents::Document::captionChanged, frame, show);
    // The signals report later changes only; this call sets the first state.
    showFormat(frame);

    QMenu *text = addMenu(bar, "Text", QStringLiteral("テキスト(&T)"));
    addMarkup(frame, text, markup::textSubmenus(), markup::textMenuItems());
    // Comes after the markup entries. Its rows are in kRows, while the rest of the Text menu comes
    // from the markup tables.
    QMenu *choice = text->addMenu(QStringLiteral("選択範囲(&H)"));
    choice->setObjectName(QStringLiteral("Choice_Field"));
    fillMenu(frame, choice, "Choice_Field");

    // No row of kRows names this menu; its content comes from the markup tables alone.
    QMenu *insert = addMenu(bar, "Sonyu", QStringLiteral("挿入(&S)"));
    addMarkup(frame, insert, markup::insertSubmenus(), markup::insertMenuItems());

    fillMenu(frame, addMenu(bar, "Option", QStringLiteral("オプション(&O)")), "Option");
    // Stands directly in the bar, as a command and not a menu, which is why its row names no menu.
    bar->addAction(frame->actions().action(names::kVersionInfo));
}

void buildToolbar(Main *frame)
{
    struct ButtonRow {
        QLatin1StringView action;
        const char16_t *tip;
        const char *icon;
    };
    // The order here is the order on the toolbar and also decides the object names of the buttons,
    // so inserting a row renumbers the ones after it.
    const ButtonRow rows[] = {
        {names::kHtmlNewCreate, u"新規作成", "new"}, {names::kOpen, u"開く", "open"},
        {names::kSaveAttachment, u"上書き保存", "save"}, {names::kPrint, u"印刷", "print"},
        {names::kFind, u"検索", "find"},               {names::kPreview, u"プレビュー", "preview"},
        {names::kCut, u"切り取り", "cut"},             {names::kCopy, u"コピー", "copy"},
        {names::kPaste, u"貼り付け", "paste"},         {names::kUndo, u"元に戻す", "undo"},
        {names::kRedo, u"繰り返し", "redo"},           {names::kSplitPreview, u"プレビューを横に表示", "split"},
    };
    QToolBar *toolbar = frame->addToolBar(QStringLiteral("Toolbar1"));
    toolbar->setObjectName(QStringLiteral("Toolbar1"));
    toolbar->setMovable(false);
    toolbar->setIconSize(QSize(20, 20));
    int index = 1;
    for (const ButtonRow &row : rows) {
        // This is the action the menus use too, so enabling, ticking or disabling it shows in both
        // places. It also means that the icon and tip set below belong to the shared action.
        QAction *action = frame->actions().action(row.action);
        // The icon name becomes a resource path: "open" gives ":/icons/open.svg".
        action->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(row.icon))));
        // The menus keep their plain look; the pictures are the toolbar's.
        action->setIconVisibleInMenu(false);
        action->setToolTip(QString::fromUtf16(row.tip));
        toolbar->addAction(action);
        // The buttons become Button1 to Button12 in table order. widgetForAction may return
        // nullptr.
        if (QWidget *button = toolbar->widgetForAction(action))
            button->setObjectName(QStringLiteral("Button%1").arg(index));
        // Counted even when no button was named, so a number keeps standing for the same position
        // in the table.
        ++index;
    }
}

} // namespace app
