#include "sideeditor.h"

#include "documents/document.h"
#include "documents/filecommands.h"
#include "documents/recovery.h"
#include "platform/appdir.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "side_editors/sideeditorrules.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>

namespace side_editors {
namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &twips)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(platform::twipsToPixels(twips.x()), platform::twipsToPixels(twips.y()));
    label->adjustSize();
    return label;
}

QListWidget *makeList(QWidget *parent, const char *name, const QRect &twips)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    // A list box scrolls up and down only; a long word runs past its edge.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    platform::placeTwips(list, twips.x(), twips.y(), twips.width(), twips.height());
    return list;
}

void fill(QListWidget *list, const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
}

QStringList entriesOf(const QListWidget *list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

} // namespace

SideEditor::SideEditor(const SideEditorDesign &design, QWidget *parent)
    : QWidget(parent), m_design(design), m_document(new documents::Document(design.caption, this))
{
    setObjectName(design.name);
    setWindowTitle(design.caption);
    m_document->setProgramCodePageOnly(design.escape);
    // The face and size the forms were laid out for.
    setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    setFixedSize(platform::twipsToPixels(design.clientTwips.width()), platform::twipsToPixels(design.clientTwips.height()));

    Label1 = makeLabel(this, "Label1", design.firstLabel, design.label1);
    List1 = makeList(this, "List1", design.list1);
    Label2 = makeLabel(this, "Label2", design.secondLabel, design.label2);
    List2 = makeList(this, "List2", design.list2);

    Text1 = new platform::TextBox(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    platform::placeTwips(Text1, design.text1.x(), design.text1.y(), design.text1.width(), design.text1.height());
    m_document->attachEditor(Text1);
    // Its text is kept for a crash like the document's, and offered back to this editor.
    const QString folder = documents::RecoveryJournal::writableFolder(
        documents::RecoveryJournal::candidateFolders(platform::appDir()));
    if (!folder.isEmpty())
        m_document->startRecovery(folder, design.name, design.caption);

    // Only a double click on a word inserts; one on empty space has no item.
    connect(List1, &QListWidget::itemDoubleClicked, this, &SideEditor::insertWord);
    connect(List2, &QListWidget::itemDoubleClicked, this, &SideEditor::insertWord);
}

// The editor goes before its document: the document's journal sees it go and drops the copy
// of a text the close question settled.
SideEditor::~SideEditor()
{
    delete Text1;
}

void SideEditor::Load()
{
    const auto failed = [this] { platform::messageBox(this, QStringLiteral("読み込むファイルが存在しません")); };
    const WordListFile first = readEditorWordList(platform::appFile(m_design.firstList));
    if (!first.found)
        return failed();
    fill(List1, first.entries);
    const WordListFile second = readEditorWordList(platform::appFile(m_design.secondList));
    if (!second.found)
        return failed();
    fill(List2, second.entries);
    for (QListWidget *list : {List1, List2}) {
        QStringList entries = entriesOf(list);
        SortWordLists(entries);
        fill(list, entries);
    }
    m_loadedText = Text1->text();
    for (QWidget *control : flatControls())
        platform::setFlatLook(control);
}

QString SideEditor::SavePath() const
{
    return m_document->path();
}

void SideEditor::insertWord(QListWidgetItem *item)
{
    if (!item)
        return;
    // The selection stays in the text and the word follows it; the focus stays on the list.
    WrapScriptSelection(Text1, QString(), item->text());
}

SideEditor::SaveOutcome SideEditor::saveAs()
{
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Save;
    request.filter = m_design.filter;
    request.filterIndex = 1;
    request.flags = 2;
    request.fileName = m_document->lastDialogFileName();
    const QString name = platform::fileDialog(this, request);
    if (name.isEmpty())
        return SaveOutcome::DialogCancelled;
    m_document->setLastDialogFileName(name);
    return writeTo(name) ? SaveOutcome::Saved : SaveOutcome::Failed;
}

bool SideEditor::writeTo(const QString &path)
{
    const QString oldPath = m_document->path();
    m_document->setPath(path);
    if (!documents::WriteCurrentFile(*m_document, this)) {
        m_document->setPath(oldPath);
        return false;
    }
    // What is on disk now counts as saved: closing right after asks nothing.
    m_loadedText = Text1->text();
    m_document->setUnmodified();
    return true;
}

bool SideEditor::queryUnload()
{
    if (Text1->text() == m_loadedText)
        return true;
    switch (platform::messageBox(this, m_design.closingQuestion, platform::MsgIcon::Warning,
                                 platform::MsgButtons::YesNoCancel)) {
    case platform::MsgResult::Yes:
        // A cancelled dialog or a failed save keeps the window and its text.
        return saveAs() == SaveOutcome::Saved;
    case platform::MsgResult::No:
        return true;
    default:
        return false;
    }
}

void SideEditor::closeWindow()
{
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

void SideEditor::closeEvent(QCloseEvent *event)
{
    if (queryUnload())
        event->accept();
    else
        event->ignore();
}

} // namespace side_editors
