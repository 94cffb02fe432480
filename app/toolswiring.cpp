#include "toolswiring.h"

#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "editor/browse.h"
#include "platform/actions.h"
#include "platform/appdir.h"
#include "tools/color.h"
#include "tools/finder.h"
#include "tools/picturedrop.h"
#include "tools/version.h"
#include "tools/viewer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <utility>

namespace app {
namespace {

// The project has no web page yet: the address is the README installed with the program
// (share/doc/Tagloom beside bin/), or the one in the application directory.
QString aboutAddress()
{
    const QFileInfo installed(QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../share/doc/Tagloom/README.md")));
    if (installed.isFile())
        return QUrl::fromLocalFile(installed.canonicalFilePath()).toString();
    return QUrl::fromLocalFile(platform::appFile(QStringLiteral("README.md"))).toString();
}

} // namespace

void wireToolWindows(Main &frame)
{
    // The palette adds its window buttons' actions only when it is built, after the frame
    // gives each row's action its command; the actions have to be there by then.
    for (const auto &[name, caption] : {std::pair{"ShowColor", u"カラーオプション"}, std::pair{"ShowViewer", u"イメージビューア"}})
        if (!frame.actions().action(QLatin1String(name)))
            frame.actions().add(QLatin1String(name), QString::fromUtf16(caption));

    ChildWindowSpec finder;
    finder.name = QStringLiteral("Finder");
    finder.create = [&frame] { return new tools::Finder([&frame] { return frame.editor(); }); };
    finder.kind = platform::ChildKind::Dialog;
    finder.showAction = QStringLiteral("Find");
    frame.windows().add(finder);

    ChildWindowSpec color;
    color.name = QStringLiteral("Color");
    color.create = [] { return new tools::Color; };
    color.kind = platform::ChildKind::Dialog;
    color.showAction = QStringLiteral("ShowColor");
    frame.windows().add(color);

    ChildWindowSpec viewer;
    viewer.name = QStringLiteral("Viewer");
    viewer.create = [&frame] {
        return new tools::Viewer([&frame](const QString &name) { frame.state().ViewerImageName = name; });
    };
    viewer.kind = platform::ChildKind::Dialog;
    viewer.showAction = QStringLiteral("ShowViewer");
    frame.windows().add(viewer);

    ChildWindowSpec about;
    about.name = QStringLiteral("version");
    about.create = [] { return new tools::version(aboutAddress()); };
    about.kind = platform::ChildKind::Dialog;
    about.showAction = QStringLiteral("Version_Info");
    frame.windows().add(about);

    // Every document window takes the viewer's picture.
    QObject::connect(&frame.windows(), &ChildWindows::created, &frame, [&frame](const QString &name, QWidget *form) {
        auto *browse = qobject_cast<editor::Browse *>(form);
        if (name != QLatin1String("Browse") || !browse)
            return;
        new tools::PictureDrop(
            browse->Text1, [&frame] { return frame.state().ViewerImageName; },
            [&frame] { return frame.windows().form<tools::Viewer>(QStringLiteral("Viewer")); });
    });
}

} // namespace app
