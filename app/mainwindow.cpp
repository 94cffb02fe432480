#include "mainwindow.h"

#include "app/actionstate.h"
#include "app/childwindows.h"
#include "app/frameparts.h"
#include "app/frameplacement.h"
#include "app/generatorswiring.h"
#include "app/menus.h"
#include "app/options.h"
#include "app/optiontable.h"
#include "app/palettewiring.h"
#include "app/settings.h"
#include "app/tagbarwiring.h"
#include "app/sideeditorswiring.h"
#include "app/statuspanels.h"
#include "app/toolswiring.h"
#include "documents/document.h"
#include "documents/filecommands.h"
#include "documents/printing.h"
#include "documents/recovery.h"
#include "documents/recentfiles.h"
#include "documents/recently.h"
#include "editor/browse.h"
#include "editor/editcommands.h"
#include "editor/htmlcolours.h"
#include "editor/livepreview.h"
#include "editor/preview.h"
#include "editor/texthistory.h"
#include "markup/htmlbar.h"
#include "markup/tool.h"
#include "markup/wordlist.h"
#include "platform/actions.h"
#include "platform/appdir.h"
#include "platform/codec.h"
#include "platform/geometry.h"
#include "platform/keyboard.h"
#include "platform/mdi.h"
#include "platform/names.h"
#include "platform/safewrite.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/sideeditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QStatusBar>
#include <QWindow>
#include <utility>

// Outside any namespace, as the resource's own function is.
static void loadIcons()
{
    // The pictures live in a static library, whose resources are not registered by themselves.
    Q_INIT_RESOURCE(icons);
}

namespace app {

namespace names = platform::names;

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

// The frame's size when its stored placement cannot be read.
constexpr int kDefaultFrameWidthTwips = 11330;
constexpr int kDefaultFrameHeightTwips = 8200;

} // namespace

Main::Main(QWidget *parent) : QMainWindow(parent)
{
    loadIcons();
    if (QApplication::windowIcon().isNull() || QApplication::windowIcon().name().isEmpty())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/new.svg")));
    setObjectName(names::kMain);
    setWindowTitle(QStringLiteral("Tagloom"));
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("MDIClient"));
    m_mdiArea->setBackground(palette().brush(QPalette::Dark)); // the application workspace colour
    setCentralWidget(m_mdiArea);

    m_autosaveTimer = new QTimer(this);
    m_autosaveTimer->setObjectName(QStringLiteral("Timer1"));
    m_autosaveTimer->setInterval(1000);
    connect(m_autosaveTimer, &QTimer::timeout, this, &Main::autosaveTick);
    m_placement = std::make_unique<FramePlacement>(*this);

    m_document = new documents::Document(QStringLiteral("Tagloom"), this);
    connect(m_document, &documents::Document::captionChanged, this, &QWidget::setWindowTitle);
    // Commands that load a document bring its window back when it was closed.
    m_document->setEditorProvider([this]() -> platform::TextBox * {
        m_windows->show(names::kBrowse);
        return editor();
    });

    // Num Lock presses anywhere in the program keep the indicator right where the system can't tell.
    qApp->installEventFilter(this);

    m_actions = new platform::ActionCollection(this);
    app::buildActions(this);
    m_windows = new app::ChildWindows(m_mdiArea, m_actions, this);
    m_parts.reset(new FrameParts{*this, *m_document, *m_actions, *m_windows, m_state, [this] { return editor(); }});
    app::buildMenuBar(this);
    app::buildToolbar(this);
    m_actionState = new ActionState(*m_actions, *m_document, this);
    registerChildWindows();
    m_actionState->setDocumentWindowOpen(false);
    m_status = new StatusPanels(*this);
    const auto showFormat = [this] { m_status->showFormat(documents::describeFormat(m_document->format())); };
    connect(m_document, &documents::Document::formatChanged, this, showFormat);
    showFormat();
    connect(m_document, &documents::Document::loadProgress, this, &Main::showLoadProgress);
}

void Main::showLoadProgress(int percent)
{
    if (percent < 0)
        statusBar()->clearMessage();
    else
        statusBar()->showMessage(QStringLiteral("読み込み中… %1%").arg(percent));
}

Main::~Main()
{
    // The child windows go while the frame is whole: what they tell it on their way out
    // (caption, actions) reaches a frame that still has its members.
    delete m_mdiArea;
    m_mdiArea = nullptr;
}

