/*
 * Lets the user search the current editor and replace one or all occurrences. The editor is asked
 * for afresh at each action, so nothing happens while there is none. The editor's selection is the
 * shared state: a hit is shown by selecting it, and the next find or replace starts from that
 * selection. Searching and the replace-all computation are left to functions that work on text,
 * while this class applies their results. The replace row lies below the initial height and
 * appears when the form is made taller.
 */
#include "finder.h"

#include "platform/codec.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/mdi.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/textbox.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>

namespace tools {

using platform::placeTwips;

namespace {

const QString kFindTitle = QStringLiteral("検索");

// Returns the control with its own type, so that creating, naming and placing it fit in one
// expression.
template <typename T> T *named(T *control, const char *name, int left, int top, int width, int height)
{
    control->setObjectName(QLatin1String(name));
    placeTwips(control, left, top, width, height);
    return control;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QString &tip, int left, int top)
{
    auto *b = named(new QPushButton(caption, parent), name, left, top, 1335, 375);
    b->setToolTip(tip);
    return b;
}

} // namespace

Finder::Finder(std::function<platform::TextBox *()> editor, QWidget *parent)
    : QWidget(parent), m_editor(std::move(editor))
{
    setObjectName(platform::names::kFinder);
    setWindowTitle(kFindTitle);
    // The window and its labels and check boxes wear the scroll-bar colour.
    setAutoFillBackground(true);
    // The palette change shows only because the widget fills its own background.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    // The form starts at 1320 twips, exactly where the replace row begins, so that row stays out
    // of sight until Check3 is ticked.
    setFixedSize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    Label1 = named(new QLabel(QStringLiteral("検索する文字列"), this), "Label1", 120, 240, 1335, 255);
    Text1 = named(new QLineEdit(this), "Text1", 1440, 240, 3375, 270);
    Command1 = button(this, "Command1", QStringLiteral("次を検索"), QStringLiteral("検索を開始します"), 4920, 240);
    Command1->setEnabled(false);
    Check1 = named(new QCheckBox(QStringLiteral("先頭から検索する"), this), "Check1", 120, 600, 1695, 255);
    Check3 = named(new QCheckBox(QStringLiteral("置換"), this), "Check3", 4080, 600, 735, 255);
    Command2 = button(this, "Command2", QStringLiteral("キャンセル"), QStringLiteral("フォームを閉じます"), 4920, 720);
    Check2 = named(new QCheckBox(QStringLiteral("大文字と小文字を区別する"), this), "Check2", 120, 960, 2415, 255);
    Label2 = named(new QLabel(QStringLiteral("置換後の文字列"), this), "Label2", 120, 1320, 1260, 180);
    Text2 = named(new QLineEdit(this), "Text2", 1440, 1320, 3375, 270);
    Command3 = button(this, "Command3", QStringLiteral("置換"), QStringLiteral("一つだけ置換します"), 4920, 1320);
    Command4 = button(this, "Command4", QStringLiteral("全て置換"), QStringLiteral("すべて置換します"), 4920, 1800);
    // The buttons must start disabled: an empty text set below is no change for Text1, so
    // textChanged would not come to disable them.
    Command3->setEnabled(false);
    Command4->setEnabled(false);

    // Connected before the load step, so that a selection copied into Text1 enables the buttons
    // through searchTextChanged.
    connect(Text1, &QLineEdit::textChanged, this, &Finder::searchTextChanged);
    connect(Check3, &QCheckBox::toggled, this, &Finder::showReplaceRow);
    connect(Command1, &QPushButton::clicked, this, &Finder::findNext);
    connect(Command2, &QPushButton::clicked, this, &Finder::closeWindow);
    connect(Command3, &QPushButton::clicked, this, &Finder::replaceOne);
    connect(Command4, &QPushButton::clicked, this, &Finder::replaceAll);

    // Load step: the selection becomes the search text.
    if (platform::TextBox *ed = m_editor ? m_editor() : nullptr)
        Text1->setText(ed->selText());
    Text1->selectAll();
    Check1->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{Command1, Command2, Command3, Command4, Text1, Text2})
        platform::setFlatLook(w);
}

void Finder::searchTextChanged()
{
    // Nothing to find means nothing to replace: an empty text occurs everywhere.
    const bool any = !Text1->text().isEmpty();
    Command1->setEnabled(any);
    Command3->setEnabled(any);
    Command4->setEnabled(any);
}

