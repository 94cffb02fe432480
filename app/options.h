#pragma once
#include <QWidget>
#include <array>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace app {

// The options dialog. It lives for the whole run and is only hidden and shown.
class Options : public QWidget
{
    Q_OBJECT
public:
    explicit Options(QWidget *parent = nullptr);

    QTabWidget *SSTab1;
    QGroupBox *Frame1;
    QGroupBox *Frame2;
    QGroupBox *Frame3; // new documents
    QGroupBox *Frame4; // what the document window shows
    // Check1 .. Check18, index 0 is Check1.
    std::array<QCheckBox *, 18> checks{};
    QCheckBox *check(int number) const { return checks[size_t(number - 1)]; }
    QLineEdit *Text1;
    QPushButton *Command1; // file chooser
    QPushButton *Command2; // Apply
    QPushButton *Command3; // Cancel
    QPushButton *Command4; // background colour chooser
    QPushButton *Command5; // text colour chooser
    QFrame *Picture1;
    QFrame *Picture2;

    quint32 ChosenBackColor = 0xFFFFFF;
    quint32 ChosenTextColor = 0;

    void setChosenBackColor(quint32 rgb);
    void setChosenTextColor(quint32 rgb);

signals:
    void applyRequested();

private:
    void chooseFile();
    void chooseColor(bool background);
    // The colour the shared colour dialog opens with: the one last chosen in it, black at first.
    quint32 m_dialogColor = 0;

public:
    static constexpr int kInnerWidthTwips = 5340;
    static constexpr int kInnerHeightTwips = 4650;
};

} // namespace app
