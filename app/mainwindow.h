#pragma once
#include "app/programstate.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <optional>

class QLabel;
class QMdiArea;
class QTimer;
namespace app {
class ActionState;
class ChildWindows;
class FramePlacement;
class Options;
class StatusPanels;
struct FrameParts;
}
namespace documents {
class Document;
class PrintService;
class Recently;
}
namespace editor {
class Browse;
}
namespace markup {
class HTMLBar;
class Tool;
}
namespace platform {
class ActionCollection;
class TextBox;
}

namespace app {

// The frame: parent of every other window, owner of the program-wide values, the document,
// the commands and the registry of child windows.
class Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // Start-up; commandLine is the whole argument text (a path, or empty). A large file goes in
    // after the frame is shown; the undo history and the recovery journal begin when it is in.
    void Load(const QString &commandLine);
    // A file start-up loads: after the one before it, if that is still going in.
    void startupLoad(const QString &path);
    // Start-up is over, the loads of its files included.
    bool isStarted() const { return m_started && m_startupDone; }

    ProgramState &state() { return m_state; }
    const ProgramState &state() const { return m_state; }
    documents::Document &document() const { return *m_document; }
    platform::ActionCollection &actions() const { return *m_actions; }
    app::ChildWindows &windows() const { return *m_windows; }
    QMdiArea *mdiArea() const { return m_mdiArea; }
    QTimer *autosaveTimer() const { return m_autosaveTimer; }
    // True while the close sequence runs (its questions open).
    bool isClosing() const { return m_closing; }

    // The forms the frame talks to, nullptr while their windows are closed.
    editor::Browse *browse() const;
    markup::Tool *tool() const;
    markup::HTMLBar *htmlBar() const;
    Options *options() const;
    documents::Recently *recently() const;
    // The editor of the document window; nullptr while a long command works on the document,
    // so that the commands that write into it do nothing meanwhile.
    platform::TextBox *editor() const;
    QLabel *statusPanel(int number) const;

    // Settings file readers and writers.
    qint16 ReadLayoutSetting(const QString &key);
    QString ReadOptionSetting(const QString &key);
    void LoadUserTagCaption(const QString &key, int slot);
    void WriteLayoutSetting(const QString &key, const QString &value);
    void WriteOptionSetting(const QString &key, const QString &value);
    void ApplyDefaultChildLayout();
    // Writes the placement keys of the child windows and the frame.
    void storePlacement();

    // Frame commands.
    void commandUndo();
    void commandRedo();
    void toggleTopWindow();
    // The page beside the source, from the options or the menu item; both show the state.
    void setSplitPreview(bool on);
    bool splitPreview() const { return m_splitPreview; }
    // The menu item or its toolbar button was chosen: the new state, also stored.
    void splitPreviewToggled();
    void applyOptions();
    void autosaveTick();
    void clockTick();
    void print();
    void printerSetup();
    void openPreviewExternally();

    // The editor colours Apply put into effect; a new document window takes them.
    void setEditorColors(std::optional<quint32> back, std::optional<quint32> text);
    // The markup in colour or not, in the document window now and later.
    void setHighlighting(bool on);
    void setHTMLBarHeightTwips(int twips);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyHighlighting(platform::TextBox *e) const;
    void registerChildWindows();
    editor::Browse *createBrowse();
    void onEditorChanged(int lineCount, bool empty);
    void writeLineCount(int lineCount, bool empty);
    void onFunctionKey(int key);
    void fillToolWindow();
    void startNextStartupLoad();
    void finishStartup();
    void showLoadProgress(int percent);
    void loadUserTags();

    ProgramState m_state;
    QMdiArea *m_mdiArea = nullptr;
    QTimer *m_autosaveTimer = nullptr; // Timer1
    documents::Document *m_document = nullptr;
    platform::ActionCollection *m_actions = nullptr;
    app::ChildWindows *m_windows = nullptr;
    std::unique_ptr<FrameParts> m_parts; // what the wiring of the windows gets of the frame
    bool m_closing = false;
    std::unique_ptr<documents::PrintService> m_printService;
    StatusPanels *m_status = nullptr;
    ActionState *m_actionState = nullptr;
    std::unique_ptr<FramePlacement> m_placement;
    bool m_shownOnce = false;
    bool m_started = false;
    bool m_startupDone = false;
    bool m_startupFinishing = false; // Load has run; the rest waits for the loads
    QStringList m_startupLoads;
    bool m_splitPreview = false;
    QList<int> m_splitTwips; // the editor's and the page's widths while split, in twips
};

} // namespace app
