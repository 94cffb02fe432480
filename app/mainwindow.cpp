#include "mainwindow.h"

#include "app/menus.h"
#include "app/options.h"
#include "app/settings.h"
#include "documents/drophook.h"
#include "documents/filecommands.h"
#include "documents/printing.h"
#include "documents/recentfiles.h"
#include "documents/recently.h"
#include "documents/tl.h"
#include "editor/browse.h"
#include "editor/editcommands.h"
#include "editor/preview.h"
#include "editor/texthistory.h"
#include "markup/htmlbar.h"
#include "markup/tool.h"
#include "markup/wordlist.h"
#include "platform/closingform.h"
#include "platform/appdir.h"
#include "platform/codec.h"
#include "platform/keyboard.h"
#include "platform/safewrite.h"
#include "platform/mdi.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "platform/twips.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

using platform::pixelsToTwips;
using platform::twipsToPixels;

namespace {

int windowStateCode(const QWidget *w)
{
    if (w->isMinimized())
        return 1;
    if (w->isMaximized())
        return 2;
    return 0;
}

} // namespace

static void loadIcons()
{
    // The pictures live in a static library, whose resources are not registered by themselves.
    Q_INIT_RESOURCE(icons);
}

Main::Main(QWidget *parent) : QMainWindow(parent)
{
    loadIcons();
    if (QApplication::windowIcon().isNull() || QApplication::windowIcon().name().isEmpty())
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/new.svg")));
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Tagloom"));
    mdiArea = new QMdiArea(this);
    mdiArea->setObjectName(QStringLiteral("MDIClient"));
    mdiArea->setBackground(palette().brush(QPalette::Dark)); // the application workspace colour
    setCentralWidget(mdiArea);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Main::autosaveTick);
    connect(Timer2, &QTimer::timeout, this, &Main::clockTick);

    // Num Lock presses anywhere in the program keep the indicator right where the system can't tell.
    qApp->installEventFilter(this);

    app::buildMenuBar(this);
    app::buildToolbar(this);
    app::buildStatusBar(this);
    // Looked up once: every keystroke updates these.
    m_undoAction = menuAction(QStringLiteral("Undo"));
    m_redoAction = menuAction(QStringLiteral("Redo"));
    for (int i = 0; i < 4; ++i)
        m_panels[size_t(i)] = findChild<QLabel *>(QStringLiteral("Panel%1").arg(i + 1));
    Timer2->start();
    clockTick();
}

Main::~Main()
{
    documents::setDropHandler({});
    delete HistoryManager;
}

Recently *Main::recently() const
{
    return m_recently.data();
}

void Main::showRecently()
{
    if (m_recently) {
        m_recently->parentWidget()->show();
        m_recently->parentWidget()->raise();
        return;
    }
    auto *dialog = new Recently(RecentFiles::historyFilePath(), this);
    m_recently = dialog;
    QMdiSubWindow *window = platform::addChildWindow(mdiArea, dialog, platform::ChildKind::Dialog);
    connect(dialog, &Recently::openRequested, this, [this](const QString &path) { documents::openHistoryEntry(*this, path); });
    window->show();
}

void Main::print()
{
    if (!m_printService)
        m_printService = std::make_unique<documents::PrintService>();
    platform::TextBox *e = editor();
    m_printService->Print(this, e ? e->text() : QString());
}

void Main::printerSetup()
{
    if (!m_printService)
        m_printService = std::make_unique<documents::PrintService>();
    m_printService->PrinterSetup(this);
}

void Main::openPreviewExternally()
{
    if (m_browse)
        m_browse->OpenPreviewExternally(this);
}

QAction *Main::menuAction(const QString &name) const
{
    return findChild<QAction *>(name);
}

QLabel *Main::statusPanel(int number) const
{
    return number >= 1 && number <= 4 ? m_panels[size_t(number - 1)] : nullptr;
}

Browse *Main::browse() const { return m_browse.data(); }
Tool *Main::tool() const { return m_tool.data(); }
HTMLBar *Main::htmlBar() const { return m_htmlBar.data(); }

platform::TextBox *Main::editor() const
{
    return m_browse ? m_browse->Text1 : nullptr;
}

