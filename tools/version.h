#pragma once
#include <QString>
#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace tools {

// One step of the slide: where a label's left edge goes next, or nothing when it has arrived.
// A label slides until its centre reaches the centre (in either direction), 10 twips a step.
struct SlideStage {
    double left;     // twips
    double width;    // twips
    bool rightwards;
};
bool slideGoesOn(const SlideStage &stage, double centre);

// The README the About window links to: the one built beside the program, else the one
// installed with it (share/doc/Tagloom beside bin/); empty when there is neither.
QString aboutReadme(const QString &programDir);

// The About window: product, credit and copyright lines sliding to the middle one after the
// other, and the address that opens in the system's browser (no link without an address).
class version : public QWidget
{
    Q_OBJECT
public:
    explicit version(const QString &address, QWidget *parent = nullptr);
    ~version() override;

    QLabel *Image1;
    QFrame *Frame1;
    QLabel *Label1; // product and version
    QLabel *Label2; // credit
    QLabel *Label3; // copyright
    QLabel *Label4; // address
    QPushButton *Command1; // close
    QTimer *Timer1;

    // "Label1", "Label2", "Label3" or "End".
    QString AnimationStage;

    static constexpr int kInnerWidthTwips = 4170;
    static constexpr int kInnerHeightTwips = 4200;
    static constexpr int kFrameWidthTwips = 3855;

    // The left edge of Label1..Label3 in twips, as the slide holds it.
    double labelLeftTwips(int label) const { return m_left[size_t(label - 1)]; }
    double labelWidthTwips(int label) const { return m_width[size_t(label - 1)]; }
    QString address() const { return m_address; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tick();
    void stopSlide();
    void closeWindow();

    QString m_address;
    std::array<double, 3> m_left{};
    std::array<double, 3> m_width{};
    bool m_sliding = false;
    bool m_stopped = false;
    bool m_watchingWindow = false;
};

} // namespace tools
