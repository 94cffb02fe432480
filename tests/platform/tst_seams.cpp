/*
 * Checks that replaceable platform functions can be swapped for the lifetime of a guard and come
 * back afterwards. The tests fill a platform::Seams set with lambdas, install it through
 * platform::SeamsGuard, call the public platform functions and look at counters and return values.
 * The installed set is state shared by all tests here, so each test keeps its guards in local
 * scopes and init() confirms that nothing was left behind.
 */
#include "platform/seams.h"
#include "testmain.h"

#include <QDir>
#include <QPrinter>
#include <QTest>

namespace {

// The two times differ in every field and lie years in the past, so neither can be mistaken for
// the other or for the real clock.
const QDateTime kOuterTime(QDate(2001, 2, 3), QTime(4, 5, 6));
const QDateTime kInnerTime(QDate(2011, 12, 13), QTime(14, 15, 16));

bool noneInstalled()
{
    // Works on a copy of the installed set; an empty std::function-like member converts to false,
    // so one filled member is enough to make the result false.
    const platform::Seams s = platform::seams();
    return !s.messageBox && !s.fileDialog && !s.colorDialog && !s.printDialog && !s.open && !s.printerFactory
        && !s.beep && !s.clock;
}

} // namespace

class SeamsTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, and a failure here skips
    // that row's body.
    void init()
    {
        QVERIFY2(noneInstalled(), "a guard of an earlier test is still in place");
    }

    // Each piece of the set reaches its own entry point, and only while the guard lives.
    void eachSeamAnswersForItsFunction_data()
    {
        // The row name is also the value that picks the branches below. A name without a matching
        // branch would leave the counter at 0 and fail the count check.
        QTest::addColumn<QString>("seam");
        for (const char *name :
             {"messageBox", "fileDialog", "colorDialog", "printDialog", "open", "printerFactory", "beep", "clock"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void eachSeamAnswersForItsFunction()
    {
        QFETCH(QString, seam);
        int calls = 0;
        // Only the member named by the row gets filled. The lambdas capture the counter by
        // reference, so it is declared before the guard and outlives it.
        platform::Seams set;
        if (seam == u"messageBox")
            set.messageBox = [&](QWidget *, const platform::MessageRequest &r) {
                ++calls;
                // No comes back only if text and buttons arrived unchanged; otherwise Ok makes the
                // caller's comparison fail.
                return r.text == u"q" && r.buttons == platform::MsgButtons::YesNo ? platform::MsgResult::No
                                                                                 : platform::MsgResult::Ok;
            };
        else if (seam == u"fileDialog")
            set.fileDialog = [&](QWidget *, const platform::FileDialogRequest &) {
                ++calls;
                return QString(); // cancelled, so the current folder stays
            };
        else if (seam == u"colorDialog")
            set.colorDialog = [&](QWidget *, quint32 initial) -> std::optional<quint32> {
                ++calls;
                // Shows that the argument goes in and the result comes out: 0x10 passed in must
                // return as 0x11.
                return initial + 1;
            };
        else if (seam == u"printDialog")
            set.printDialog = [&](QWidget *, QPrinter *) {
                ++calls;
                return false;
            };
        else if (seam == u"open")
            set.open = [&](const QUrl &) {
                ++calls;
                return false;
            };
        else if (seam == u"printerFactory")
            set.printerFactory = [&] {
                ++calls;
                return std::unique_ptr<QPrinter>();
            };
        else if (seam == u"beep")
            set.beep = [&] { ++calls; };
        else if (seam == u"clock")
            set.clock = [&] {
                ++calls;
                return kOuterTime;
            };

        // A failed QCOMPARE or QVERIFY in here returns from the lambda only, not from the test
        // function.
        const auto call = [&] {
            if (seam == u"messageBox")
                QCOMPARE(platform::messageBox(nullptr, QStringLiteral("q"), platform::MsgIcon::Question,
                                              platform::MsgButtons::YesNo),
                         platform::MsgResult::No);
            else if (seam == u"fileDialog")
                QCOMPARE(platform::fileDialog(nullptr, {}), QString());
            else if (seam == u"colorDialog")
                QCOMPARE(platform::colorDialog(nullptr, 0x10), std::optional<quint32>(0x11));
            else if (seam == u"printDialog")
                QVERIFY(!platform::printDialog(nullptr, nullptr));
            else if (seam == u"open")
                QVERIFY(!platform::openWithSystem(QUrl(QStringLiteral("file:///nowhere"))));
            else if (seam == u"printerFactory")
                QVERIFY(!platform::createPrinter());
            else if (seam == u"beep")
                platform::beep();
            else if (seam == u"clock")
                QCOMPARE(platform::now(), kOuterTime);
        };

        const QString folder = QDir::currentPath();
        {
            // The inner block sets the guard's lifetime, so the checks after it run with the
            // former set back in place.
            const platform::SeamsGuard guard(set);
            call();
            call();
            // Stops after a failure inside the lambda; leaving here still destroys the guard.
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(calls, 2);
            QCOMPARE(QDir::currentPath(), folder);
        }
        QVERIFY(noneInstalled());
        // The replacement would answer with a time in 2001, far outside the 60 seconds allowed
        // between the two clock readings.
        if (seam == u"clock") {
            // The real clock again.
            QVERIFY(qAbs(platform::now().secsTo(QDateTime::currentDateTime())) <= 60);
        }
        // Still 2 after the extra clock reading, so the removed lambda was not run again.
        QCOMPARE(calls, 2);
    }

    // An inner guard changes one piece of the outer set; each guard's end brings the set before it back.
    void guardsNestAndRestore()
    {
        int outerBeeps = 0;
        int innerBeeps = 0;
        int printers = 0;
        platform::Seams outer;
        outer.clock = [] { return kOuterTime; };
        outer.beep = [&] { ++outerBeeps; };
        const platform::SeamsGuard outerGuard(outer);
        {
            // Starting from the installed set carries the outer clock and beep along; an empty set
            // would lack both.
            platform::Seams changed = platform::seams();
            changed.printerFactory = [&] {
                ++printers;
                return std::unique_ptr<QPrinter>();
            };
            const platform::SeamsGuard printerGuard(changed);
            QCOMPARE(platform::now(), kOuterTime);
            {
                platform::Seams again = platform::seams();
                again.clock = [] { return kInnerTime; };
                again.beep = [&] { ++innerBeeps; };
                const platform::SeamsGuard innerGuard(again);
                QCOMPARE(platform::now(), kInnerTime);
                platform::beep();
                QVERIFY(!platform::createPrinter());
                // The innermost set replaced clock and beep but still holds the factory copied
                // from the middle set, so its counter rises.
                QCOMPARE(printers, 1);
            }
            QCOMPARE(platform::now(), kOuterTime);
            platform::beep();
            QVERIFY(!platform::createPrinter());
            QCOMPARE(printers, 2);
        }
        QCOMPARE(platform::now(), kOuterTime);
        platform::beep();
        // One outer beep came after the innermost guard ended and one after the middle guard
        // ended; the beep in between went to the inner counter.
        QCOMPARE(outerBeeps, 2);
        QCOMPARE(innerBeeps, 1);
        // The outer guard is still alive here, and its set never had a factory.
        QVERIFY(!platform::seams().printerFactory);
        QVERIFY(!platform::seams().messageBox);
    }

    // The set handed to a guard is its own: changing the copy afterwards changes nothing installed.
    void installedSetIsACopy()
    {
        platform::Seams set;
        set.clock = [] { return kOuterTime; };
        const platform::SeamsGuard guard(set);
        set.clock = [] { return kInnerTime; };
        QCOMPARE(platform::now(), kOuterTime);
        platform::Seams current = platform::seams();
        // Clearing the clock in a set obtained from seams() does not reach the installed one
        // either.
        current.clock = {};
        QCOMPARE(platform::now(), kOuterTime);
    }
};

TAGLOOM_TEST(SeamsTest)
#include "tst_seams.moc"