void Main::registerChildWindows()
{
    using platform::ChildKind;
    app::ChildWindowSpec tool;
    tool.name = names::kTool;
    tool.create = [this] { return app::createTool(*m_parts); };
    tool.kind = ChildKind::Tool;
    tool.designTwips = QSize(markup::Tool::kDesignWidthTwips, markup::Tool::kDesignHeightTwips);
    tool.defaultTwips = QRect(0, 0, 2100, 6450);
    tool.leftKey = QStringLiteral("ToolLeft");
    tool.topKey = QStringLiteral("ToolTop");
    tool.showAction = names::kToolbar;
    tool.created = [this](QWidget *) {
        if (platform::TextBox *e = editor())
            writeLineCount(e->lineCount(), e->isEmpty());
        // A palette made anew after start-up fills its lists; start-up fills them in its own order.
        if (m_started)
            fillToolWindow();
    };
    m_windows->add(tool);

    app::ChildWindowSpec bar;
    bar.name = names::kHTMLBar;
    bar.create = [this] { return new markup::HTMLBar([this] { return editor(); }); };
    bar.kind = ChildKind::Tool;
    bar.designTwips = QSize(markup::HTMLBar::kDesignWidthTwips, markup::HTMLBar::kDesignHeightTwips);
    bar.defaultTwips = QRect(2100, 0, 9000, 2475);
    bar.leftKey = QStringLiteral("HTMLLeft");
    bar.topKey = QStringLiteral("HTMLTop");
    bar.showAction = names::kTagbar;
    bar.created = [this](QWidget *) {
        if (m_started)
            loadUserTags();
    };
    m_windows->add(bar);

    app::ChildWindowSpec browse;
    browse.name = names::kBrowse;
    browse.create = [this] { return createBrowse(); };
    browse.kind = ChildKind::Document;
    browse.defaultTwips = QRect(2100, 2475, 9000, 4350);
    browse.leftKey = QStringLiteral("BrowseLeft");
    browse.topKey = QStringLiteral("BrowseTop");
    browse.widthKey = QStringLiteral("BrowseWidth");
    browse.heightKey = QStringLiteral("BrowseHeight");
    browse.stateKey = QStringLiteral("BrowseState");
    browse.showAction = names::kBrowser;
    browse.created = [this](QWidget *) {
        m_actionState->setDocumentWindowOpen(true);
        if (platform::TextBox *e = editor())
            writeLineCount(e->lineCount(), e->isEmpty());
    };
    m_windows->add(browse);

    app::ChildWindowSpec recently;
    recently.name = names::kRecently;
    recently.create = [this] {
        auto *dialog = new documents::Recently(documents::RecentFiles::historyFilePath(), this);
        connect(dialog, &documents::Recently::openRequested, this,
                [this, dialog](const QString &path) { documents::openHistoryEntry(*m_document, dialog, path); });
        return dialog;
    };
    recently.kind = ChildKind::Dialog;
    recently.showAction = names::kRecent;
    m_windows->add(recently);

    app::ChildWindowSpec options;
    options.name = names::kOptions;
    options.create = [this] {
        auto *dialog = new Options;
        connect(dialog, &Options::applyRequested, this, &Main::applyOptions);
        return dialog;
    };
    options.kind = ChildKind::DialogNoBox;
    options.showAction = names::kSubOption;
    options.recreate = false;
    options.centreFirstShow = true;
    m_windows->add(options);

    app::wireTagWindows(*m_parts);
    app::wireGenerators(*m_parts);
    app::wireSideEditors(*m_parts);
    app::wireToolWindows(*m_parts);
}

editor::Browse *Main::createBrowse()
{
    auto *form = new editor::Browse(&m_state);
    connect(form, &editor::Browse::lineCountChanged, this, &Main::onEditorChanged);
    connect(form, &editor::Browse::functionKeyReleased, this, &Main::onFunctionKey);
    connect(form, &editor::Browse::filesDropped, this,
            [this](const QStringList &files) { documents::HandleDroppedFiles(*m_document, this, files); });
    form->setCloseQuestion([this] { return documents::queryCloseDocument(*m_document, this); });
    // The editor's context menu offers the program's own edit commands.
    for (QLatin1StringView name : {names::kUndo, names::kRedo, names::kCut, names::kCopy, names::kPaste, names::kDelete,
                                   names::kAllChoice}) {
        if (QAction *a = m_actions->action(name))
            form->Text1->addAction(a);
        if (name == names::kRedo || name == names::kDelete) {
            auto *separator = new QAction(form->Text1);
            separator->setSeparator(true);
            form->Text1->addAction(separator);
        }
    }
    form->Text1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A new document window takes the colours the options put into effect, nothing unapplied.
    if (m_state.EditorBackColor)
        form->Text1->setBackColor(platform::colorFromRgb(*m_state.EditorBackColor));
    if (m_state.EditorTextColor)
        form->Text1->setForeColor(platform::colorFromRgb(*m_state.EditorTextColor));
    applyHighlighting(form->Text1);
    m_document->attachEditor(form->Text1);
    // The preview is written in the document's encoding, so that its own declaration holds.
    form->setEncodingSource([this] { return m_document->format().encoding; });
    connect(form, &editor::Browse::splitMoved, this, [this, form] { m_splitTwips = form->splitWidthsTwips(); });
    form->setSplitWidthsTwips(m_splitTwips);
    form->setSplitPreview(m_splitPreview);
    connect(form, &QObject::destroyed, m_actionState, [state = m_actionState] { state->setDocumentWindowOpen(false); });
    return form;
}