// Switches the outer height between the two constants and fits the form inside it. Runs on each
// toggle of Check3.
void Finder::showReplaceRow(bool show)
{
    const int outer = show ? kTallHeightTwips : kShortHeightTwips;
    auto *window = qobject_cast<QMdiSubWindow *>(parentWidget());
    // The form fills the window below its caption and border.
    const int chromeTwips = window ? platform::pixelsToTwips(window->height() - height()) : kShortHeightTwips - kInnerHeightTwips;
    // The frame's share is measured above, before either height changes. Without an MDI window it
    // is 1695 - 1320 = 375 twips, so the form gets 1320 or 2245, and the tall form has room for
    // Command4, which ends at 2175.
    setFixedHeight(platform::twipsToPixels(outer - chromeTwips));
    if (window)
        platform::setWindowHeightTwips(window, outer);
}

// Selects the next hit, or tells the user that the search has ended and leaves the selection
// alone.
void Finder::findNext()
{
    platform::TextBox *ed = m_editor ? m_editor() : nullptr;
    if (!ed)
        return;
    const QString needle = platform::outsideText(Text1->text());
    // Starting after the selection keeps the last hit from being found again: a hit at 10 of
    // length 3 continues from 13. With no selection the search starts at the caret.
    const int from = Check1->isChecked() ? 0 : ed->selStart() + ed->selLength();
    const auto hit = tools::findInTextBox(*ed, needle, from, Check2->isChecked());
    if (!hit) {
        platform::messageBox(this, QStringLiteral("文書の検索が終わりました。"), platform::MsgIcon::Information,
                             platform::MsgButtons::Ok, kFindTitle);
    } else {
        ed->setSelStart(hit->start);
        ed->setSelLength(hit->length);
    }
    // Cleared after a hit and after a miss alike. Left ticked, it would send each press back to
    // the first occurrence.
    Check1->setChecked(false);
    ed->setFocus();
}

// Replaces the selection only if it already matches the search text, then selects the next
// occurrence. With nothing matching selected, the first press therefore only finds, and the second
// replaces. Check1 plays no part here.
void Finder::replaceOne()
{
    platform::TextBox *ed = m_editor ? m_editor() : nullptr;
    const QString needle = platform::outsideText(Text1->text());
    // The buttons are disabled for an empty text, but this method is public and can be called
    // without them.
    if (!ed || needle.isEmpty())
        return;
    const bool exact = Check2->isChecked();
    if (ed->selLength() > 0 && tools::equalInComparison(ed->selText(), needle, exact))
        ed->replaceSelection(platform::outsideText(Text2->text()));
    // The start is read after the replacement, since that may have moved the selection.
    const auto hit = tools::findInTextBox(*ed, needle, ed->selStart(), exact);
    if (!hit) {
        platform::messageBox(this, QStringLiteral("文書の検索と置換が終わりました。"), platform::MsgIcon::Information,
                             platform::MsgButtons::Ok, kFindTitle);
        ReplaceFinished = true;
    } else {
        ed->setSelStart(hit->start);
        ed->setSelLength(hit->length);
        ReplaceFinished = false;
    }
    ed->setFocus();
}

// Works out the result on a copy of the text and then applies it to the editor as a single
// replaced span.
void Finder::replaceAll()
{
    platform::TextBox *ed = m_editor ? m_editor() : nullptr;
    const QString needle = platform::outsideText(Text1->text());
    if (!ed || needle.isEmpty())
        return;
    ReplaceFinished = false;
    // The whole run as one change: one undo step, and the cost of the text, not of the pieces.
    const QString text = ed->text();
    // The selection offsets refer to the text just read, so the editor must not change between the
    // two reads.
    const tools::ReplaceAllResult result =
        tools::replaceAll(text, needle, platform::outsideText(Text2->text()), ed->selStart(), ed->selLength(), Check2->isChecked());
    // Without a replacement the editor's text and selection stay untouched, but the closing
    // message still appears.
    if (result.replacements > 0) {
        ed->setSelStart(result.changeStart);
        ed->setSelLength(result.removed);
        ed->replaceSelection(result.replacedBy);
    }
    ReplaceFinished = true;
    platform::messageBox(this, QStringLiteral("文書の検索と置換が終わりました。"), platform::MsgIcon::Information,
                         platform::MsgButtons::Ok, kFindTitle);
    ed->setFocus();
}

void Finder::closeWindow()
{
    // As a child of an MDI frame the form closes the frame, otherwise itself.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace tools
