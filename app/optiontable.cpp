/*
 * Ties the dialog's switches to the settings file and to the running program through one table.
 * For a row, the stored text goes through isOn, and the resulting state goes to a small function
 * that sets a flag, a timer, a colour or a document format on the frame. Three rows also carry a
 * value, which travels between the file and the dialog's controls. The functions share one
 * signature so that plain pointers to them fit the table.
 */
#include "optiontable.h"

#include "app/mainwindow.h"
#include "app/options.h"
#include "app/settings.h"
#include "documents/document.h"
#include "documents/filecommands.h"

#include <QLineEdit>
#include <QTimer>

namespace app {
namespace {

constexpr quint32 kWhite = 0xFFFFFF;
constexpr quint32 kBlack = 0;

// Starting a QTimer that is already running restarts its interval, so applying the options with
// this switch still on begins the wait afresh.
void autoSave(Main &f, bool on, bool)
{
    if (on)
        f.autosaveTimer()->start();
    else
        f.autosaveTimer()->stop();
}

void autoSaveSound(Main &f, bool on, bool) { f.state().BeepOnAutosave = on; }
// The switch itself sets nothing in the program; the path is handled by openFileValue. The empty
// body keeps the row's take callable.
void openFile(Main &, bool, bool) {}

void openFileValue(Main &f, const QString &path)
{
    f.options()->Text1->setText(path);
    // This replaces a document named on the command line, once that is in.
    f.startupLoad(path);
}

QString openFileToStore(const Main &f) { return f.options()->Text1->text(); }

void htmlDemo(Main &f, bool on, bool)
{
    // On means the descriptions are hidden, hence the smaller height: 2000 twips instead of 2520.
    f.setHTMLBarHeightTwips(on ? kHTMLBarHeightWithoutDescriptionsTwips : kHTMLBarHeightTwips);
}

void endExc(Main &f, bool on, bool) { f.state().WarnOnExit = on; }

// Off at start-up leaves the editor's own colour; Apply puts the plain colour back.
void backColor(Main &f, bool on, bool startUp)
{
    // Takes the colour from the dialog, so backColorValue must have read the stored one in before
    // this runs with the switch on. The text colour is passed back as it stands, possibly none, so
    // that one switch leaves the other's colour alone.
    if (on)
        f.setEditorColors(f.options()->ChosenBackColor, f.state().EditorTextColor);
    else if (!startUp)
        f.setEditorColors(kWhite, f.state().EditorTextColor);
}

// Colours are stored in decimal, which parseColorValue reads back: white is written as 16777215.
void backColorValue(Main &f, const QString &stored) { f.options()->setChosenBackColor(settings::parseColorValue(stored)); }
QString backColorToStore(const Main &f) { return QString::number(f.options()->ChosenBackColor); }

void fontColor(Main &f, bool on, bool startUp)
{
    if (on)
        f.setEditorColors(f.state().EditorBackColor, f.options()->ChosenTextColor);
    else if (!startUp)
        f.setEditorColors(f.state().EditorBackColor, kBlack);
}

void fontColorValue(Main &f, const QString &stored) { f.options()->setChosenTextColor(settings::parseColorValue(stored)); }
QString fontColorToStore(const Main &f) { return QString::number(f.options()->ChosenTextColor); }

// Unchecked: the program's code page and CR LF, as new documents have always been.
void newUtf8(Main &f, bool on, bool)
{
    // The format is set as a whole, so the current line end is handed back unchanged; newLf does
    // the same with the encoding.
    documents::Document &d = f.document();
    d.setNewDocumentFormat(on ? platform::TextEncoding{platform::Encoding::Utf8, false} : platform::programEncoding(),
                           d.newDocumentLineEnd());
}

void newLf(Main &f, bool on, bool)
{
    documents::Document &d = f.document();
    d.setNewDocumentFormat(d.newDocumentEncoding(), on ? platform::LineEnd::Lf : platform::LineEnd::CrLf);
}

void highlight(Main &f, bool on, bool) { f.setHighlighting(on); }
void splitPreview(Main &f, bool on, bool) { f.setSplitPreview(on); }

// The flag is a template argument because a row holds a plain function pointer, which could not
// carry a captured member.
template <bool editor::EditorOptions::*flag>
void keyFlag(Main &f, bool on, bool)
{
    f.state().*flag = on;
}

} // namespace

const std::vector<OptionRow> &optionRows()
{
    using editor::EditorOptions;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows that stop after take leave the three value fields null. Highlight reads a
    // missing key as on, in step with the default of ProgramState::Highlighting.
    static const std::vector<OptionRow> rows = {
        {"AutoSave", 1, settings::isExactlyOne, autoSave},
        {"AutoSaveSound", 2, settings::isExactlyOne, autoSaveSound},
        {"OpenFile", 3, settings::isNumberOne, openFile, "FilePath", openFileValue, openFileToStore},
        {"HTMLDemo", 4, settings::isNumberOne, htmlDemo},
        {"EndExc", 5, settings::isNumberOne, endExc},
        {"BackColor", 6, settings::isNumberOne, backColor, "ColorValueB", backColorValue, backColorToStore},
        {"FontColor", 7, settings::isNumberOne, fontColor, "ColorValueF", fontColorValue, fontColorToStore},
        {"KeyB", 8, settings::isNumberOne, keyFlag<&EditorOptions::KeyBEnabled>},
        {"KeyI", 9, settings::isNumberOne, keyFlag<&EditorOptions::KeyIEnabled>},
        {"KeyU", 10, settings::isNumberOne, keyFlag<&EditorOptions::KeyUEnabled>},
        {"KeyP", 11, settings::isNumberOne, keyFlag<&EditorOptions::KeyPEnabled>},
        {"KeyA", 12, settings::isNumberOne, keyFlag<&EditorOptions::KeyAEnabled>},
        {"KeyT", 13, settings::isNumberOne, keyFlag<&EditorOptions::KeyTEnabled>},
        {"NewUTF8", 14, settings::isNumberOne, newUtf8},
        {"NewLF", 15, settings::isNumberOne, newLf},
        {"Highlight", 16, settings::isOnUnlessZero, highlight},
        {"AutoClose", 17, settings::isNumberOne, keyFlag<&EditorOptions::AutoCloseTags>},
        {"SplitPreview", 18, settings::isNumberOne, splitPreview},
    };
    return rows;
}

} // namespace app
