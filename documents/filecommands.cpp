/*
 * Carries out the commands that replace, load, save or close the text of one document, with the
 * questions and messages they need. New, open, drop, history and close go through
 * PromptSaveChanges when the text is modified, and its answer decides whether they go on. Saves
 * end in WriteCurrentFile, which settles unencodable characters before it touches the file. Loads
 * run over several event loop turns and report to a callback, or at once for a reload or a change
 * of encoding. Writing does not clear the modified flag; that is left to the code that asked for
 * the write.
 */
#include "filecommands.h"

#include "documents/document.h"
#include "documents/recentfiles.h"
#include "editor/preview.h"
#include "platform/codec.h"

#include <optional>
#include "platform/cutatnul.h"
#include "platform/readfile.h"
#include "platform/safewrite.h"
#include "platform/seams.h"
#include "platform/textbox.h"

#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

namespace documents {
namespace {

// The file dialog with the document filter; it starts with the name of its last use.
QString askFileName(Document &document, QWidget *parent, platform::FileDialogRequest::Kind kind)
{
    platform::FileDialogRequest request;
    request.kind = kind;
    request.filter = kDocumentFilter;
    request.filterIndex = 1;
    request.flags = kind == platform::FileDialogRequest::Save ? 2 : 4096;
    request.fileName = document.lastDialogFileName();
    const QString name = platform::fileDialog(parent, request);
    // An empty name means no file was chosen; the remembered name then stays for the next dialog.
    if (!name.isEmpty())
        document.setLastDialogFileName(name);
    return name;
}

// A new text in the editor: a new document, which has no file yet.
void replaceWithNew(Document &document, const QString &text)
{
    // Without an editor there is no text to set, but the document still becomes untitled.
    if (platform::TextBox *editor = document.showEditor())
        editor->setText(text);
    document.makeUntitled();
}

// Save under a name from the save dialog; the old path and caption come back when the write fails.
enum class SaveOutcome { Saved, DialogCancelled, Failed };
// Failed also covers a missing editor and a save called off at the question about unencodable
// characters, since WriteCurrentFile returns false for both.
SaveOutcome saveWithDialog(Document &document, QWidget *parent, bool captionFirst)
{
    if (!document.editor())
        return SaveOutcome::Failed;
    const QString name = askFileName(document, parent, platform::FileDialogRequest::Save);
    if (name.isEmpty())
        return SaveOutcome::DialogCancelled;
    const QString oldPath = document.path();
    const QString oldCaption = document.caption();
    // Taken before the path changes and put back after it, so that a failed save leaves path,
    // baseline and caption belonging to the same old file.
    const Document::DiskBaseline oldBaseline = document.diskBaseline();
    // WriteCurrentFile takes its target from the document, so the new path has to be set before
    // the write and undone if that fails.
    document.setPath(name);
    if (captionFirst)
        document.setCaption(document.product());
    if (!WriteCurrentFile(document, parent)) {
        document.setPath(oldPath);
        document.setDiskBaseline(oldBaseline);
        document.setCaption(oldCaption);
        return SaveOutcome::Failed;
    }
    return SaveOutcome::Saved;
}

} // namespace

QString encodingDisplayName(platform::TextEncoding encoding)
{
    // Only the encoding member is compared. The program's own encoding goes by its codec's name,
    // except that windows-31j, in any letter case, gets the same label as ShiftJis below.
    if (encoding.encoding == platform::programEncoding().encoding) {
        const QString name = platform::ansiCodecName();
        return name.compare(QLatin1String("windows-31j"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Shift_JIS / CP932")
                                                                                   : name;
    }
    if (encoding.encoding == platform::Encoding::ShiftJis)
        return QStringLiteral("Shift_JIS / CP932");
    return platform::encodingName(encoding.encoding);
}

// Returns the mode to write with, or nullopt when nothing is to be written. Callers must test for
// nullopt before they produce any bytes.
std::optional<platform::Unencodable> askAboutUnencodable(QWidget *parent, QStringView text,
                                                         platform::TextEncoding encoding, platform::Unencodable escape)
{
    const platform::UnencodableScan scan = platform::findUnencodable(text, encoding.encoding, 5);
    if (scan.count == 0)
        return platform::Unencodable::QuestionMark;
    QStringList shown;
    for (const platform::UnencodableChar &c : scan.first) {
        // fromUcs4 wants a pointer and a length, and turns a character above U+FFFF into its
        // surrogate pair. The number is padded to at least four digits: 0xA9 is shown as U+00A9,
        // while 0x1F600 stays U+1F600.
        const char32_t code[] = {c.character};
        shown << QStringLiteral("「%1」（U+%2） %3行 %4文字目")
                     .arg(QString::fromUcs4(code, 1), QString::number(quint32(c.character), 16).toUpper().rightJustified(4, u'0'))
                     .arg(c.line)
                     .arg(c.column);
    }
    QString text2 = QStringLiteral("この文書には、保存する文字コード（%1）で書けない文字が %2 個あります。\n\n%3")
                        .arg(encodingDisplayName(encoding))
                        .arg(scan.count)
                        .arg(shown.join(QLatin1Char('\n')));
    // The count can exceed the characters listed: with 12 found and 5 listed, this line speaks of
    // 7 more.
    if (scan.count > scan.first.size())
        text2 += QStringLiteral("\n…ほか %1 個").arg(scan.count - scan.first.size());
    switch (escape) {
    case platform::Unencodable::JavaScriptEscape:
        text2 += QStringLiteral("\n\nJavaScript のエスケープ（\\uD55C など）として保存しますか？\n"
                                "［はい］エスケープで保存（スクリプトの中ではそのままの文字になります）\n");
        break;
    case platform::Unencodable::CssEscape:
        text2 += QStringLiteral("\n\nCSS のエスケープ（\\D55C など）として保存しますか？\n"
                                "［はい］エスケープで保存（スタイルシートの中ではそのままの文字になります）\n");
        break;
    default:
        // Any other mode passed in becomes a character reference, so that Yes returns exactly what
        // the question offered.
        escape = platform::Unencodable::CharacterReference;
        text2 += QStringLiteral("\n\nHTML の文字参照（&#x1F600; など）として保存しますか？\n"
                                "［はい］文字参照で保存（ブラウザではそのまま表示されます）\n");
        break;
    }
    text2 += QStringLiteral("［いいえ］「?」に置き換えて保存\n"
                            "［キャンセル］保存しない");
    switch (platform::messageBox(parent, text2, platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel)) {
    case platform::MsgResult::Yes: return escape;
    case platform::MsgResult::No: return platform::Unencodable::QuestionMark;
    // Cancel ends here, as does any other result that is neither Yes nor No.
    default: return std::nullopt;
    }
}

// Gives the write's result only: the modified flag, caption and path are left to the caller. False
// can mean a failure or the user's Cancel, and only a failed write shows a message here.
bool WriteCurrentFile(Document &document, QWidget *parent)
{
    platform::TextBox *editor = document.editor();
    if (!editor)
        return false;
    const QString path = document.path();
    // Read once, before the question, so that the text checked for unencodable characters is the
    // very text written.
    const QString text = editor->text();
    const FileFormat &format = document.format();
    // Characters the encoding cannot hold are asked about before anything is written.
    const std::optional<platform::Unencodable> mode =
        askAboutUnencodable(parent, text, format.encoding, document.unencodableEscape());
    if (!mode)
        return false;
    QString reason;
    // The file's line ends, and the forms of two-form characters it was read with, go back.
    const QByteArray bytes = platform::writeText(text, format.encoding, format.lineEnds, *mode, &format.forms);
    if (platform::writeFileSafely(path, bytes, platform::LinkPolicy::WriteThrough, &reason)) {
        // Noted only after a completed write; after a failure the document keeps what it knew of
        // the old file.
        document.noteFileOnDisk();
        return true;
    }
    // Path and reason go into one arg call, which fills both places at once, so a percent sign in
    // the path is not taken for a placeholder.
    platform::messageBox(parent,
                         QStringLiteral("ファイルを保存できませんでした。\n%1\n%2")
                             .arg(path.isEmpty() ? QStringLiteral("（ファイル名がありません）") : path, reason),
                         platform::MsgIcon::Warning);
    return false;
}

// Yes leads to the save dialog even when the document already has a file. After a completed save
// this function itself replaces the text for all variants but Closing, so a caller that gets Saved
// must not replace it again. Discard leaves text and flag untouched, and the caller does the
// replacing.
SaveAnswer PromptSaveChanges(Document &document, QWidget *parent, SaveQuestion variant)
{
    const bool titled = variant == SaveQuestion::New || variant == SaveQuestion::NewHtml || variant == SaveQuestion::Open;
    const platform::MsgResult answer = platform::messageBox(
        parent, QStringLiteral("ファイルの内容が変更されています") + QStringLiteral(" 変更を保存しますか？"),
        platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel, titled ? document.product() : QString());
    if (answer == platform::MsgResult::Cancel)
        return SaveAnswer::Stop;
    if (answer == platform::MsgResult::No)
        return SaveAnswer::Discard;

    // Only the dropped-file question sets the caption to the product name before the write.
    const SaveOutcome outcome = saveWithDialog(document, parent, variant == SaveQuestion::DroppedFile);
    if (outcome == SaveOutcome::DialogCancelled && variant == SaveQuestion::Closing) {
        // Not saved after all: the preview goes, the window and its text stay.
        editor::deletePreviewFile();
        return SaveAnswer::Stop;
    }
    // A failed write stops the command as a cancelled dialog does, so the unsaved text stays in
    // the editor.
    if (outcome != SaveOutcome::Saved)
        return SaveAnswer::Stop;

    switch (variant) {
    case SaveQuestion::New:
        document.setUnmodified();
        replaceWithNew(document, QString());
        break;
    case SaveQuestion::NewHtml:
        document.setUnmodified();
        replaceWithNew(document, kHtmlSkeleton);
        break;
    case SaveQuestion::Open:
    case SaveQuestion::RecentFiles:
    case SaveQuestion::DroppedFile:
        // The saved file stays as it is: the emptied editor is a new document of its own.
        replaceWithNew(document, QString());
        break;
    case SaveQuestion::Closing:
        // The text stays, since the window is about to go; only the flag is cleared.
        document.setUnmodified();
        break;
    }
    return SaveAnswer::Saved;
}

namespace {

// What a load found, told once it is over; owner may have gone meanwhile.
bool tellLoad(QWidget *owner, const QString &path, LoadOutcome outcome, const platform::DecodeReport &report)
{
    // A stopped load gets no message: it was ended on purpose or its editor is gone. The callback
    // is still told false.
    if (outcome == LoadOutcome::Stopped)
        return false;
    if (outcome == LoadOutcome::Failed) {
        // A file too large to hold was refused unread; its size says why.
        const QString tooLarge = platform::tooLargeReason(path);
        platform::messageBox(owner,
                             tooLarge.isEmpty() ? QStringLiteral("読み込み失敗")
                                                : QStringLiteral("読み込み失敗\n%1\n%2").arg(path, tooLarge),
                             platform::MsgIcon::Warning);
        return false;
    }
    // Loaded all the same, so that nothing is hidden; the kept bytes go back as they were.
    if (!platform::looksLikeText(report, QFileInfo(path).size()))
        platform::messageBox(owner,
                             QStringLiteral("このファイルはテキストではないようです。\n%1\n\n"
                                            "文字として読めないバイトが %2 個（うち NUL が %3 個）あります。"
                                            "これらはそのままの値で保持され、保存すると元どおりに書き戻されます。")
                                 .arg(path)
                                 .arg(report.undecodedBytes)
                                 .arg(report.nulBytes),
                             platform::MsgIcon::Warning);
    return true;
}

} // namespace

void loadDocument(Document &document, QWidget *owner, const QString &path, std::function<void(bool)> then)
{
    // The load can end after the window is destroyed. The QPointer is then null, and the message
    // is shown without an owner instead of through a dangling pointer.
    const QPointer<QWidget> window(owner);
    document.loadInTurns(path, owner,
                         [window, path, then = std::move(then)](LoadOutcome outcome, const platform::DecodeReport &report) {
                             const bool loaded = tellLoad(window, path, outcome, report);
                             // Called after the messages are closed, with false for a stopped load
                             // as well as a failed one. The default is an empty function, which
                             // would throw if called.
                             if (then)
                                 then(loaded);
                         });
}

void newDocument(Document &document, QWidget *parent)
{
    // A load or import under way: the document is not the text yet.
    if (document.isBusy())
        return;
    if (document.isModified()) {
        // After Saved the prompt has already emptied the editor, and after Stop the text must
        // stay, so only Discard is left to handle here.
        if (PromptSaveChanges(document, parent, SaveQuestion::New) == SaveAnswer::Discard)
            replaceWithNew(document, QString());
        return;
    }
    replaceWithNew(document, QString());
}

void newHtmlDocument(Document &document, QWidget *parent)
{
    // A load or import under way: the document is not the text yet.
    if (document.isBusy())
        return;
    if (document.isModified()) {
        // As in newDocument, Saved means that the prompt has already put the skeleton in.
        if (PromptSaveChanges(document, parent, SaveQuestion::NewHtml) == SaveAnswer::Discard)
            replaceWithNew(document, kHtmlSkeleton);
        return;
    }
    replaceWithNew(document, kHtmlSkeleton);
}

void openDocument(Document &document, QWidget *parent)
{
    // A load or import under way: the document is not the text yet.
    if (document.isBusy())
        return;
    // Only Discard goes on to the file dialog. After Yes and a completed save the command ends
    // with an empty new document, and the user opens a file with a second command.
    if (document.isModified() && PromptSaveChanges(document, parent, SaveQuestion::Open) != SaveAnswer::Discard)
        return;
    const QString name = askFileName(document, parent, platform::FileDialogRequest::Open);
    if (name.isEmpty())
        return;
    // A file that could not be loaded is neither the document's file nor a recent one.
    const QPointer<QWidget> window(parent);
    // The document is captured by reference and so must outlive the load. The window is held by a
    // QPointer, because it may close before the callback runs.
    loadDocument(document, parent, name, [&document, window](bool loaded) {
        if (!loaded)
            return;
        // The history entry is made from the document's path once the load has succeeded, so a
        // failed name never gets into the list.
        document.setUnmodified();
        RecentFiles::RecordRecentFile(window, RecentFiles::historyFilePath(), document.path());
    });
}

void overwriteSave(Document &document, QWidget *parent)
{
    if (!document.editor() || document.isBusy())
        return;
    // A document that has no file yet gets one through Save As.
    if (document.isUntitled()) {
        // saveAs sets the caption and clears the modified flag itself, so nothing is left to do
        // here.
        saveAs(document, parent);
        return;
    }
    // Another program's change to the file is not written over without a word.
    const QString path = document.path();
    // Filled in by diskChange with the state it found, so that noteFileSeen records the same state
    // the decision is based on.
    Document::DiskStamp now;
    const Document::DiskChange change = document.diskChange(&now);
    // Told once here, the user is not asked again about the same state when the window activates.
    if (change != Document::DiskChange::None)
        document.noteFileSeen(now);
    switch (change) {
    case Document::DiskChange::None: break;
    case Document::DiskChange::Deleted:
        platform::messageBox(parent,
                             QStringLiteral("%1\n\nこのファイルは、ほかのプログラムで削除されています。\n新しく保存します。").arg(path),
                             platform::MsgIcon::Information);
        break;
    case Document::DiskChange::Changed:
        switch (platform::messageBox(parent,
                                     QStringLiteral("%1\n\nこのファイルは、ほかのプログラムで変更されています。\n"
                                                    "上書き保存しますか？\n\n"
                                                    "［はい］上書き保存する（ほかのプログラムでの変更は失われます）\n"
                                                    "［いいえ］保存せず、ファイルから読み込み直す（ここでの変更は失われます）\n"
                                                    "［キャンセル］保存しない")
                                         .arg(path),
                                     platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel)) {
        // Leaves the inner switch only; the break after it leaves the outer one, and the write
        // below follows. No and Cancel return before that write.
        case platform::MsgResult::Yes: break;
        case platform::MsgResult::No: reloadDocument(document, parent); return;
        default: return;
        }
        break;
    }
    // After a failed or cancelled write the text still counts as modified, so a later close asks
    // about it.
    if (WriteCurrentFile(document, parent))
        document.setUnmodified();
}

bool reloadDocument(Document &document, QWidget *parent)
{
    platform::TextBox *editor = document.editor();
    if (!editor || document.isUntitled())
        return false;
    // Read before the load, which replaces the text and with it the caret.
    const int caret = editor->selStart();
    // Passed to tellLoad by reference, so tellLoad sees what load has filled in by the time its
    // body runs.
    platform::DecodeReport report;
    // At once, whatever its size: the question that led here expects the text reloaded after it.
    if (!tellLoad(parent, document.path(),
                  document.load(document.path(), parent, &report) ? LoadOutcome::Loaded : LoadOutcome::Failed, report)) {
        // The file as it is now was shown; it is not offered again until it changes once more.
        document.noteFileSeen(Document::stampOf(document.path()));
        return false;
    }
    document.setUnmodified();
    // The new text may be shorter: a caret at 500 in a text that now has 320 characters goes to
    // 320.
    editor->setSelStart(qMin(caret, editor->textLength()));
    return true;
}

void checkFileOnDisk(Document &document, QWidget *parent)
{
    // The question's own window hands activation back when it closes.
    static bool asking = false;
    // The flag is static and so shared by all documents: while one question is open, no other
    // check starts. A busy document is skipped, because its text is about to change anyway.
    if (asking || document.isBusy() || !document.editor())
        return;
    asking = true;
    // Clears the flag on every way out; a return that left it set would end these checks for good.
    const auto done = qScopeGuard([] { asking = false; });
    Document::DiskStamp now;
    const Document::DiskChange change = document.diskChange(&now, true);
    if (change == Document::DiskChange::None)
        return;
    // A deleted file is named at the save, which writes it anew.
    if (change == Document::DiskChange::Deleted) {
        document.noteFileSeen(now);
        return;
    }
    // No edits can be lost, so the file is read again without a question. If that fails,
    // reloadDocument notes the state itself.
    if (!document.isModified()) {
        reloadDocument(document, parent);
        return;
    }
    const platform::MsgResult answer = platform::messageBox(
        parent,
        QStringLiteral("%1\n\nこのファイルは、ほかのプログラムで変更されています。\n"
                       "ファイルから読み込み直しますか？\n\n"
                       "［はい］読み込み直す（ここでの変更は失われます）\n"
                       "［いいえ］ここでの内容のままにする（上書き保存の前にもう一度確かめます）")
            .arg(document.path()),
        platform::MsgIcon::Question, platform::MsgButtons::YesNo);
    if (answer == platform::MsgResult::Yes)
        reloadDocument(document, parent);
    else
        document.noteFileSeen(now);
}

void saveAs(Document &document, QWidget *parent)
{
    if (document.isBusy())
        return;
    // A cancelled or failed save leaves caption and modified flag as they were; both are updated
    // only once the file is written.
    if (saveWithDialog(document, parent, false) != SaveOutcome::Saved)
        return;
    document.setCaption(document.titledCaption());
    document.setUnmodified();
}

// Takes exactly one file; a drop of several is ignored without a message, as is a file with
// another ending.
void HandleDroppedFiles(Document &document, QWidget *parent, const QStringList &files)
{
    if (document.isBusy() || files.size() != 1)
        return;
    const QString name = platform::CutAtNul(files.constFirst());
    // The last three characters cover both endings: page.htm gives htm and page.html gives tml.
    // The comparison is case-sensitive, so PAGE.HTM is not taken.
    const QString ending = name.right(3);
    if (ending != QLatin1String("htm") && ending != QLatin1String("tml"))
        return;
    // Here Saved goes on as Discard does, unlike in openDocument: the dropped file is already
    // known, so it loads right after the save.
    if (document.isModified() && PromptSaveChanges(document, parent, SaveQuestion::DroppedFile) == SaveAnswer::Stop)
        return;
    loadDocument(document, parent, name);
}

bool reopenInEncoding(Document &document, QWidget *parent, platform::Encoding encoding)
{
    if (document.isBusy() || document.isUntitled() || !document.editor())
        return false;
    // The question offers reloading or keeping, not saving: Yes gives up the edits, and any other
    // answer reads nothing.
    if (document.isModified()) {
        switch (platform::messageBox(parent,
                                     QStringLiteral("%1\n\nファイルの内容が変更されています。\n"
                                                    "%2 としてファイルから読み込み直しますか？\n\n"
                                                    "［はい］読み込み直す（ここでの変更は失われます）\n"
                                                    "［いいえ］ここでの内容のままにする")
                                         .arg(document.path(), platform::encodingName(encoding)),
                                     platform::MsgIcon::Question, platform::MsgButtons::YesNo)) {
        case platform::MsgResult::Yes: break;
        default: return false;
        }
    }
    platform::TextBox *editor = document.editor();
    const int caret = editor->selStart();
    platform::DecodeReport report;
    // This load is finished when it returns, so the caret can be put back right after it. The
    // report is not shown, so there is no message here about undecoded bytes.
    if (!document.load(document.path(), parent, &report, encoding)) {
        platform::messageBox(parent, QStringLiteral("読み込み失敗"), platform::MsgIcon::Warning);
        return false;
    }
    document.setUnmodified();
    editor->setSelStart(qMin(caret, editor->textLength()));
    return true;
}

void openHistoryEntry(Document &document, QWidget *owner, const QString &path)
{
    if (document.isBusy())
        return;
    // As in openDocument, a save made at this question ends the command, and the chosen entry is
    // not loaded.
    if (document.isModified() && PromptSaveChanges(document, owner, SaveQuestion::RecentFiles) != SaveAnswer::Discard)
        return;
    if (path.isEmpty())
        return;
    loadDocument(document, owner, path, [&document](bool loaded) {
        if (loaded)
            document.setUnmodified();
    });
}

bool queryCloseDocument(Document &document, QWidget *parent)
{
    // A load under way ends first: what closes is the text there was before it.
    document.stopLoading();
    if (!document.isModified())
        return true;
    // Saved and Discard both let the window close. Stop, which also stands for a failed save,
    // keeps it open with its text.
    return PromptSaveChanges(document, parent, SaveQuestion::Closing) != SaveAnswer::Stop;
}

} // namespace documents
