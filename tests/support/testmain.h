#pragma once
#include <QObject>
#include <functional>

namespace testsupport {

// Each test file registers its QtTest class; one executable a subsystem runs them all.
int registerTest(const char *name, std::function<QObject *()> make);

} // namespace testsupport

#define TAGLOOM_TEST(Class)                                                                                  \
    static const int Class##_registered = ::testsupport::registerTest(#Class, [] { return new Class; });
