/*
 * Runs the fixture from QtTest's own slots. open() enters a new folder, calls beforeStart() and,
 * unless the class uses ByTest, starts the frame. initTestCase() calls it for PerClass and init()
 * before each test otherwise; cleanup() leaves the folder again unless the class shares it.
 */
#include "windowtest.h"

#include <QMetaMethod>
#include <QTest>

namespace testsupport {

void WindowTest::initTestCase()
{
    for (const char *slot : {"init()", "cleanup()", "cleanupTestCase()"}) {
        const QMetaMethod method = metaObject()->method(metaObject()->indexOfMethod(slot));
        QVERIFY2(method.enclosingMetaObject() == &WindowTest::staticMetaObject,
                 qPrintable(QStringLiteral("%1 declares %2, which hides the fixture's: the hooks are for that")
                                .arg(QLatin1String(metaObject()->className()), QLatin1String(slot))));
    }
    if (m_frame == Frame::PerClass)
        open();
}

void WindowTest::init()
{
    if (m_frame != Frame::PerClass)
        open();
    // QVERIFY returns only from open(), so a failure there has to be asked for here.
    if (!QTest::currentTestFailed())
        beforeEach();
}

void WindowTest::cleanup()
{
    afterEach();
    if (m_frame != Frame::PerClass)
        f.leave();
}

void WindowTest::cleanupTestCase()
{
    f.leave();
}

void WindowTest::open()
{
    f.enter();
    QVERIFY2(f.isValid(), "no temporary application folder");
    beforeStart();
    if (m_frame == Frame::ByTest || QTest::currentTestFailed())
        return;
    f.start();
    afterStart();
}

} // namespace testsupport
