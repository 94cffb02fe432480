#pragma once
#include "fixture.h"

#include <QObject>

namespace testsupport {

// The base of a test class that drives the program through its windows. f is the fixture: a
// temporary application folder of the class's own with the frame started in it, once for the
// class, anew for each test, or by each test after its own set-up. A class's own steps go into
// the hooks: a slot of its own named init, cleanup, initTestCase or cleanupTestCase would be
// called in place of the fixture's.
class WindowTest : public QObject
{
    Q_OBJECT
public:
    enum class Frame {
        PerClass, // one folder and frame for all the tests of the class
        PerTest,  // a new folder and frame for each test, each row of a table
        ByTest,   // a new folder for each test, which starts the frame itself after its own set-up
    };

protected:
    explicit WindowTest(Frame frame = Frame::PerClass) : m_frame(frame) {}

    // In the new folder, before the frame starts: settings, word lists, files start-up reads.
    virtual void beforeStart() {}
    // Right after the frame started (not with ByTest): what the tests of the class share.
    virtual void afterStart() {}
    // Around each test, each row of a table.
    virtual void beforeEach() {}
    virtual void afterEach() {}

    AppFixture f{AppFixture::Idle{}};

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    void open();

    Frame m_frame;
};

} // namespace testsupport
