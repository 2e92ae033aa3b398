// Test entry point: a Qt application object (widgets under the offscreen platform), a fixed locale,
// and settings, state (the log), cache and data folders of the run's own, so that no test writes into the
// user's own and test programs running side by side do not share a log file.
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#ifdef CB_TEST_WIDGETS
#include <QApplication>
#else
#include <QCoreApplication>
#endif
#include "platform/runtime/Locale.h"

int main(int argc, char** argv)
{
    QTemporaryDir settings;
    if (settings.isValid()) {
        setenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit().constData(), 1);
        setenv("XDG_STATE_HOME", (settings.path() + QStringLiteral("/state")).toLocal8Bit().constData(), 1);
        setenv("XDG_CACHE_HOME", (settings.path() + QStringLiteral("/cache")).toLocal8Bit().constData(), 1);
        setenv("XDG_DATA_HOME", (settings.path() + QStringLiteral("/data")).toLocal8Bit().constData(), 1);
    }
#ifdef CB_TEST_WIDGETS
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    rt::Locale::setCurrent(rt::Locale::englishUK());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
