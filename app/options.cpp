/*
 * Builds the options dialog by hand at fixed twip positions and lets the user pick a file and two
 * colours. Nothing here puts an option into effect: the choices rest on the check boxes, in Text1
 * and in the two Chosen colours until code outside reads them, and the Apply button just sends
 * applyRequested. The constructor must fill the checks array and create the samples before its
 * closing steps, because the colour setters and the choosers rely on them.
 */
#include "options.h"

#include "documents/filecommands.h"
#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace app {

namespace names = platform::names;

namespace {

// The number names the box and must agree with its slot in checks: box 8 becomes "Check8" and
// belongs at index 7, since check() subtracts one.
QCheckBox *makeCheck(QWidget *parent, int number, const QString &caption, int left, int top, int width)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QStringLiteral("Check%1").arg(number));
    platform::placeTwips(box, left, top, width, 285);
    return box;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int top, int width, int height)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    platform::placeTwips(button, left, top, width, height);
    return button;
}

QFrame *makeSample(QWidget *parent, const char *name, int left, int top)
{
    auto *sample = new QFrame(parent);
    sample->setObjectName(QLatin1String(name));
    sample->setFrameShape(QFrame::Box);
    // A child widget does not fill its own background by default, so without this the colour set
    // by paintSample would not show.
    sample->setAutoFillBackground(true);
    platform::placeTwips(sample, left, top, 375, 285);
    return sample;
}

void paintSample(QFrame *sample, quint32 rgb)
{
    QPalette p = sample->palette();
    p.setColor(QPalette::Window, platform::colorFromRgb(rgb));
    sample->setPalette(p);
}

} // namespace

