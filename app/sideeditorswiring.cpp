#include "sideeditorswiring.h"

#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "platform/mdi.h"
#include "side_editors/csseditor.h"
#include "side_editors/jseditor.h"

namespace app {

void wireSideEditors(Main &frame)
{
    ChildWindowSpec js;
    js.name = QStringLiteral("JSEditer");
    js.create = [] { return new side_editors::JSEditer; };
    js.kind = platform::ChildKind::Dialog;
    js.showAction = QStringLiteral("JavaScript_Edit");
    frame.windows().add(js);

    ChildWindowSpec css;
    css.name = QStringLiteral("CSSEditer");
    css.create = [] { return new side_editors::CSSEditer; };
    css.kind = platform::ChildKind::Dialog;
    css.showAction = QStringLiteral("CSS_Edit");
    frame.windows().add(css);

    // Loaded inside its window, so that a message about a word list stands over the frame.
    QObject::connect(&frame.windows(), &ChildWindows::created, &frame, [](const QString &, QWidget *form) {
        if (auto *editor = qobject_cast<side_editors::SideEditor *>(form))
            editor->Load();
    });
}

} // namespace app
