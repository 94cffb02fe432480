#pragma once
#include "platform/closingform.h"
#include "platform/codec.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
namespace documents {
class Document;
}
namespace platform {
class TextBox;
}

namespace side_editors {

// What tells the JavaScript editor and the CSS editor apart; the rest of the two is one design.
struct SideEditorDesign {
    QString name;
    QString caption;
    QSize clientTwips;
    QString firstLabel, secondLabel;
    QString firstList, secondList; // word lists below the application directory
    QRect label1, list1, label2, list2, text1; // twips
    QString filter;                 // of the save dialog
    QString closingQuestion;
    // How the save writes what the code page cannot hold: HTML character references mean
    // nothing in a script or a style sheet.
    platform::Unencodable escape = platform::Unencodable::CharacterReference;
};

// A side editor: two word lists that insert into its own edit box, its own file and the
// question before it closes with unsaved text.
class SideEditor : public QWidget, public platform::ClosingForm
{
    Q_OBJECT
public:
    QLabel *Label1;
    QListWidget *List1;
    QLabel *Label2;
    QListWidget *List2;
    platform::TextBox *Text1;

    // The load step: the word lists in their order, the text that counts as saved, the flat look.
    void Load();

    // The file saves went to; empty until one succeeded.
    QString SavePath() const;
    // The text as last saved (or as loaded); closing asks only when the edit box differs.
    QString LoadedText() const { return m_loadedText; }
    documents::Document &document() const { return *m_document; }

    enum class SaveOutcome { Saved, DialogCancelled, Failed };
    // The save dialog, then writeTo; a failure has been shown and changes nothing.
    SaveOutcome saveAs();
    // The edit box written safely to path in the code page; on success path is SavePath and the
    // text counts as saved. A failure is shown, naming the file, and leaves the old file as it was.
    bool writeTo(const QString &path);

    bool queryUnload() override;

protected:
    SideEditor(const SideEditorDesign &design, QWidget *parent);
    ~SideEditor() override;
    // The controls that get the flat look at loading.
    virtual QList<QWidget *> flatControls() const = 0;
    void closeWindow();
    void closeEvent(QCloseEvent *event) override;

private:
    void insertWord(QListWidgetItem *item);

    SideEditorDesign m_design;
    documents::Document *m_document;
    QString m_loadedText;
};

} // namespace side_editors
