#include "tagbarwiring.h"

#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "app/settings.h"
#include "markup/htmlbar.h"
#include "markup/tagentry.h"
#include "platform/actions.h"
#include "platform/mdi.h"
#include "platform/profile.h"
#include "platform/seams.h"

#include <QDir>
#include <QHash>
#include <memory>

namespace app {
namespace {

const QString kTagEntry = QStringLiteral("TagEntry");
const QString kHTMLBar = QStringLiteral("HTMLBar");

bool isBlankOrQuote(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'"' || c == u'\'';
}

// Registrations of this run that set.ini did not take, by slot.
using UnsavedTags = QHash<int, QString>;

void registerUserTag(Main &frame, UnsavedTags &unsaved, int slot, const QString &text)
{
    const bool stored = WriteUserTag(QStringLiteral("Tag%1").arg(slot), text);
    if (markup::HTMLBar *bar = frame.htmlBar())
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

void wireTagWindows(Main &frame)
{
    auto unsaved = std::make_shared<UnsavedTags>();

    ChildWindowSpec entry;
    entry.name = kTagEntry;
    entry.create = [&frame, unsaved] {
        return new markup::TagEntry([&frame, unsaved](int slot, const QString &text) {
            registerUserTag(frame, *unsaved, slot, text);
        });
    };
    entry.kind = platform::ChildKind::Dialog;
    entry.showAction = QStringLiteral("ShowTagEntry");
    frame.windows().add(entry);
    frame.actions().add(entry.showAction, QStringLiteral("タグ登録"), [&frame] { frame.windows().show(kTagEntry); });

    // Runs after the frame's own load step of the tag bar, which reads set.ini.
    QObject::connect(&frame.windows(), &ChildWindows::created, &frame, [unsaved](const QString &name, QWidget *form) {
        if (name != kHTMLBar)
            return;
        if (auto *bar = qobject_cast<markup::HTMLBar *>(form))
            for (auto it = unsaved->cbegin(); it != unsaved->cend(); ++it)
                bar->setUserTagCaption(it.key(), it.value());
    });
}

} // namespace app
