#pragma once
#include <QObject>
#include <functional>

namespace testsupport {

// Each test file registers its QtTest class; one executable a subsystem runs them all, or the
// one that TAGLOOM_TEST_CLASS names (ctest runs each class so). A helper, such as the child
// process a test starts, runs only when named.
int registerTest(const char *name, std::function<QObject *()> make, bool helper = false);

} // namespace testsupport

#define TAGLOOM_TEST(Class)                                                                                  \
    static const int Class##_registered = ::testsupport::registerTest(#Class, [] { return new Class; });

#define TAGLOOM_TEST_HELPER(Class)                                                                           \
    static const int Class##_registered =                                                                    \
        ::testsupport::registerTest(#Class, [] { return new Class; }, true);
