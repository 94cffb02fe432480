#include "generatorswiring.h"

#include "app/childwindows.h"
#include "app/frameparts.h"
#include "generators/csvimport.h"
#include "generators/rakuserease.h"
#include "platform/actions.h"
#include "platform/mdi.h"

namespace app {

void wireGenerators(const FrameParts &parts)
{
    ChildWindowSpec easy;
    easy.name = QStringLiteral("RakuSerease");
    easy.create = [editor = parts.editor] { return new generators::RakuSerease(editor); };
    easy.kind = platform::ChildKind::Dialog;
    easy.showAction = QStringLiteral("Rakuraku_Serease");
    parts.windows.add(easy);

    auto *import = new generators::CsvImport(parts.document, &parts.frame);
    parts.actions.setCommand(QStringLiteral("ReadCSV"), [import] { import->start(); });
}

} // namespace app
