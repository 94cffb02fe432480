/*
 * Connects the user-tag window, the tag bar and set.ini. A typed tag is first checked against the
 * code page, then written to set.ini and shown on the bar's button if the bar exists. A tag whose
 * write failed goes into a map shared by the two window rows' callbacks, and a tag bar created
 * later in the run gets its captions from there.
 */
#include "tagbarwiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "app/settings.h"
#include "documents/filecommands.h"
#include "markup/htmlbar.h"
#include "markup/tagentry.h"
#include "platform/actions.h"
#include "platform/codec.h"
#include "platform/mdi.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/seams.h"

#include <QDir>
#include <QHash>
#include <memory>
#include <optional>

namespace app {

namespace names = platform::names;
namespace {

bool isBlankOrQuote(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'"' || c == u'\'';
}

// Registrations of this run that set.ini did not take, by slot.
using UnsavedTags = QHash<int, QString>;

// set.ini is in the program's code page: what it cannot hold is asked about first, as before a
// save. The tag as set.ini will give it back, or nothing when the user goes back.
std::optional<QString> tagSetIniHolds(QWidget &frame, const QString &text)
{
    // At most five characters are kept for the list, while count covers them all: with 8 found,
    // five are shown and the question adds that 3 more follow.
    const platform::UnencodableScan scan = platform::findUnencodable(text, 5);
    if (scan.count == 0)
        return text;
    QStringList shown;
    for (const platform::UnencodableChar &c : scan.first) {
        // A character above U+FFFF takes two QChars, so the text is built from its UTF-32 code.
        // The hexadecimal number is padded to four digits: A9 is shown as 00A9, and 1F600 stays as
        // it is.
        const char32_t code[] = {c.character};
        shown << QStringLiteral("「%1」（U+%2） %3文字目")
                     .arg(QString::fromUcs4(code, 1), QString::number(quint32(c.character), 16).toUpper().rightJustified(4, u'0'))
                     .arg(c.column);
    }
    const QString reference = QString::fromLatin1(
        platform::unencodableText(scan.first.constFirst().character, platform::Unencodable::CharacterReference));
    QString question = QStringLiteral("このタグには、set.ini の文字コード（%1）で書けない文字が %2 個あります。\n\n%3")
                           .arg(documents::encodingDisplayName())
                           .arg(scan.count)
                           .arg(shown.join(QLatin1Char('\n')));
    if (scan.count > scan.first.size())
        question += QStringLiteral("\n…ほか %1 個").arg(scan.count - scan.first.size());
    question += QStringLiteral("\n\nHTML の文字参照（%1 など）として登録しますか？\n"
                               "［はい］文字参照で登録（ブラウザではそのまま表示されます）\n"
                               "［いいえ］「?」に置き換えて登録\n"
                               "［キャンセル］登録しない")
                    .arg(reference);
    platform::Unencodable mode = platform::Unencodable::QuestionMark;
    switch (platform::messageBox(&frame, question, platform::MsgIcon::Warning, platform::MsgButtons::YesNoCancel)) {
    case platform::MsgResult::Yes: mode = platform::Unencodable::CharacterReference; break;
    case platform::MsgResult::No: break;
    // Cancel, or a result other than Yes and No, gives nothing; registerUserTag then returns
    // before it touches set.ini, the button or the map.
    default: return std::nullopt;
    }
    // The button shows the characters as set.ini holds them, as after a restart.
    return platform::fromAnsi(platform::toAnsi(text, mode));
}

void registerUserTag(QWidget &frame, ChildWindows &windows, UnsavedTags &unsaved, int slot, const QString &typed)
{
    const std::optional<QString> held = tagSetIniHolds(frame, typed);
    if (!held)
        return;
    const QString &text = *held;
    // The caption is set whether or not the write succeeded, and from the converted text, so the
    // button, set.ini and the map agree on one form of the tag.
    const bool stored = WriteUserTag(QStringLiteral("Tag%1").arg(slot), text);
    if (auto *bar = windows.form<markup::HTMLBar>(names::kHTMLBar))
        bar->setUserTagCaption(slot, text);
    if (stored) {
        // Drops an earlier failed entry for this slot. If it stayed, the next tag bar created
        // would show that old caption over the newer one read from set.ini.
        unsaved.remove(slot);
        return;
    }
    unsaved.insert(slot, text);
    platform::messageBox(&frame,
                         QStringLiteral("タグを %1 に保存できませんでした。\n"
                                        "ボタンには今回の起動中だけ表示されます。")
                             .arg(QDir::toNativeSeparators(settings::iniPath())),
                         platform::MsgIcon::Warning);
}

} // namespace

QString profileValueFor(const QString &text)
{
    // The emptiness test must come first, because front and back need at least one character. A
    // text "a" typed with its quotes goes out as ""a"" and loses only the outer pair when read,
    // while <B> goes out unchanged.
    if (!text.isEmpty() && (isBlankOrQuote(text.front()) || isBlankOrQuote(text.back())))
        return QLatin1Char('"') + text + QLatin1Char('"');
    return text;
}

bool WriteUserTag(const QString &key, const QString &text)
{
    return platform::writePrivateProfileString(QLatin1String(settings::kTagSection), key, profileValueFor(text),
                                               settings::iniPath());
}

void wireTagWindows(const FrameParts &parts)
{
    // Shared ownership, because both lambdas below run after this function has returned and must
    // see the same map.
    auto unsaved = std::make_shared<UnsavedTags>();

    ChildWindowSpec entry;
    entry.name = names::kTagEntry;
    // The captures bind to the frame and the window list themselves and not to parts, so these two
    // must outlive the row, but parts need not.
    entry.create = [&frame = parts.frame, &windows = parts.windows, unsaved] {
        return new markup::TagEntry([&frame, &windows, unsaved](int slot, const QString &text) {
            registerUserTag(frame, windows, *unsaved, slot, text);
        });
    };
    entry.kind = platform::ChildKind::Dialog;
    entry.keepAbove = true;
    entry.showAction = names::kShowTagEntry;
    parts.windows.add(entry);

    // Runs after the frame's own load step of the tag bar, which reads set.ini.
    parts.windows.alsoWhenCreated(names::kHTMLBar, [unsaved](QWidget *form) {
        auto *bar = static_cast<markup::HTMLBar *>(form);
        for (auto it = unsaved->cbegin(); it != unsaved->cend(); ++it)
            bar->setUserTagCaption(it.key(), it.value());
    });
}

} // namespace app