Browse *Main::ensureBrowse()
{
    if (m_browse)
        return m_browse;
    auto *form = new Browse(&state);
    m_browse = form;
    m_browseWindow = platform::addChildWindow(mdiArea, form, platform::ChildKind::Document);
    connect(form, &Browse::lineCountChanged, this, &Main::onEditorChanged);
    connect(form, &Browse::functionKeyReleased, this, &Main::onFunctionKey);
    form->setCloseQuestion([this] { return documents::queryCloseDocument(*this); });
    documents::setDropHandler([this](const QStringList &files) { documents::HandleDroppedFiles(*this, files); });
    // The editor's context menu offers the program's own edit commands.
    for (const char *name : {"Undo", "Redo", "Line3", "Cut", "Copy", "Paste", "Delete", "Line4", "All_Choice"})
        if (QAction *a = menuAction(QLatin1String(name)))
            form->Text1->addAction(a);
    form->Text1->setContextMenuPolicy(Qt::ActionsContextMenu);
    // A new document window gets the colours the options give.
    if (m_options) {
        if (m_options->check(6)->isChecked())
            form->Text1->setBackColor(platform::colorFromRgb(m_options->ChosenBackColor));
        if (m_options->check(7)->isChecked())
            form->Text1->setForeColor(platform::colorFromRgb(m_options->ChosenTextColor));
    }
    if (HistoryManager)
        HistoryManager->setTextBox(form->Text1);
    return form;
}

Tool *Main::ensureTool()
{
    if (m_tool)
        return m_tool;
    auto *form = new Tool;
    m_tool = form;
    m_toolWindow = platform::addChildWindow(mdiArea, form, platform::ChildKind::Tool);
    platform::setWindowWidthTwips(m_toolWindow, Tool::kDesignWidthTwips);
    platform::setWindowHeightTwips(m_toolWindow, Tool::kDesignHeightTwips);
    return form;
}

HTMLBar *Main::ensureHTMLBar()
{
    if (m_htmlBar)
        return m_htmlBar;
    auto *form = new HTMLBar;
    m_htmlBar = form;
    m_htmlBarWindow = platform::addChildWindow(mdiArea, form, platform::ChildKind::Tool);
    platform::setWindowWidthTwips(m_htmlBarWindow, HTMLBar::kDesignWidthTwips);
    platform::setWindowHeightTwips(m_htmlBarWindow, HTMLBar::kDesignHeightTwips);
    return form;
}

void Main::reportLoad(int result)
{
    if (result == 1)
        platform::messageBox(this, QStringLiteral("読み込み失敗"), platform::MsgIcon::Warning);
}