editor::Browse *Main::browse() const { return m_windows->form<editor::Browse>(names::kBrowse); }
markup::Tool *Main::tool() const { return m_windows->form<markup::Tool>(names::kTool); }
markup::HTMLBar *Main::htmlBar() const { return m_windows->form<markup::HTMLBar>(names::kHTMLBar); }
Options *Main::options() const { return m_windows->form<Options>(names::kOptions); }
documents::Recently *Main::recently() const { return m_windows->form<documents::Recently>(names::kRecently); }

platform::TextBox *Main::editor() const
{
    if (m_document->isBusy())
        return nullptr;
    editor::Browse *b = browse();
    return b ? b->Text1 : nullptr;
}

QLabel *Main::statusPanel(int number) const
{
    return m_status->panel(number);
}

void Main::print()
{
    platform::TextBox *e = editor();
    if (!e)
        return;
    if (!m_printService)
        m_printService = std::make_unique<documents::PrintService>();
    m_printService->Print(this, e->text());
}

void Main::printerSetup()
{
    if (!m_printService)
        m_printService = std::make_unique<documents::PrintService>();
    m_printService->PrinterSetup(this);
}

void Main::openPreviewExternally()
{
    if (editor::Browse *b = browse())
        b->OpenPreviewExternally(this);
}

