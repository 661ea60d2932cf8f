// Starting the engine as the program does adds no variable to the environment: adding one may
// move the environment's table and free the old one under the other threads of the start that
// read it meanwhile (the font database fill).
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <iostream>
#include <set>
#include <string>

#include "browser/startup/engine_setup.h"
#include "child_role.h"

extern char** environ;

namespace kavrin {
namespace {

constexpr const char* kRoleVariable = "KAVRIN_ENGINE_START_ROLE";

std::set<std::string> variableNames() {
    std::set<std::string> names;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        names.insert(text.substr(0, text.find('=')));
    }
    return names;
}

}  // namespace

// The child side of EngineStart: this program started again with the role variable set. It
// prepares the environment and starts the engine in the program's order, and fails when starting
// the engine added a variable.
std::optional<int> test::runEngineStartRole() {
    if (qEnvironmentVariableIsEmpty(kRoleVariable)) {
        return std::nullopt;
    }
    prepareEngineEnvironment();
    // This test program is no engine subprocess: the engine runs its own.
    qunsetenv("QTWEBENGINEPROCESS_PATH");
    static int argc = 1;
    static char name[] = "browser_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const std::set<std::string> before = variableNames();
    startEngine();
    int added = 0;
    for (const std::string& name : variableNames()) {
        if (!before.count(name)) {
            std::cerr << "added by the engine: " << name << "\n";
            ++added;
        }
    }
    return added == 0 ? 0 : 1;
}

namespace {

TEST(EngineStart, AddsNoVariableToTheEnvironment) {
    for (const bool driverVariableGiven : {false, true}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRoleVariable, "1");
        env.remove(kEngineDriverVariable);
        if (driverVariableGiven) {
            env.insert(kEngineDriverVariable, "false");  // a developer's own value
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForFinished(60000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAll().right(2000).toStdString();
    }
}

}  // namespace
}  // namespace kavrin
