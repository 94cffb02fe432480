/*
 * Adds the row of one tool window and ties CSV import to its command. The form is built only when
 * the window is opened, while the import object is created here and reused by each run of the
 * command.
 */
#include "generatorswiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "generators/csvimport.h"
#include "generators/rakuserease.h"
#include "platform/actions.h"
#include "platform/mdi.h"
#include "platform/names.h"

namespace app {

namespace names = platform::names;

void wireGenerators(const FrameParts &parts)
{
    ChildWindowSpec easy;
    easy.name = names::kRakuSerease;
    easy.create = [editor = parts.editor] { return new generators::RakuSerease(editor); };
    easy.kind = platform::ChildKind::Dialog;
    easy.keepAbove = true;
    easy.showAction = names::kRakurakuSerease;
    parts.windows.add(easy);

    auto *import = new generators::CsvImport(parts.document, &parts.frame);
    parts.actions.setCommand(names::kReadCSV, [import] { import->start(); });
}

} // namespace app