void Main::Load(const QString &commandLine)
{
    // 1. The document window first, then the file named on the command line.
    ensureBrowse();
    if (!commandLine.isEmpty()) {
        state.CurrentFilePath = commandLine;
        reportLoad(TL::OpenMyFiles(this, editor(), state.CurrentFilePath));
    }

    // 2, 3. Default places, then show.
    ensureTool();
    ensureHTMLBar();
    ApplyDefaultChildLayout();
    m_browseWindow->show();
    m_toolWindow->show();
    m_htmlBarWindow->show();

    // 4. The options dialog exists from now on, hidden, so that its controls can be set.
    m_options = new Options;
    m_optionsWindow = platform::addChildWindow(mdiArea, m_options, platform::ChildKind::DialogNoBox);
    connect(m_options, &Options::applyRequested, this, &Main::applyOptions);
    m_optionsWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_optionsWindow->show();

    // 5. User tags.
    for (int n = 1; n <= 12; ++n)
        LoadUserTagCaption(QStringLiteral("Tag%1").arg(n), n);

    // 6. Placement. A failed read applies the default layout, and the 0 it yields is assigned all the same.
    platform::setWindowLeftTwips(m_toolWindow, ReadLayoutSetting(QStringLiteral("ToolLeft")));
    platform::setWindowTopTwips(m_toolWindow, ReadLayoutSetting(QStringLiteral("ToolTop")));
    platform::setWindowLeftTwips(m_htmlBarWindow, ReadLayoutSetting(QStringLiteral("HTMLLeft")));
    platform::setWindowTopTwips(m_htmlBarWindow, ReadLayoutSetting(QStringLiteral("HTMLTop")));
    platform::setWindowLeftTwips(m_browseWindow, ReadLayoutSetting(QStringLiteral("BrowseLeft")));
    platform::setWindowTopTwips(m_browseWindow, ReadLayoutSetting(QStringLiteral("BrowseTop")));
    platform::setWindowWidthTwips(m_browseWindow, ReadLayoutSetting(QStringLiteral("BrowseWidth")));
    platform::setWindowHeightTwips(m_browseWindow, ReadLayoutSetting(QStringLiteral("BrowseHeight")));
    if (ReadLayoutSetting(QStringLiteral("BrowseState")) == 2)
        m_browseWindow->showMaximized();
    else
        m_browseWindow->showNormal();
    setFrameLeftTwips(ReadLayoutSetting(QStringLiteral("MainLeft")));
    setFrameTopTwips(ReadLayoutSetting(QStringLiteral("MainTop")));
    setFrameWidthTwips(ReadLayoutSetting(QStringLiteral("MainWidth")));
    setFrameHeightTwips(ReadLayoutSetting(QStringLiteral("MainHeight")));
    if (ReadLayoutSetting(QStringLiteral("MainState")) == 2)
        setWindowState(Qt::WindowMaximized);
    else if (ReadLayoutSetting(QStringLiteral("MainState")) == 1)
        setWindowState(Qt::WindowMinimized);
    else
        setWindowState(Qt::WindowNoState);

    // 7. Options.
    Options *o = m_options;
    if (settings::isExactlyOne(ReadOptionSetting(QStringLiteral("AutoSave")))) {
        Timer1->start();
        o->check(1)->setChecked(true);
    } else {
        Timer1->stop();
    }
    if (settings::isExactlyOne(ReadOptionSetting(QStringLiteral("AutoSaveSound")))) {
        state.BeepOnAutosave = true;
        o->check(2)->setChecked(true);
    } else {
        state.BeepOnAutosave = false;
    }
    if (settings::isNumberOne(ReadOptionSetting(QStringLiteral("OpenFile")))) {
        o->check(3)->setChecked(true);
        const QString path = ReadOptionSetting(QStringLiteral("FilePath"));
        o->Text1->setText(path);
        state.CurrentFilePath = path;
        reportLoad(TL::OpenMyFiles(this, editor(), state.CurrentFilePath));
    }
    if (settings::isNumberOne(ReadOptionSetting(QStringLiteral("HTMLDemo")))) {
        platform::setWindowHeightTwips(m_htmlBarWindow, 2000);
        o->check(4)->setChecked(true);
    } else {
        platform::setWindowHeightTwips(m_htmlBarWindow, 2520);
    }
    if (settings::isNumberOne(ReadOptionSetting(QStringLiteral("EndExc")))) {
        state.WarnOnExit = true;
        o->check(5)->setChecked(true);
    } else {
        state.WarnOnExit = false;
    }
    if (settings::isNumberOne(ReadOptionSetting(QStringLiteral("BackColor")))) {
        const quint32 rgb = settings::parseColorValue(ReadOptionSetting(QStringLiteral("ColorValueB")));
        o->setChosenBackColor(rgb);
        editor()->setBackColor(platform::colorFromRgb(rgb));
        o->check(6)->setChecked(true);
    } else {
        o->setChosenBackColor(0xFFFFFF);
    }
    if (settings::isNumberOne(ReadOptionSetting(QStringLiteral("FontColor")))) {
        const quint32 rgb = settings::parseColorValue(ReadOptionSetting(QStringLiteral("ColorValueF")));
        o->setChosenTextColor(rgb);
        editor()->setForeColor(platform::colorFromRgb(rgb));
        o->check(7)->setChecked(true);
    } else {
        o->setChosenTextColor(0);
    }
    bool *keyFlags[] = {&state.KeyBEnabled, &state.KeyIEnabled, &state.KeyUEnabled,
                        &state.KeyPEnabled, &state.KeyAEnabled, &state.KeyTEnabled};
    const char *keyNames[] = {"KeyB", "KeyI", "KeyU", "KeyP", "KeyA", "KeyT"};
    for (int i = 0; i < 6; ++i) {
        const bool on = settings::isNumberOne(ReadOptionSetting(QLatin1String(keyNames[i])));
        *keyFlags[i] = on;
        if (on)
            o->check(8 + i)->setChecked(true);
    }

    // 8. Reset.
    state.ViewerImageName.clear();
    state.AddBrOnEnter = false;
    state.AddNbspOnSpace = false;
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    state.AutosaveTicks = 0;
    m_optionsWindow->hide();

    // 9. Word lists of the palette.
    markup::LoadWordList(m_tool->Combo1, QStringLiteral("\\Text\\Face.txt"));
    QCoreApplication::processEvents();
    markup::LoadWordList(m_tool->Combo4, QStringLiteral("\\Text\\Color.txt"));
    QCoreApplication::processEvents();
    markup::LoadWordList(m_tool->Combo2, QStringLiteral("\\Text\\Font.txt"));

    // 10. From here on every change of the editor is an undo step; the loaded document is not.
    HistoryManager = new clsTextHistoryMng;
    HistoryManager->setTextBox(editor());
}

