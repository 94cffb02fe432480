/*
 * Builds an editing window with two tabs, one holding the text box and one a browser preview, and
 * can also split the editing tab to show a live preview beside the text. Keys reach the event
 * filter before the text box does, which lets the options turn Enter, space and Ctrl+letter into
 * HTML markup. Text changes go out as a line count signal and to the live preview while the split
 * is on. Positions are kept in twips in one layout record that resizing updates and applyLayout
 * turns into widget places. Closing asks first and then runs a single unload, after which no split
 * can be opened.
 */
#include "browse.h"

#include "editor/editoroptions.h"
#include "editor/livepreview.h"
#include "editor/partnermark.h"
#include "editor/preview.h"
#include "markup/wrap.h"
#include "platform/dropfilter.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/textbox.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QTabWidget>

namespace editor {

// The options pointer may be null; each use checks for that. The buttons and previews fetch the
// text through callbacks, so they see what the box holds at that moment. The layout is applied
// last because it places widgets made above it.
Browse::Browse(const editor::EditorOptions *options, QWidget *parent) : QWidget(parent), m_state(options)
{
    setObjectName(platform::names::kBrowse);
    setWindowTitle(QStringLiteral("ブラウザ"));
    resize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto *editPage = new QWidget;
    m_editPage = editPage;
    auto *browserPage = new QWidget;
    // The order of the two addTab calls fixes the indexes, 0 for the editor and 1 for the preview,
    // which the currentChanged handler and setSplitPreview test.
    SSTab1->addTab(editPage, QStringLiteral("\u3000編集\u3000"));
    SSTab1->addTab(browserPage, QStringLiteral("ブラウザ"));

    Text1 = new platform::TextBox(editPage);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->addKeyWatcher(this);
    connect(Text1, &platform::TextBox::changed, this, &Browse::onTextChanged);
    connect(Text1, &platform::TextBox::typed, this, &Browse::onTyped);
    // The option is read anew at each call, and without options the mark counts as switched on.
    m_partnerMark = new editor::PartnerMark(Text1, [this] { return !m_state || m_state->MarkPartnerTag; });

    WebBrowser1 = new QWidget(browserPage);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    Command1 = new QPushButton(QStringLiteral("更新"), browserPage);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("更新をします"));
    Command2 = new QPushButton(QStringLiteral("ブラウザ"), browserPage);
    Command2->setObjectName(QStringLiteral("Command2"));

    m_preview = new editor::Preview(WebBrowser1, [this] { return Text1->text(); }, this);
    connect(Command1, &QPushButton::clicked, this, &Browse::RefreshPreview);
    connect(Command2, &QPushButton::clicked, this, [this] { OpenPreviewExternally(this); });
    // Choosing the preview tab shows the newest text; going back to the editor removes the file.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            RefreshPreview();
        else if (index == 0)
            editor::deletePreviewFile();
    });

    // Load: take dropped files, then the static edge on the preview buttons.
    m_drops = new platform::DropFilter(this);
    connect(m_drops, &platform::DropFilter::filesDropped, this, &Browse::filesDropped);
    InstallDropHook();
    platform::setFlatLook(Command1);
    platform::setFlatLook(Command2);

    applyLayout();
}

// Covers a window destroyed without a close event; after a close this does nothing. The child
// objects that unload uses still exist here, since QWidget's destructor deletes them only later.
Browse::~Browse()
{
    unload();
}

void Browse::applyLayout()
{
    using platform::placeOnTabTwips;
    using platform::placeTwips;
    const Layout &l = m_layout;
    placeTwips(SSTab1, 0, 120, l.tabWidth, l.tabHeight);
    // Split, the editor and the page beside it share the editor's place.
    placeOnTabTwips(m_splitter ? static_cast<QWidget *>(m_splitter) : Text1, 120, 720, l.textWidth, l.textHeight);
    placeOnTabTwips(WebBrowser1, 105, 685, l.browserWidth, l.browserHeight);
    placeOnTabTwips(Command1, l.command1Left, 360, 1335, 300);
    placeOnTabTwips(Command2, l.command2Left, 360, 1335, 300);
}

// Sizes follow from the inner size in twips. A width of 6000 gives a tab width of 5930, a text
// width of 5680 and button positions 1630 and 2965, so the 1335 wide buttons meet at the middle of
// the tab.
void Browse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = platform::pixelsToTwips(event->size().width());
    const int h = platform::pixelsToTwips(event->size().height());
    Layout &l = m_layout;
    // Each assignment stands alone: a size that would be negative is skipped, the rest still apply.
    auto setSize = [](int &target, int value) {
        if (value >= 0)
            target = value;
    };
    // The tab's size comes first because the others derive from it. At a height of 900 the tab
    // gets 700, the text would get -25, and so it keeps its previous height.
    setSize(l.tabWidth, w - 70);
    setSize(l.tabHeight, h - 200);
    setSize(l.textWidth, l.tabWidth - 250);
    setSize(l.textHeight, l.tabHeight - 725);
    setSize(l.browserWidth, l.tabWidth - 250);
    setSize(l.browserHeight, l.tabHeight - 725);
    l.command1Left = l.tabWidth / 2 - 1335;
    l.command2Left = l.tabWidth / 2;
    applyLayout();
}

