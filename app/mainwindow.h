#pragma once
#include "app/programstate.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRect>
#include <array>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class clsTextHistoryMng;
class Recently;
namespace documents {
class PrintService;
}
class QMdiSubWindow;
class QTimer;
class Browse;
class HTMLBar;
class Options;
class Tool;
namespace platform {
class TextBox;
}

// The frame: parent of every other window, owner of the program-wide values.
class Main : public QMainWindow
{
    Q_OBJECT
public:
    explicit Main(QWidget *parent = nullptr);
    ~Main() override;

    // Start-up; commandLine is the whole argument text (a path, or empty).
    void Load(const QString &commandLine);

    ProgramState state;

    QMdiArea *mdiArea = nullptr;
    QTimer *Timer1 = nullptr; // autosave
    QTimer *Timer2 = nullptr; // clock

    Browse *browse() const;
    Tool *tool() const;
    HTMLBar *htmlBar() const;
    Options *options() const { return m_options; }
    QMdiSubWindow *browseWindow() const { return m_browseWindow; }
    QMdiSubWindow *toolWindow() const { return m_toolWindow; }
    QMdiSubWindow *htmlBarWindow() const { return m_htmlBarWindow; }
    QMdiSubWindow *optionsWindow() const { return m_optionsWindow; }

    // The editor of the document window, or nullptr while that window is closed.
    platform::TextBox *editor() const;

    // Created anew when closed; the window's own load step runs then.
    Browse *ensureBrowse();
    Tool *ensureTool();
    HTMLBar *ensureHTMLBar();

    // Settings file readers and writers.
    qint16 ReadLayoutSetting(const QString &key);
    QString ReadOptionSetting(const QString &key);
    void LoadUserTagCaption(const QString &key, int slot);
    void WriteLayoutSetting(const QString &key, const QString &value);
    void WriteOptionSetting(const QString &key, const QString &value);
    void ApplyDefaultChildLayout();

    // The frame's Left/Top/Width/Height in twips (the outer rectangle).
    QRect frameTwips() const;
    void setFrameLeftTwips(int twips);
    void setFrameTopTwips(int twips);
    void setFrameWidthTwips(int twips);
    void setFrameHeightTwips(int twips);

    // Writes the 14 placement keys.
    void storePlacement();

    // The file name the file dialogs start with: the one of their last use.
    QString lastDialogFileName;

    // The one undo manager, attached at the end of start-up.
    clsTextHistoryMng *HistoryManager = nullptr;

    QAction *menuAction(const QString &name) const;
    QLabel *statusPanel(int number) const;

    // Frame commands.
    void commandUndo();
    void commandRedo();
    void showToolWindowAtDefault();
    void showHTMLBarAtDefault();
    void showBrowseAtDefault();
    void toggleTopWindow();
    void showOptions();
    void applyOptions();
    void autosaveTick();
    void clockTick();
    void showRecently();
    Recently *recently() const;
    void print();
    void printerSetup();
    void openPreviewExternally();

    // Shows "読み込み失敗" when result says the load failed.
    void reportLoad(int result);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rememberPlacement();
    void onEditorChanged(int lineCount, bool empty);
    void onFunctionKey(int key);
    void fillToolWindow();
    QSize frameBorder() const;

    QSize m_outerSize{-1, -1};
    bool m_shownOnce = false;
    bool m_optionsShown = false;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    std::array<QLabel *, 4> m_panels{};
    QPointer<Recently> m_recently;
    std::unique_ptr<documents::PrintService> m_printService;

    QPointer<Browse> m_browse;
    QPointer<Tool> m_tool;
    QPointer<HTMLBar> m_htmlBar;
    Options *m_options = nullptr;
    QPointer<QMdiSubWindow> m_browseWindow;
    QPointer<QMdiSubWindow> m_toolWindow;
    QPointer<QMdiSubWindow> m_htmlBarWindow;
    QMdiSubWindow *m_optionsWindow = nullptr;
    // Placement of windows the user closed, kept for the settings file.
    QRect m_lastBrowseTwips{2100, 2475, 9000, 4350};
    int m_lastBrowseState = 0;
    QRect m_lastToolTwips{0, 0, 2100, 6450};
    QRect m_lastHTMLBarTwips{2100, 0, 9000, 2475};
};