Options::Options(QWidget *parent) : QWidget(parent)
{
    setObjectName(names::kOptions);
    setWindowTitle(QStringLiteral("オプション"));
    // No layout manages the children, so the size is fixed around them. The tab widget ends at 120
    // + 3900 = 4020 twips, and the buttons run from 4140 to 4515 within the height of 4650.
    setFixedSize(platform::twipsToPixels(kInnerWidthTwips), platform::twipsToPixels(kInnerHeightTwips));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    platform::placeTwips(SSTab1, 120, 120, 5100, 3900);
    // The pages start without a parent; addTab hands them to the tab widget, which then deletes
    // them with itself.
    auto *standard = new QWidget;
    auto *keys = new QWidget;
    SSTab1->addTab(standard, QStringLiteral("標準設定"));
    SSTab1->addTab(keys, QStringLiteral("キー割り当て"));
    auto *newDocuments = new QWidget;
    SSTab1->addTab(newDocuments, QStringLiteral("新規文書"));
    auto *display = new QWidget;
    SSTab1->addTab(display, QStringLiteral("表示"));

    Frame1 = new QGroupBox(standard);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    platform::placeTwips(Frame1, 120, 120, 4800, 3240);
    checks[0] = makeCheck(Frame1, 1, QStringLiteral("オートセーブ機能"), 240, 200, 4300);
    checks[1] = makeCheck(Frame1, 2, QStringLiteral("オートセーブ時に軽い音"), 240, 560, 4300);
    checks[2] = makeCheck(Frame1, 3, QStringLiteral("特定のファイルを起動時に開く"), 240, 920, 4300);
    Text1 = new QLineEdit(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    platform::placeTwips(Text1, 480, 1260, 3660, 300);
    Command1 = makeButton(Frame1, "Command1", QStringLiteral("..."), 4200, 1260, 420, 300);
    checks[3] = makeCheck(Frame1, 4, QStringLiteral("ＨＴＭＬバーの説明を消す"), 240, 1680, 4300);
    checks[4] = makeCheck(Frame1, 5, QStringLiteral("終了時に警告を出す"), 240, 2040, 4300);
    checks[5] = makeCheck(Frame1, 6, QStringLiteral("テキストボックスの背景色"), 240, 2400, 3000);
    Command4 = makeButton(Frame1, "Command4", QStringLiteral("..."), 3360, 2400, 420, 300);
    Picture1 = makeSample(Frame1, "Picture1", 3900, 2400);
    checks[6] = makeCheck(Frame1, 7, QStringLiteral("テキストボックスの文字色"), 240, 2760, 3000);
    Command5 = makeButton(Frame1, "Command5", QStringLiteral("..."), 3360, 2760, 420, 300);
    Picture2 = makeSample(Frame1, "Picture2", 3900, 2760);

    Frame2 = new QGroupBox(keys);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    platform::placeTwips(Frame2, 120, 120, 4800, 3240);
    const char *keyCaptions[] = {"ＣＴＲＬ　＋　Ｂキーで<B>タグの追加", "ＣＴＲＬ　＋　Ｉキーで<I>タグの追加",
                                 "ＣＴＲＬ　＋　Ｕキーで<U>タグの追加", "ＣＴＲＬ　＋　Ｐキーで<P>タグの追加",
                                 "ＣＴＲＬ　＋　Ａキーで<A>タグの追加", "ＣＴＲＬ　＋　Ｔキーで<TABLE>タグの追加"};
    // Box number and slot move together: i = 0 makes Check8 in checks[7] at 240 twips, i = 5 makes
    // Check13 in checks[12] at 2440. The option table refers to these numbers, so reordering the
    // captions would tie a caption to another key's flag.
    for (int i = 0; i < 6; ++i)
        checks[size_t(7 + i)] = makeCheck(Frame2, 8 + i, QString::fromUtf8(keyCaptions[i]), 240, 240 + i * 440, 4300);

    // What a new document is written in until its save format is chosen otherwise.
    Frame3 = new QGroupBox(newDocuments);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    platform::placeTwips(Frame3, 120, 120, 4800, 3240);
    checks[13] = makeCheck(Frame3, 14, QStringLiteral("新規文書の文字コードを UTF-8 にする"), 240, 240, 4300);
    checks[14] = makeCheck(Frame3, 15, QStringLiteral("新規文書の改行コードを LF にする"), 240, 680, 4300);

    // Ways of showing the text; none of them changes it.
    Frame4 = new QGroupBox(display);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    platform::placeTwips(Frame4, 120, 120, 4800, 3240);
    checks[15] = makeCheck(Frame4, 16, QStringLiteral("HTML を色分けする"), 240, 240, 4300);
    checks[16] = makeCheck(Frame4, 17, QStringLiteral("タグを入力したとき閉じタグを補う"), 240, 680, 4300);
    checks[17] = makeCheck(Frame4, 18, QStringLiteral("プレビューを横に表示する"), 240, 1120, 4300);

    Command2 = makeButton(this, "Command2", QStringLiteral("適用"), 2280, 4140, 1335, 375);
    Command3 = makeButton(this, "Command3", QStringLiteral("キャンセル"), 3780, 4140, 1335, 375);

    platform::setFlatLook(Command2);
    platform::setFlatLook(Command3);
    platform::setFlatLook(Text1);

    // Comes after both samples exist, as the setters paint them. Going through the setters makes
    // the samples show the same white and black that the fields start with.
    setChosenBackColor(0xFFFFFF);
    setChosenTextColor(0);

    connect(Command1, &QPushButton::clicked, this, &Options::chooseFile);
    connect(Command4, &QPushButton::clicked, this, [this] { chooseColor(true); });
    connect(Command5, &QPushButton::clicked, this, [this] { chooseColor(false); });
    connect(Command2, &QPushButton::clicked, this, &Options::applyRequested);
    // Cancel only hides: unapplied changes stay on the controls.
    connect(Command3, &QPushButton::clicked, this, [this] {
        // When the dialog sits inside another widget, hiding just the dialog would leave that
        // parent on screen, so the parent is hidden instead.
        if (parentWidget())
            parentWidget()->hide();
        else
            hide();
    });
}

void Options::chooseFile()
{
    // The button does nothing while its switch is off; the box as it stands now counts, applied or
    // not.
    if (!check(3)->isChecked())
        return;
    platform::FileDialogRequest request;
    request.kind = platform::FileDialogRequest::Open;
    request.filter = documents::kDocumentFilter;
    request.filterIndex = 1;
    request.flags = 4096;
    const QString name = platform::fileDialog(this, request);
    if (!name.isEmpty())
        Text1->setText(name);
}

void Options::chooseColor(bool background)
{
    if (!check(background ? 6 : 7)->isChecked())
        return;
    // The dialog keeps its colour between uses; a cancelled dialog hands back that colour.
    if (const std::optional<quint32> chosen = platform::colorDialog(this, m_dialogColor))
        m_dialogColor = *chosen;
    // Reached after a cancel too, so the shared colour goes to whichever sample was asked for:
    // with 0x0000FF last chosen for the text, cancelling the background's dialog sets the
    // background to 0x0000FF.
    if (background)
        setChosenBackColor(m_dialogColor);
    else
        setChosenTextColor(m_dialogColor);
}

// Changes the value and its sample together; writing the field directly would leave the sample
// showing the old colour. The editor is not touched here.
void Options::setChosenBackColor(quint32 rgb)
{
    ChosenBackColor = rgb;
    paintSample(Picture1, rgb);
}

void Options::setChosenTextColor(quint32 rgb)
{
    ChosenTextColor = rgb;
    paintSample(Picture2, rgb);
}

} // namespace app