namespace {

// Keys that belong to the frame's edit commands, not to the text area's own handling.
bool isFrameCommandKey(const QKeyEvent *e)
{
    // Other modifier bits, such as the keypad's, are masked out, so Delete on the keypad counts as
    // plain Delete.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    if (mods == Qt::ControlModifier) {
        switch (e->key()) {
        case Qt::Key_Z: case Qt::Key_Y: case Qt::Key_X: case Qt::Key_C: case Qt::Key_V:
            return true;
        default:
            return false;
        }
    }
    return mods == Qt::NoModifier && e->key() == Qt::Key_Delete;
}

// The flag is a pointer to a member, so the table stays constant while the option's value is read
// from the live options at each key press.
struct CtrlWrap {
    Qt::Key key;
    bool editor::EditorOptions::*flag;
    const char16_t *open;
    const char16_t *close;
};

const CtrlWrap kCtrlWraps[] = {
    {Qt::Key_B, &editor::EditorOptions::KeyBEnabled, u"<B>", u"</B>"},
    {Qt::Key_I, &editor::EditorOptions::KeyIEnabled, u"<I>", u"</I>"},
    {Qt::Key_U, &editor::EditorOptions::KeyUEnabled, u"<U>", u"</U>"},
    {Qt::Key_P, &editor::EditorOptions::KeyPEnabled, u"<P>", u"</P>"},
    {Qt::Key_A, &editor::EditorOptions::KeyAEnabled, u"<A href=\"\">", u"</A>"},
    {Qt::Key_T, &editor::EditorOptions::KeyTEnabled, u"<TABLE>", u"</TABLE>"},
};

} // namespace

