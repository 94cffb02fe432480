#pragma once
#include <QString>
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace documents {

// The "recently used files" dialog: the history as a list, one row an entry in file order.
// The constructor reads the history once; the list does not follow later changes of the file.
// The frame puts the form into a fixed-size MDI child window and creates it anew after it closed.
class Recently : public QWidget
{
    Q_OBJECT
public:
    explicit Recently(const QString &historyPath, QWidget *parent = nullptr);

    QTreeWidget *ListView1; // file name, date
    QPushButton *Command1;  // Open
    QPushButton *Command2;  // Close

    // True when the history was read without an error.
    bool loadedOk() const { return m_loadedOk; }

    static constexpr int kInnerWidthTwips = 6600;
    static constexpr int kInnerHeightTwips = 4000;

signals:
    // The first column of the selected row, when a row is selected and that text is not empty.
    void openRequested(const QString &path);

private:
    void load(const QString &historyPath);
    void openSelected();
    void closeWindow();

    bool m_loadedOk = false;
};

} // namespace documents
