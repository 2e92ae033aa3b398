// The main window's menu bar as the program shows it on each shipped file (its own menus renamed by
// the file's caption rows): no two menus share an access key, so that Alt and a letter opens one menu.
#include "shipped/ShippedFixture.h"

#include "framework/core/FrameworkState.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMap>
#include <QMenuBar>

namespace {

class MenuAccessKeys : public shipped::ShippedScreenFixture, public ::testing::WithParamInterface<shipped::ShippedFile> {};

TEST_P(MenuAccessKeys, NoTwoMenusOfTheMenuBarShareAnAccessKey)
{
    openCopy(QStringLiteral("keys.mdb"), {}, QLatin1String(GetParam().relative));
    ASSERT_TRUE(FrameworkState::instance().TheDatabase);
    QApplication::processEvents();
    QMap<QKeySequence, QStringList> byKey;
    QStringList captions;
    for (QAction* menu : screen->menuBar()->actions()) {
        if (!menu->isVisible())
            continue;
        captions << menu->text();
        const QKeySequence key = QKeySequence::mnemonic(menu->text());
        EXPECT_FALSE(key.isEmpty()) << "no access key: " << menu->text().toStdString();
        if (!key.isEmpty())
            byKey[key] << menu->text();
    }
    // The caption row of the file renamed the Operations menu.
    EXPECT_TRUE(captions.contains(QStringLiteral("Rec&ords"))) << captions.join(" | ").toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("&Reports"))) << captions.join(" | ").toStdString();
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toString().toStdString() << ": " << it.value().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, MenuAccessKeys, ::testing::ValuesIn(shipped::kShippedFiles),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