void Main::fillToolWindow()
{
    markup::LoadWordList(m_tool->Combo1, QStringLiteral("\\Text\\Face.txt"));
    markup::LoadWordList(m_tool->Combo4, QStringLiteral("\\Text\\Color.txt"));
    markup::LoadWordList(m_tool->Combo2, QStringLiteral("\\Text\\Font.txt"));
}

void Main::onEditorChanged(int lineCount, bool empty)
{
    if (m_tool)
        m_tool->Label1->setText(empty && lineCount == 1 ? QStringLiteral("文字行数：0")
                                                        : QStringLiteral("文字行数：%1").arg(lineCount));
    if (QLabel *panel = statusPanel(2))
        panel->setText(QStringLiteral("%1行").arg(lineCount));
    m_undoAction->setEnabled(true);
    m_redoAction->setEnabled(true);
}

void Main::onFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_F3: editor::MoveCaretToStart(editor()); break;
    case Qt::Key_F4: editor::MoveCaretToEnd(editor()); break;
    case Qt::Key_F10: ApplyDefaultChildLayout(); break;
    case Qt::Key_F1:
        if (m_browse)
            m_browse->RefreshPreview();
        break;
    case Qt::Key_F2:
        if (m_browse)
            m_browse->OpenPreviewExternally(m_browse);
        break;
    case Qt::Key_F6: documents::overwriteSave(*this); break;
    default: break;
    }
}

void Main::commandUndo()
{
    if (HistoryManager)
        HistoryManager->Undo();
    if (platform::TextBox *e = editor())
        e->setFocus(Qt::OtherFocusReason);
}

void Main::commandRedo()
{
    if (HistoryManager)
        HistoryManager->Redo();
    if (platform::TextBox *e = editor())
        e->setFocus(Qt::OtherFocusReason);
}

void Main::showToolWindowAtDefault()
{
    const bool created = !m_tool;
    ensureTool();
    if (created)
        fillToolWindow();
    m_toolWindow->show();
    platform::moveWindow(m_toolWindow, 0, 0, 140, 430);
}

void Main::showHTMLBarAtDefault()
{
    const bool created = !m_htmlBar;
    ensureHTMLBar();
    if (created)
        for (int n = 1; n <= 12; ++n)
            LoadUserTagCaption(QStringLiteral("Tag%1").arg(n), n);
    m_htmlBarWindow->show();
    platform::moveWindow(m_htmlBarWindow, 140, 0, 600, 165);
}

void Main::showBrowseAtDefault()
{
    ensureBrowse();
    m_browseWindow->show();
    platform::moveWindow(m_browseWindow, 140, 165, 600, 290);
}

