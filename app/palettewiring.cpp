#include "palettewiring.h"

#include "app/mainwindow.h"
#include "markup/palettetable.h"
#include "markup/tool.h"
#include "platform/actions.h"

namespace app {
namespace {

// Commands of windows that another part of the program may not have made yet; until their
// window exists they have no function and stay disabled.
void addMissingWindowActions(platform::ActionCollection &actions)
{
    for (const markup::PaletteControl &row : markup::paletteControls())
        if (row.kind == markup::PaletteKind::WindowButton && !actions.action(row.action))
            actions.add(row.action, row.caption);
}

} // namespace

markup::Tool *createTool(Main &frame)
{
    addMissingWindowActions(frame.actions());
    markup::ToolLinks links;
    links.editor = [&frame] { return frame.editor(); };
    links.addBrOnEnter = &frame.state().AddBrOnEnter;
    links.addNbspOnSpace = &frame.state().AddNbspOnSpace;
    links.actions = &frame.actions();
    return new markup::Tool(std::move(links));
}

} // namespace app