void Main::Load(const QString &commandLine)
{
    // The document window first, then the file named on the command line.
    m_windows->ensure(names::kBrowse);
    if (!commandLine.isEmpty())
        startupLoad(commandLine);

    m_windows->ensure(names::kTool);
    m_windows->ensure(names::kHTMLBar);
    ApplyDefaultChildLayout();
    for (QLatin1StringView name : {names::kBrowse, names::kTool, names::kHTMLBar})
        m_windows->window(name)->show();

    // The options dialog exists from now on, hidden, so that its controls can be set.
    m_windows->ensure(names::kOptions);
    m_windows->window(names::kOptions)->show();

    loadUserTags();

    // A failed read applies the default layout, and the 0 it yields is assigned all the same.
    m_windows->readPlacement([this](const QString &key) { return int(ReadLayoutSetting(key)); });
    m_placement->setLeftTwips(ReadLayoutSetting(QStringLiteral("MainLeft")));
    m_placement->setTopTwips(ReadLayoutSetting(QStringLiteral("MainTop")));
    m_placement->setWidthTwips(ReadLayoutSetting(QStringLiteral("MainWidth")));
    m_placement->setHeightTwips(ReadLayoutSetting(QStringLiteral("MainHeight")));
    if (ReadLayoutSetting(QStringLiteral("MainState")) == 2)
        setWindowState(Qt::WindowMaximized);
    else if (ReadLayoutSetting(QStringLiteral("MainState")) == 1)
        setWindowState(Qt::WindowMinimized);
    else
        setWindowState(Qt::WindowNoState);

    // Widths a split window had; missing or unreadable ones leave it halved.
    const std::optional<qint16> editorWidth = settings::parseLayoutValue(
        settings::readValue(QLatin1String(settings::kFormSection), QStringLiteral("SplitEditorWidth")));
    const std::optional<qint16> pageWidth = settings::parseLayoutValue(
        settings::readValue(QLatin1String(settings::kFormSection), QStringLiteral("SplitPreviewWidth")));
    if (editorWidth && pageWidth && *editorWidth > 0 && *pageWidth > 0) {
        m_splitTwips = {*editorWidth, *pageWidth};
        if (editor::Browse *b = browse())
            b->setSplitWidthsTwips(m_splitTwips);
    }

    Options *o = options();
    for (const app::OptionRow &row : app::optionRows()) {
        const bool on = row.isOn(ReadOptionSetting(QLatin1String(row.key)));
        if (on) {
            o->check(row.check)->setChecked(true);
            if (row.readValue)
                row.readValue(*this, ReadOptionSetting(QLatin1String(row.valueKey)));
        }
        row.take(*this, on, true);
    }

    m_state.ViewerImageName.clear();
    m_state.AddBrOnEnter = false;
    m_state.AddNbspOnSpace = false;
    m_actionState->clearUndo();
    m_state.AutosaveTicks = 0;
    m_windows->window(names::kOptions)->hide();

    // Paints and timers may run in between; input waits until start-up is complete.
    markup::Tool *t = tool();
    markup::LoadWordList(t->Combo1, QStringLiteral("\\Text\\Face.txt"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    markup::LoadWordList(t->Combo4, QStringLiteral("\\Text\\Color.txt"));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    markup::LoadWordList(t->Combo2, QStringLiteral("\\Text\\Font.txt"));

    m_started = true;
    // The rest once the files named are in: a large one goes in after the frame is shown.
    m_startupFinishing = true;
    if (!m_document->isLoading() && m_startupLoads.isEmpty())
        finishStartup();
}

void Main::startupLoad(const QString &path)
{
    m_startupLoads.append(path);
    if (!m_document->isLoading())
        startNextStartupLoad();
}

void Main::startNextStartupLoad()
{
    while (!m_startupLoads.isEmpty() && !m_document->isLoading()) {
        const QString path = m_startupLoads.takeFirst();
        documents::loadDocument(*m_document, this, path, [this](bool) {
            // A large file ends here later, a small one at once.
            if (m_document->isLoading())
                return;
            if (!m_startupLoads.isEmpty())
                QTimer::singleShot(0, this, &Main::startNextStartupLoad);
            else if (m_startupFinishing && !m_startupDone)
                finishStartup();
        });
    }
}

void Main::finishStartup()
{
    if (m_startupDone)
        return;
    m_startupDone = true;
    // A file that went in after the frame was shown leaves Undo and Redo as start-up does.
    m_actionState->clearUndo();
    // From here on every change of the editor is an undo step; the loaded document is not.
    m_document->startHistory();

    // Unsaved text is kept aside from now on, beside the settings or, where they cannot be
    // written, in the user's state or cache folder; what a run that crashed left is offered back.
    const QString appDir = platform::appDir();
    const QString journalFolder =
        documents::RecoveryJournal::writableFolder(documents::RecoveryJournal::candidateFolders(appDir));
    if (journalFolder.isEmpty()) {
        platform::messageBox(this,
                             QStringLiteral("復元用の記録を書き込めるフォルダーがありません。\n"
                                            "クラッシュからの復元は無効です。異常終了すると保存していない内容は失われます。\n\n"
                                            "書き込めなかったフォルダー：\n%1")
                                 .arg(documents::RecoveryJournal::candidateFolders(appDir).join(QLatin1Char('\n'))),
                             platform::MsgIcon::Warning);
    } else {
        m_document->startRecovery(journalFolder);
    }
    // A close that came during a long load keeps what a crash left for the next start.
    if (m_closing)
        return;
    documents::offerRecovery(*m_document, this, {appDir, journalFolder}, [this](const QString &name) -> documents::Document * {
        if (!m_windows->entry(name))
            return nullptr;
        m_windows->show(name);
        auto *side = m_windows->form<side_editors::SideEditor>(name);
        return side ? &side->document() : nullptr;
    });
}

void Main::fillToolWindow()
{
    markup::Tool *t = tool();
    markup::LoadWordList(t->Combo1, QStringLiteral("\\Text\\Face.txt"));
    markup::LoadWordList(t->Combo4, QStringLiteral("\\Text\\Color.txt"));
    markup::LoadWordList(t->Combo2, QStringLiteral("\\Text\\Font.txt"));
}

void Main::loadUserTags()
{
    for (int n = 1; n <= 12; ++n)
        LoadUserTagCaption(QStringLiteral("Tag%1").arg(n), n);
}

void Main::writeLineCount(int lineCount, bool empty)
{
    if (markup::Tool *t = tool())
        t->Label1->setText(empty && lineCount == 1 ? QStringLiteral("文字行数：0")
                                                   : QStringLiteral("文字行数：%1").arg(lineCount));
    m_status->showLineCount(lineCount);
}

void Main::onEditorChanged(int lineCount, bool empty)
{
    writeLineCount(lineCount, empty);
    m_actionState->textChanged();
}

void Main::onFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_F3: editor::MoveCaretToStart(editor()); break;
    case Qt::Key_F4: editor::MoveCaretToEnd(editor()); break;
    case Qt::Key_F10: ApplyDefaultChildLayout(); break;
    case Qt::Key_F1:
        if (editor::Browse *b = browse())
            b->RefreshPreview();
        break;
    case Qt::Key_F2:
        if (editor::Browse *b = browse())
            b->OpenPreviewExternally(b);
        break;
    case Qt::Key_F6:
        if (!m_document->isBusy())
            documents::overwriteSave(*m_document, this);
        break;
    case Qt::Key_F5: m_windows->show(names::kFinder); break;
    default: break;
    }
}