void Main::toggleTopWindow()
{
    QAction *item = menuAction(QStringLiteral("Top_Window"));
    // The check mark follows the item's own state; triggering already flipped it.
    const bool onTop = item->isChecked();
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void Main::showOptions()
{
    if (!m_optionsShown) {
        // The first time, in the middle of the frame.
        m_optionsShown = true;
        const QSize area = mdiArea->viewport()->size();
        const QSize size = m_optionsWindow->size();
        m_optionsWindow->move(qMax(0, (area.width() - size.width()) / 2), qMax(0, (area.height() - size.height()) / 2));
    }
    m_optionsWindow->show();
    m_optionsWindow->raise();
    mdiArea->setActiveSubWindow(m_optionsWindow);
}

void Main::applyOptions()
{
    Options *o = m_options;
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const bool autosave = o->check(1)->isChecked();
    WriteOptionSetting(QStringLiteral("AutoSave"), flag(autosave));
    if (autosave)
        Timer1->start();
    else
        Timer1->stop();
    WriteOptionSetting(QStringLiteral("AutoSaveSound"), flag(o->check(2)->isChecked()));
    state.BeepOnAutosave = o->check(2)->isChecked();
    if (o->check(3)->isChecked()) {
        WriteOptionSetting(QStringLiteral("OpenFile"), QStringLiteral("1"));
        WriteOptionSetting(QStringLiteral("FilePath"), o->Text1->text());
    } else {
        WriteOptionSetting(QStringLiteral("OpenFile"), QStringLiteral("0"));
    }
    WriteOptionSetting(QStringLiteral("HTMLDemo"), flag(o->check(4)->isChecked()));
    if (m_htmlBarWindow)
        platform::setWindowHeightTwips(m_htmlBarWindow, o->check(4)->isChecked() ? 2000 : 2520);
    WriteOptionSetting(QStringLiteral("EndExc"), flag(o->check(5)->isChecked()));
    state.WarnOnExit = o->check(5)->isChecked();
    platform::TextBox *e = editor();
    if (o->check(6)->isChecked()) {
        WriteOptionSetting(QStringLiteral("BackColor"), QStringLiteral("1"));
        WriteOptionSetting(QStringLiteral("ColorValueB"), QString::number(o->ChosenBackColor));
        if (e)
            e->setBackColor(platform::colorFromRgb(o->ChosenBackColor));
    } else {
        WriteOptionSetting(QStringLiteral("BackColor"), QStringLiteral("0"));
        if (e)
            e->setBackColor(Qt::white);
    }
    if (o->check(7)->isChecked()) {
        WriteOptionSetting(QStringLiteral("FontColor"), QStringLiteral("1"));
        WriteOptionSetting(QStringLiteral("ColorValueF"), QString::number(o->ChosenTextColor));
        if (e)
            e->setForeColor(platform::colorFromRgb(o->ChosenTextColor));
    } else {
        WriteOptionSetting(QStringLiteral("FontColor"), QStringLiteral("0"));
        if (e)
            e->setForeColor(Qt::black);
    }
    bool *keyFlags[] = {&state.KeyBEnabled, &state.KeyIEnabled, &state.KeyUEnabled,
                        &state.KeyPEnabled, &state.KeyAEnabled, &state.KeyTEnabled};
    const char *keyNames[] = {"KeyB", "KeyI", "KeyU", "KeyP", "KeyA", "KeyT"};
    for (int i = 0; i < 6; ++i) {
        const bool on = o->check(8 + i)->isChecked();
        WriteOptionSetting(QLatin1String(keyNames[i]), flag(on));
        *keyFlags[i] = on;
    }
}

void Main::autosaveTick()
{
    state.AutosaveTicks = qint16(state.AutosaveTicks + 1);
    if (state.AutosaveTicks < 100)
        return;
    state.AutosaveTicks = 0;
    if (platform::TextBox *e = editor()) {
        // A backup that cannot be written is skipped quietly; the old one stays as it was.
        platform::writeFileSafely(platform::appFile(QStringLiteral("BackUp.bak")), platform::toAnsi(e->text()));
    }
    if (state.BeepOnAutosave)
        platform::beep();
}

void Main::clockTick()
{
    if (QLabel *panel = statusPanel(1))
        panel->setText(platform::dateTimeText(platform::now()));
    if (QLabel *panel = statusPanel(3))
        panel->setText(platform::numLockOn() ? QStringLiteral("NUM") : QString());
}

qint16 Main::ReadLayoutSetting(const QString &key)
{
    const std::optional<qint16> value =
        settings::parseLayoutValue(settings::readValue(QLatin1String(settings::kFormSection), key));
    if (value)
        return *value;
    ApplyDefaultChildLayout();
    setFrameHeightTwips(8200);
    setFrameWidthTwips(11330);
    return 0;
}

QString Main::ReadOptionSetting(const QString &key)
{
    return settings::readValue(QLatin1String(settings::kOptionSection), key);
}

void Main::LoadUserTagCaption(const QString &key, int slot)
{
    const QString caption = settings::readValue(QLatin1String(settings::kTagSection), key);
    HTMLBar *bar = ensureHTMLBar();
    if (QPushButton *button = bar->userTagButton(slot))
        button->setText(caption);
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
    platform::moveWindow(m_toolWindow, 0, 0, 140, 430);
    platform::moveWindow(m_htmlBarWindow, 140, 0, 600, 165);
    platform::moveWindow(m_browseWindow, 140, 165, 600, 290);
}

QRect Main::frameTwips() const
{
    const QRect g = frameGeometry();
    return QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
}

void Main::setFrameLeftTwips(int twips)
{
    move(twipsToPixels(twips), frameGeometry().y());
}

void Main::setFrameTopTwips(int twips)
{
    move(frameGeometry().x(), twipsToPixels(twips));
}

QSize Main::frameBorder() const
{
    if (const QWindow *w = windowHandle()) {
        const QMargins m = w->frameMargins();
        return QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return QSize(0, 0);
}

void Main::setFrameWidthTwips(int twips)
{
    m_outerSize.setWidth(qMax(0, twipsToPixels(twips)));
    resize(qMax(0, m_outerSize.width() - frameBorder().width()), height());
}

void Main::setFrameHeightTwips(int twips)
{
    m_outerSize.setHeight(qMax(0, twipsToPixels(twips)));
    resize(width(), qMax(0, m_outerSize.height() - frameBorder().height()));
}

void Main::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The frame's borders are known only once it is on screen; the stored size is the outer one.
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_outerSize.isValid() && windowState() == Qt::WindowNoState)
            resize(qMax(0, m_outerSize.width() - frameBorder().width()),
                   qMax(0, m_outerSize.height() - frameBorder().height()));
    }
}

