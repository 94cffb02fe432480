/*
 * Shows a small window whose three text lines slide to the frame's centre one after the other, and
 * finds the README for its link. Each timer tick runs one whole stage in a loop that moves a label
 * and lets events in after every step; AnimationStage names the label whose turn it is. Because
 * those events may close or delete the window, the loop checks after each step whether the window
 * still exists and whether stopSlide has been called. Positions are held in twips and turned into
 * pixels just for the move.
 */
#include "version.h"

#include "platform/flatlook.h"
#include "platform/geometry.h"
#include "platform/names.h"
#include "platform/seams.h"
#include "platform/twips.h"
#include "tools/banner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

using platform::pixelsToTwips;
using platform::placeTwips;
using platform::twipsToPixels;

namespace tools {

bool slideGoesOn(const SlideStage &stage, double centre)
{
    // The comparison is strict, so a label that has reached or passed the centre stops. One at 120
    // with width 1200 has its centre at 720, short of 1927.5, and goes on to the right.
    const double labelCentre = stage.left + stage.width / 2;
    return stage.rightwards ? centre > labelCentre : centre < labelCentre;
}

QString aboutReadme(const QString &programDir)
{
    const QDir program(programDir);
    // The order decides: a README beside the program wins over the installed one, whose path is
    // relative to the program's directory.
    for (const QString &candidate :
         {program.filePath(QStringLiteral("README.md")), program.filePath(QStringLiteral("../share/doc/Tagloom/README.md"))}) {
        const QFileInfo file(candidate);
        // The canonical path has the ".." and any symbolic links resolved.
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return QString();
}

namespace {

constexpr int kStepTwips = 10;
// These tables share their index with m_left and m_width, Label1 being 0. The middle line starts
// at the right and slides left, the other two the opposite way.
constexpr int kLabelTops[] = {240, 600, 960};
constexpr int kLabelLefts[] = {120, 2010, 120};
constexpr bool kRightwards[] = {true, false, true};

QLabel *textLine(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPointSize(9);
    font.setBold(true);
    label->setFont(font);
    // The size must be taken after the font is set, since the constructor reads the width from it
    // for the slide.
    label->adjustSize();
    return label;
}

} // namespace

version::version(const QString &address, QWidget *parent) : QWidget(parent), m_address(address)
{
    setObjectName(platform::names::kVersion);
    setWindowTitle(QStringLiteral("バージョン情報"));
    setFixedSize(twipsToPixels(kInnerWidthTwips), twipsToPixels(kInnerHeightTwips));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    placeTwips(Image1, 0, 0, 4170, 1905);
    Image1->setPixmap(tools::drawVersionBanner(Image1->size()));

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    Frame1->setFrameShadow(QFrame::Sunken);
    placeTwips(Frame1, 160, 1920, kFrameWidthTwips, 1695);

    Label1 = textLine(Frame1, "Label1", QStringLiteral("Tagloom Version 2.06"));
    Label2 = textLine(Frame1, "Label2", QStringLiteral("制作: Tagloom 開発チーム"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label3 = textLine(Frame1, "Label3", QStringLiteral("Copyright (C) 2026 Tagloom"));
    const std::array<QLabel *, 3> lines{Label1, Label2, Label3};
    for (size_t i = 0; i < lines.size(); ++i) {
        m_left[i] = kLabelLefts[i];
        // Measured rather than fixed, because the text's width depends on the font the system
        // supplies.
        m_width[i] = pixelsToTwips(lines[i]->width());
        lines[i]->move(twipsToPixels(m_left[i]), twipsToPixels(kLabelTops[i]));
    }

    Label4 = textLine(Frame1, "Label4", m_address);
    Label4->setAlignment(Qt::AlignCenter);
    QPalette pal = Label4->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label4->setPalette(pal);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setToolTip(m_address);
    Label4->move(twipsToPixels(370), twipsToPixels(1320));
    // A long address would run out of the frame; it stays centred in what there is.
    const int room = Frame1->width() - Label4->x() - twipsToPixels(120);
    if (Label4->width() > room) {
        Label4->setFixedWidth(room);
        // Just the displayed text is shortened; the tooltip and the click use the whole m_address.
        Label4->setText(Label4->fontMetrics().elidedText(m_address, Qt::ElideMiddle, room));
    }
    // QLabel has no clicked signal, so the release of the mouse is caught in eventFilter.
    Label4->installEventFilter(this);
    // A link that leads nowhere is not shown.
    Label4->setVisible(!m_address.isEmpty());

    Command1 = new QPushButton(QStringLiteral("Close"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("フォームを閉じます"));
    placeTwips(Command1, 1560, 3720, 1215, 375);
    connect(Command1, &QPushButton::clicked, this, &version::closeWindow);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &version::tick);

    // Load step.
    AnimationStage = QStringLiteral("Label1");
    Timer1->start();
    platform::setFlatLook(Command1);
}

version::~version()
{
    // Timer1 is a child widget's object and still exists here; QWidget's destructor deletes the
    // children afterwards.
    stopSlide();
}

void version::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Closing the window ends the slide, also in the middle of a stage.
    if (!m_watchingWindow && parentWidget()) {
        // Done on show and not in the constructor, because the window may get its parent after it
        // is built. The flag keeps it to one installation.
        parentWidget()->installEventFilter(this);
        m_watchingWindow = true;
    }
}

bool version::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease && !m_address.isEmpty()
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        platform::openWithSystem(QUrl(m_address));
        return true;
    }
    // The event is not consumed, so the window still closes after the slide has been stopped.
    if (watched == parentWidget() && event->type() == QEvent::Close)
        stopSlide();
    return QWidget::eventFilter(watched, event);
}

void version::stopSlide()
{
    // Both are needed: stopping the timer prevents further ticks, while the flag ends a stage
    // whose loop is already running.
    m_stopped = true;
    Timer1->stop();
}

void version::tick()
{
    // Events let in during a stage may bring the next tick; the stage runs once.
    if (m_sliding || m_stopped)
        return;
    static const QStringList stages{QStringLiteral("Label1"), QStringLiteral("Label2"), QStringLiteral("Label3")};
    // "End" is not in the list and gives -1, as does any other unknown name, and the tick does
    // nothing.
    const int index = int(stages.indexOf(AnimationStage));
    if (index < 0)
        return;
    const std::array<QLabel *, 3> lines{Label1, Label2, Label3};
    QLabel *label = lines[size_t(index)];
    const double centre = kFrameWidthTwips / 2.0;
    // The position is kept in twips, so no step is lost to whole pixels; the bound ends a stage
    // whatever the label's width.
    const int maxSteps = kFrameWidthTwips / kStepTwips + 2;
    QPointer<version> self(this);
    m_sliding = true;
    for (int step = 0; step < maxSteps; ++step) {
        tools::SlideStage stage{m_left[size_t(index)], m_width[size_t(index)], kRightwards[index]};
        if (!tools::slideGoesOn(stage, centre))
            break;
        m_left[size_t(index)] += kRightwards[index] ? kStepTwips : -kStepTwips;
        label->move(twipsToPixels(m_left[size_t(index)]), label->y());
        QCoreApplication::processEvents();
        // The events just processed may have deleted this window. The pointer is then null and no
        // member may be touched, not even m_sliding.
        if (!self)
            return;
        // AnimationStage keeps its name here, since the stage did not finish.
        if (m_stopped) {
            m_sliding = false;
            return;
        }
    }
    m_sliding = false;
    // The next label starts with the next tick, not in this call; after the third one the timer
    // has no more work.
    AnimationStage = index + 1 < stages.size() ? stages[index + 1] : QStringLiteral("End");
    if (AnimationStage == QLatin1String("End"))
        Timer1->stop();
}

void version::closeWindow()
{
    // Inside an MDI area the surrounding sub-window must close, or its empty frame would remain.
    // Its Close event also reaches eventFilter, which stops the slide.
    if (auto *window = qobject_cast<QMdiSubWindow *>(parentWidget()))
        window->close();
    else
        close();
}

} // namespace tools