bool Browse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != Text1)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Leave these keys to the menu items, so that the program's own commands run.
        if (isFrameCommandKey(static_cast<QKeyEvent *>(event))) {
            // Returning true keeps the event from the text box, which could accept it and claim
            // the key. Left unaccepted, the override lets Qt go on to match shortcuts.
            event->ignore();
            return true;
        }
        break;
    case QEvent::KeyPress:
        return handleKeyPress(static_cast<QKeyEvent *>(event));
    case QEvent::KeyRelease: {
        auto *e = static_cast<QKeyEvent *>(event);
        // A held key also sends releases marked as auto-repeat; skipping them gives one signal for
        // each real release.
        if (!e->isAutoRepeat() && e->key() >= Qt::Key_F1 && e->key() <= Qt::Key_F10)
            emit functionKeyReleased(e->key());
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// True means the key is used up here; false passes it on to the text box, even when markup was
// already inserted for it.
bool Browse::handleKeyPress(QKeyEvent *e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    // Enter, Shift+Enter and Ctrl+Enter all end the line, as in a Windows multi-line text box.
    const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(mods & Qt::AltModifier);
    if (enter) {
        // The selection is put back with the tag behind it, so selected "abc" becomes "abc<BR>"
        // instead of being lost.
        if (m_state && m_state->AddBrOnEnter)
            Text1->replaceSelection(Text1->selText() + QStringLiteral("<BR>"));
        if (Text1->isReadOnly())
            return true;
        Text1->replaceSelection(QStringLiteral("\r\n"));
        return true;
    }
    if (mods == Qt::ControlModifier && m_state) {
        for (const CtrlWrap &w : kCtrlWraps) {
            if (e->key() == w.key && m_state->*w.flag) {
                markup::wrapWithoutFocus(Text1, QString::fromUtf16(w.open), QString::fromUtf16(w.close));
                return true;
            }
        }
        // A letter whose option is off ends here as well and is left to the text box.
        return false;
    }
    // Ctrl with Shift or Alt on these letters inserts nothing, whatever the options.
    if ((mods & Qt::ControlModifier) && (mods & (Qt::ShiftModifier | Qt::AltModifier))) {
        for (const CtrlWrap &w : kCtrlWraps)
            if (e->key() == w.key)
                return true;
    }
    const QString typed = e->text();
    // The key is not used up: the entity goes in first, and the box then handles the space itself.
    if (typed == QLatin1String(" ") && m_state && m_state->AddNbspOnSpace)
        Text1->replaceSelection(Text1->selText() + QStringLiteral("&nbsp;"));
    return false;
}

void Browse::onTextChanged()
{
    if (m_live)
        m_live->textChanged();
    emit lineCountChanged(Text1->lineCount(), Text1->isEmpty());
}

void Browse::onTyped(const QString &text)
{
    // Its own change after the '>': one Undo takes the closing tag back, the next the '>'.
    if (!m_state || !m_state->AutoCloseTags || !text.endsWith(QLatin1Char('>')))
        return;
    const QString closing = editor::closingTagAtCaret(*Text1);
    if (!closing.isEmpty())
        Text1->insertAfterCaret(closing);
}

bool Browse::jumpToPartnerTag()
{
    return editor::jumpToPartnerTag(Text1);
}

void Browse::refreshPartnerMark()
{
    m_partnerMark->update();
}

// Without a close question installed the window may always close.
bool Browse::queryUnload()
{
    return m_closeQuestion ? m_closeQuestion() : true;
}

void Browse::RefreshPreview()
{
    m_preview->RefreshPreview();
}

bool Browse::OpenPreviewExternally(QWidget *owner)
{
    return m_preview->OpenPreviewExternally(owner);
}

void Browse::setEncodingSource(std::function<platform::TextEncoding()> encoding)
{
    // Copied before the move below empties the parameter. A live preview receives this source when
    // the split is opened, so it has to be set before that.
    m_encoding = encoding;
    m_preview->setEncodingSource(std::move(encoding));
}

// Does nothing when the state already matches. After unload a split can no longer be opened, but
// an open one can still be closed.
void Browse::setSplitPreview(bool on)
{
    if (on == splitPreview() || (on && m_unloaded))
        return;
    // Moving the text box to another parent can cost it the focus, so it is noted here and given
    // back at the end.
    const bool hadFocus = Text1->hasFocus();
    if (on) {
        m_splitter = new QSplitter(Qt::Horizontal, m_editPage);
        m_splitter->setObjectName(QStringLiteral("Splitter1"));
        m_splitter->setChildrenCollapsible(false);
        // This makes the splitter the parent of the text box, which has to be undone before the
        // splitter is deleted.
        m_splitter->addWidget(Text1);
        auto *place = new QWidget;
        place->setObjectName(QStringLiteral("WebBrowser2"));
        m_splitter->addWidget(place);
        // Both sides grow and shrink with the window.
        m_splitter->setStretchFactor(0, 1);
        m_splitter->setStretchFactor(1, 1);
        connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
            m_splitTwips = splitWidthsTwips();
            emit splitMoved();
        });
        // With m_splitter set, this sizes the splitter instead of the text box. It comes before
        // the widths are set because equal halves are computed from the splitter's width.
        applyLayout();
        m_splitter->show();
        setSplitWidthsTwips(m_splitTwips);
        m_live = new editor::LivePreview(place, [this] { return Text1->text(); }, m_encoding, this);
        m_live->renderNow();
    } else {
        // The widths are read while the splitter still exists, so that the next split opens with
        // the same ones.
        m_splitTwips = splitWidthsTwips();
        // The browser goes before its place; a file being written is finished first.
        delete m_live;
        m_live = nullptr;
        // Deleting the splitter deletes its children, so the text box must leave it first.
        // setParent also hides a widget, hence the show() further down.
        Text1->setParent(m_editPage);
        delete m_splitter;
        // Must be null before applyLayout, which would otherwise place the deleted splitter.
        m_splitter = nullptr;
        applyLayout();
        Text1->show();
        // As on the way back from the preview tab: the editor alone leaves no preview file.
        if (SSTab1->currentIndex() == 0)
            editor::deletePreviewFile();
    }
    if (hadFocus)
        Text1->setFocus(Qt::OtherFocusReason);
}

QList<int> Browse::splitWidthsTwips() const
{
    if (!m_splitter)
        return {};
    QList<int> widths;
    for (int pixels : m_splitter->sizes())
        widths << platform::pixelsToTwips(pixels);
    return widths;
}

// Only two positive widths are accepted; anything else clears the remembered ones and means equal
// halves. Without a split the value is just kept for the next one.
void Browse::setSplitWidthsTwips(const QList<int> &widths)
{
    const bool usable = widths.size() == 2 && widths[0] > 0 && widths[1] > 0;
    m_splitTwips = usable ? widths : QList<int>();
    if (!m_splitter)
        return;
    if (usable)
        m_splitter->setSizes({platform::twipsToPixels(widths[0]), platform::twipsToPixels(widths[1])});
    else {
        // A splitter 805 pixels wide with a 5 pixel handle gives 400 each; the lower limit of 1
        // covers one that has no width yet.
        const int half = qMax(1, (m_splitter->width() - m_splitter->handleWidth()) / 2);
        m_splitter->setSizes({half, half});
    }
}

void Browse::closeEvent(QCloseEvent *event)
{
    // A refusal comes before unload, so the window stays fully working.
    if (!queryUnload()) {
        event->ignore();
        return;
    }
    unload();
    event->accept();
}

void Browse::unload()
{
    if (m_unloaded)
        return;
    // Set first, so that the second call, from the destructor after a close, returns at once. The
    // live preview is stopped here but not deleted.
    m_unloaded = true;
    RemoveDropHook();
    // No render starts after the window closed, and none is left half written.
    if (m_live)
        m_live->stop();
}

bool Browse::InstallDropHook()
{
    return m_drops->install();
}

bool Browse::dropHookInstalled() const
{
    return m_drops->isInstalled();
}

bool Browse::RemoveDropHook()
{
    return m_drops->remove();
}

} // namespace editor