void Main::rememberPlacement()
{
    if (m_browseWindow) {
        m_lastBrowseTwips = platform::windowTwips(m_browseWindow);
        m_lastBrowseState = windowStateCode(m_browseWindow);
    }
    if (m_toolWindow)
        m_lastToolTwips = platform::windowTwips(m_toolWindow);
    if (m_htmlBarWindow)
        m_lastHTMLBarTwips = platform::windowTwips(m_htmlBarWindow);
}

bool Main::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_NumLock &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this &&
        // A key event not taken travels up to the parents: count it at its first receiver only.
        (watched == QApplication::focusWidget() || (!QApplication::focusWidget() && watched == this))) {
        platform::noteNumLockPressed();
        if (QLabel *panel = statusPanel(3))
            panel->setText(platform::numLockOn() ? QStringLiteral("NUM") : QString());
    }
    if (watched != m_browseWindow.data() && watched != m_toolWindow.data() && watched != m_htmlBarWindow.data())
        return QMainWindow::eventFilter(watched, event);
    // Keep the last placement of the child windows, so a closed one is still stored.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
    case QEvent::Hide:
        rememberPlacement();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Main::storePlacement()
{
    // A closed window is stored where it was last seen.
    rememberPlacement();
    const QRect frame = frameTwips();
    const std::pair<const char *, double> values[] = {
        {"ToolLeft", m_lastToolTwips.x()},         {"ToolTop", m_lastToolTwips.y()},
        {"HTMLLeft", m_lastHTMLBarTwips.x()},      {"HTMLTop", m_lastHTMLBarTwips.y()},
        {"BrowseLeft", m_lastBrowseTwips.x()},     {"BrowseTop", m_lastBrowseTwips.y()},
        {"BrowseWidth", m_lastBrowseTwips.width()}, {"BrowseHeight", m_lastBrowseTwips.height()},
    };
    for (const auto &[key, twips] : values)
        WriteLayoutSetting(QLatin1String(key), settings::layoutText(twips));
    WriteLayoutSetting(QStringLiteral("BrowseState"), QString::number(m_lastBrowseState));
    WriteLayoutSetting(QStringLiteral("MainLeft"), settings::layoutText(frame.x()));
    WriteLayoutSetting(QStringLiteral("MainTop"), settings::layoutText(frame.y()));
    WriteLayoutSetting(QStringLiteral("MainWidth"), settings::layoutText(frame.width()));
    WriteLayoutSetting(QStringLiteral("MainHeight"), settings::layoutText(frame.height()));
    WriteLayoutSetting(QStringLiteral("MainState"), QString::number(windowStateCode(this)));
}

void Main::closeEvent(QCloseEvent *event)
{
    storePlacement();
    if (state.WarnOnExit &&
        platform::messageBox(this, QStringLiteral("終了しますか？"), platform::MsgIcon::Question,
                             platform::MsgButtons::OkCancel) != platform::MsgResult::Ok) {
        event->ignore();
        return;
    }
    // Every open child window may still refuse.
    const QList<QMdiSubWindow *> windows = mdiArea->subWindowList();
    for (QMdiSubWindow *window : windows) {
        if (auto *form = dynamic_cast<platform::ClosingForm *>(window->widget()); form && !form->queryUnload()) {
            event->ignore();
            return;
        }
    }
    documents::RemoveDropHook();
    editor::deletePreviewFile();
    event->accept();
}
