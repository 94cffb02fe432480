/*
 * Adds the find, colour, viewer and About windows to the frame's window list and links the viewer
 * to the document windows. The viewer's callback stores the picture name in the program state, and
 * the drop object made for each document window reads it from there.
 */
#include "toolswiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "app/programstate.h"
#include "editor/browse.h"
#include "platform/actions.h"
#include "platform/names.h"
#include "tools/color.h"
#include "tools/finder.h"
#include "tools/picturedrop.h"
#include "tools/version.h"
#include "tools/viewer.h"

#include <QCoreApplication>
#include <QUrl>
#include <utility>

namespace app {

namespace names = platform::names;
namespace {

// The project has no web page yet: the address is the README built or installed with the
// program, found from the program's own folder, not from the settings folder.
QString aboutAddress()
{
    const QString readme = tools::aboutReadme(QCoreApplication::applicationDirPath());
    return readme.isEmpty() ? QString() : QUrl::fromLocalFile(readme).toString();
}

} // namespace

void wireToolWindows(const FrameParts &parts)
{
    ChildWindowSpec finder;
    finder.name = names::kFinder;
    // The editor is captured by value here, so parts.editor must already be set when this function
    // is called; a later change to it does not reach the finder.
    finder.create = [editor = parts.editor] { return new tools::Finder(editor); };
    finder.kind = platform::ChildKind::Dialog;
    finder.keepAbove = true;
    finder.showAction = names::kFind;
    parts.windows.add(finder);

    ChildWindowSpec color;
    color.name = names::kColor;
    color.create = [] { return new tools::Color; };
    color.kind = platform::ChildKind::Dialog;
    color.keepAbove = true;
    color.showAction = names::kShowColor;
    parts.windows.add(color);

    ChildWindowSpec viewer;
    viewer.name = names::kViewer;
    // Refers to the state object itself, because the lambdas use it long after this call, when
    // parts may be gone.
    ProgramState &state = parts.state;
    viewer.create = [&state] { return new tools::Viewer([&state](const QString &name) { state.ViewerImageName = name; }); };
    viewer.kind = platform::ChildKind::Dialog;
    viewer.keepAbove = true;
    viewer.showAction = names::kShowViewer;
    parts.windows.add(viewer);

    ChildWindowSpec about;
    about.name = names::kVersion;
    // The README is looked up when the window is created, not while the rows are added.
    about.create = [] { return new tools::version(aboutAddress()); };
    about.kind = platform::ChildKind::Dialog;
    about.keepAbove = true;
    about.showAction = names::kVersionInfo;
    parts.windows.add(about);

    // Every document window takes the viewer's picture.
    ChildWindows &windows = parts.windows;
    // The name and the viewer are fetched by lambdas when they are needed, not captured as values,
    // since the picture may change and the viewer may be created after the document window.
    windows.alsoWhenCreated(names::kBrowse, [&state, &windows](QWidget *form) {
        new tools::PictureDrop(
            static_cast<editor::Browse *>(form)->Text1, [&state] { return state.ViewerImageName; },
            [&windows] { return windows.form<tools::Viewer>(names::kViewer); });
    });
}

} // namespace app
