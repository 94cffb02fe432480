#include "generatorswiring.h"

#include "app/childwindows.h"
#include "app/mainwindow.h"
#include "generators/csvimport.h"
#include "generators/rakuserease.h"
#include "platform/actions.h"
#include "platform/mdi.h"

namespace app {

void wireGenerators(Main &frame)
{
    ChildWindowSpec easy;
    easy.name = QStringLiteral("RakuSerease");
    easy.create = [&frame] { return new generators::RakuSerease([&frame] { return frame.editor(); }); };
    easy.kind = platform::ChildKind::Dialog;
    // The frame gives the row's action its command with the other windows' items.
    easy.showAction = QStringLiteral("Rakuraku_Serease");
    frame.windows().add(easy);

    auto *import = new generators::CsvImport(frame.document(), &frame);
    frame.actions().setCommand(QStringLiteral("ReadCSV"), [import] { import->start(); });
}

} // namespace app
