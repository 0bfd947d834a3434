// Two real starts of the program: the second one ends at once, the first keeps running.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "platform/os/QORSingleInstance.h"
#include "tests/app/MarqueeTestCatalogue.h"

namespace {

TEST(SingleInstanceTest, ASecondStartEndsWhileTheFirstRuns) {
    TMarqueeTestCatalogue catalogue;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(catalogue.Folder() + "config"));
    const QStringList arguments{QString::fromStdString(catalogue.Path())};

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(MARQUEE_PROGRAM, arguments);
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first copy owns the program's name once a guard of ours is no longer the first.
    bool owned = false;
    for (int attempt = 0; attempt < 200 && !owned; ++attempt) {
        owned = !TQORSingleInstance(MARQUEE_PROGRAM).IsFirst();
        if (!owned) QThread::msleep(50);
    }
    ASSERT_TRUE(owned);

    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(MARQUEE_PROGRAM, arguments);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(10000));
}

} // namespace
