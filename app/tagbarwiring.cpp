#include "tagbarwiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "app/settings.h"
#include "markup/htmlbar.h"
#include "markup/tagentry.h"
#include "platform/actions.h"
#include "platform/mdi.h"
#include "platform/names.h"
#include "platform/profile.h"
#include "platform/seams.h"

#include <QDir>
#include <QHash>
#include <memory>

namespace app {

namespace names = platform::names;
namespace {

bool isBlankOrQuote(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'"' || c == u'\'';
}

// Registrations of this run that set.ini did not take, by slot.
using UnsavedTags = QHash<int, QString>;

void registerUserTag(QWidget &frame, ChildWindows &windows, UnsavedTags &unsaved, int slot, const QString &text)
{
    const bool stored = WriteUserTag(QStringLiteral("Tag%1").arg(slot), text);
    if (auto *bar = windows.form<markup::HTMLBar>(names::kHTMLBar))
        bar->setUserTagCaption(slot, text);
    if (stored) {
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
    auto unsaved = std::make_shared<UnsavedTags>();

    ChildWindowSpec entry;
    entry.name = names::kTagEntry;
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