void Main::commandUndo()
{
    m_document->undo();
    if (platform::TextBox *e = editor())
        e->setFocus(Qt::OtherFocusReason);
}

void Main::commandRedo()
{
    m_document->redo();
    if (platform::TextBox *e = editor())
        e->setFocus(Qt::OtherFocusReason);
}

void Main::toggleTopWindow()
{
    QAction *item = m_actions->action(names::kTopWindow);
    // The check mark follows the item's own state; triggering already flipped it.
    const bool onTop = item->isChecked();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void Main::setSplitPreview(bool on)
{
    m_splitPreview = on;
    m_actions->action(names::kSplitPreview)->setChecked(on);
    if (Options *o = options())
        o->check(18)->setChecked(on);
    if (editor::Browse *b = browse()) {
        if (!on && b->splitPreview())
            m_splitTwips = b->splitWidthsTwips();
        b->setSplitPreview(on);
    }
}

void Main::splitPreviewToggled()
{
    // Triggering already flipped the check mark.
    const bool on = m_actions->action(names::kSplitPreview)->isChecked();
    setSplitPreview(on);
    WriteOptionSetting(QStringLiteral("SplitPreview"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

void Main::applyOptions()
{
    Options *o = options();
    for (const app::OptionRow &row : app::optionRows()) {
        const bool on = o->check(row.check)->isChecked();
        WriteOptionSetting(QLatin1String(row.key), on ? QStringLiteral("1") : QStringLiteral("0"));
        if (on && row.valueToStore)
            WriteOptionSetting(QLatin1String(row.valueKey), row.valueToStore(*this));
        row.take(*this, on, false);
    }
}

void Main::setEditorColors(std::optional<quint32> back, std::optional<quint32> text)
{
    m_state.EditorBackColor = back;
    m_state.EditorTextColor = text;
    if (platform::TextBox *e = editor()) {
        if (back)
            e->setBackColor(platform::colorFromRgb(*back));
        if (text)
            e->setForeColor(platform::colorFromRgb(*text));
        applyHighlighting(e);
    }
}

void Main::setHighlighting(bool on)
{
    m_state.Highlighting = on;
    // The partner tag's mark is part of seeing the markup: one switch for both.
    m_state.MarkPartnerTag = on;
    if (platform::TextBox *e = editor())
        applyHighlighting(e);
    if (editor::Browse *b = browse())
        b->refreshPartnerMark();
}

// The colours follow the editor's: they are made again whenever those change.
void Main::applyHighlighting(platform::TextBox *e) const
{
    e->setLineColourer(m_state.Highlighting ? std::make_shared<editor::HtmlColourer>(
                                                  editor::HtmlPalette::forEditor(e->backColor(), e->foreColor()))
                                            : nullptr);
}

void Main::setHTMLBarHeightTwips(int twips)
{
    if (QMdiSubWindow *w = m_windows->window(names::kHTMLBar))
        platform::setWindowHeightTwips(w, twips);
}

void Main::autosaveTick()
{
    m_state.AutosaveTicks = qint16(m_state.AutosaveTicks + 1);
    if (m_state.AutosaveTicks < 100)
        return;
    m_state.AutosaveTicks = 0;
    if (platform::TextBox *e = editor()) {
        // A backup that cannot be written is skipped quietly; the old one stays as it was.
        // Written without asking: characters the code page cannot hold go as character references.
        platform::writeFileSafely(platform::appFile(QStringLiteral("BackUp.bak")),
                                  platform::toAnsi(e->text(), platform::Unencodable::CharacterReference));
    }
    if (m_state.BeepOnAutosave)
        platform::beep();
}

void Main::clockTick()
{
    m_status->tick();
}

qint16 Main::ReadLayoutSetting(const QString &key)
{
    const std::optional<qint16> value =
        settings::parseLayoutValue(settings::readValue(QLatin1String(settings::kFormSection), key));
    if (value)
        return *value;
    ApplyDefaultChildLayout();
    m_placement->setHeightTwips(kDefaultFrameHeightTwips);
    m_placement->setWidthTwips(kDefaultFrameWidthTwips);
    return 0;
}

QString Main::ReadOptionSetting(const QString &key)
{
    return settings::readValue(QLatin1String(settings::kOptionSection), key);
}

void Main::LoadUserTagCaption(const QString &key, int slot)
{
    const QString caption = settings::readValue(QLatin1String(settings::kTagSection), key);
    auto *bar = qobject_cast<markup::HTMLBar *>(m_windows->ensure(names::kHTMLBar));
    if (bar)
        bar->setUserTagCaption(slot, caption);
}

void Main::WriteLayoutSetting(const QString &key, const QString &value)
{
    settings::writeValue(QLatin1String(settings::kFormSection), key, value);
}

void Main::WriteOptionSetting(const QString &key, const QString &value)
{
    settings::writeValue(QLatin1String(settings::kOptionSection), key, value);
}

void Main::ApplyDefaultChildLayout()
{
    m_windows->applyDefaultLayout();
}

void Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // A stored placement the user could not reach comes back into view.
    m_placement->shownFirstTime();
    QTimer::singleShot(0, this, [this] { m_windows->pullIntoView(); });
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    // Esc anywhere in the program stops a file going in; the text there was before stays. A
    // question open meanwhile keeps its own Esc.
    if (event->type() == QEvent::KeyPress && m_document->isLoading()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !QApplication::activeModalWidget()) {
        m_document->stopLoading();
        return true;
    }
    // Back from another program: it may have changed the open file.
    if (event->type() == QEvent::WindowActivate && watched == this && m_started)
        documents::checkFileOnDisk(*m_document, this);
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_NumLock &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this &&
        // A key event not taken travels up to the parents: count it at its first receiver only.
        (watched == QApplication::focusWidget() || (!QApplication::focusWidget() && watched == this))) {
        platform::noteNumLockPressed();
        m_status->showNumLock();
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::storePlacement()
{
    m_windows->storePlacement([this](const QString &key, const QString &value) { WriteLayoutSetting(key, value); });
    const QRect frame = m_placement->twips();
    WriteLayoutSetting(QStringLiteral("MainLeft"), settings::layoutText(frame.x()));
    WriteLayoutSetting(QStringLiteral("MainTop"), settings::layoutText(frame.y()));
    WriteLayoutSetting(QStringLiteral("MainWidth"), settings::layoutText(frame.width()));
    WriteLayoutSetting(QStringLiteral("MainHeight"), settings::layoutText(frame.height()));
    WriteLayoutSetting(QStringLiteral("MainState"), QString::number(app::windowStateCode(this)));
    if (editor::Browse *b = browse(); b && b->splitPreview())
        m_splitTwips = b->splitWidthsTwips();
    if (m_splitTwips.size() == 2) {
        WriteLayoutSetting(QStringLiteral("SplitEditorWidth"), settings::layoutText(m_splitTwips[0]));
        WriteLayoutSetting(QStringLiteral("SplitPreviewWidth"), settings::layoutText(m_splitTwips[1]));
    }
}

void Main::closeEvent(QCloseEvent *event)
{
    // While a close asks, another close (a second signal) must not slip past the question.
    if (m_closing) {
        event->ignore();
        return;
    }
    m_closing = true;
    const auto done = qScopeGuard([this] { m_closing = false; });
    storePlacement();
    if (m_state.WarnOnExit &&
        platform::messageBox(this, QStringLiteral("終了しますか？"), platform::MsgIcon::Question,
                             platform::MsgButtons::OkCancel) != platform::MsgResult::Ok) {
        event->ignore();
        return;
    }
    // Every open child window may still refuse.
    if (!m_windows->queryClose()) {
        event->ignore();
        return;
    }
    if (editor::Browse *b = browse()) {
        b->RemoveDropHook();
        // A page being written beside the source is finished, so that its file goes below.
        if (editor::LivePreview *live = b->livePreview())
            live->stop();
    }
    editor::deletePreviewFile();
    if (documents::RecoveryJournal *journal = m_document->recovery())
        journal->finish();
    event->accept();
}

} // namespace app
