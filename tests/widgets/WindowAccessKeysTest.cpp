// Access keys that do the same thing on every press. A menu whose rows share a key (two "D" items) only
// moved the highlight between them: just before it shows, the later item gets a free letter of its own
// caption, and each key runs its item. A child window's tab or a label leading to a field wins over the
// menu bar's menu of the same key every time, instead of Qt taking turns between them.
#include "platform/widgets/MdiAccessKeys.h"
#include "platform/widgets/MenuAccessKeys.h"
#include "platform/runtime/AccessKeys.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

TEST(WindowAccessKeys, CaptionsHoldTheKeysQtReadsFromThem)
{
    for (const char* caption : {"&Save", "Rec&ords", "Fish && &chips", "&&Co", "No key", "Trailing &", "&1", "Sa&ve &As"}) {
        SCOPED_TRACE(caption);
        const QString text = QString::fromUtf8(caption);
        const QKeySequence qt = QKeySequence::mnemonic(text);
        const QChar key = rt::AccessKeys::Of(text);
        EXPECT_EQ(qt.isEmpty(), key.isNull());
        if (!qt.isEmpty())
            EXPECT_EQ(qt[0].key(), Qt::Key(key.unicode()));
    }
}

TEST(WindowAccessKeys, EachKeyOfAMenuWhoseRowsShareKeysRunsOneItem)
{
    MenuAccessKeys::Install();
    QMenu menu;
    QStringList ran;
    for (const char* caption : {"Customer &Details", "&Sales", "New &Sale", "&Delete Selected", "Plain"})
        QObject::connect(menu.addAction(QString::fromUtf8(caption)), &QAction::triggered, [&ran, caption] { ran << caption; });
    QAction* hidden = menu.addAction(QStringLiteral("&Hidden"));
    hidden->setVisible(false);
    QStringList shown;
    const auto popAndPress = [&](Qt::Key key) {
        menu.popup(QPoint(10, 10));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu));
        shown.clear();
        for (QAction* a : menu.actions())
            shown << a->text();
        QTest::keyClick(&menu, key);
        QApplication::processEvents();
        menu.hide();
    };
    const struct {
        Qt::Key key;
        const char* runs;
    } presses[] = {{Qt::Key_D, "Customer &Details"}, {Qt::Key_D, "Customer &Details"}, {Qt::Key_S, "&Sales"},
                   {Qt::Key_N, "New &Sale"},         {Qt::Key_E, "&Delete Selected"}};
    for (const auto& p : presses) {
        ran.clear();
        popAndPress(p.key);
        EXPECT_EQ(ran.join(QStringLiteral(" | ")).toStdString(), p.runs) << QKeySequence(p.key).toString().toStdString();
    }
    EXPECT_EQ(shown.join(QStringLiteral(" | ")).toStdString(), "Customer &Details | &Sales | &New Sale | D&elete Selected | Plain | &Hidden")
        << "only the later items of a shared key move, within their own words";
}

class MdiWindowKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        area = new QMdiArea(&main);
        main.setCentralWidget(area);
        MdiAccessKeys::Manage(area);
        file = main.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("E&xit"));
        main.menuBar()->addMenu(QStringLiteral("&Window"))->addAction(QStringLiteral("&Tile"));

        auto* form = new QWidget;
        auto* layout = new QVBoxLayout(form);
        tabs = new QTabWidget;
        tabs->addTab(new QLineEdit, QStringLiteral("&Sort"));
        tabs->addTab(new QLineEdit, QStringLiteral("&Fields Displayed"));
        layout->addWidget(tabs);
        auto* label = new QLabel(QStringLiteral("&Name:"));
        name = new QLineEdit;
        label->setBuddy(name);
        layout->addWidget(label);
        layout->addWidget(name);
        first = tabs->widget(0);
        area->addSubWindow(form)->show();
        main.resize(600, 400);
        main.show();
        QApplication::setActiveWindow(&main);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        first->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }
    // Alt and the key pressed where the focus is; the menu it opened, if any, closed again.
    QString pressAlt(Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
        QApplication::processEvents();
        QString seen = QStringLiteral("tab %1, focus %2").arg(tabs->currentIndex()).arg(QApplication::focusWidget() == name ? "name" : "other");
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            seen = QStringLiteral("menu ") + menu->title();
            menu->close();
            QApplication::processEvents();
        }
        return seen;
    }

    QMainWindow main;
    QMdiArea* area = nullptr;
    QMenu* file = nullptr;
    QTabWidget* tabs = nullptr;
    QLineEdit* name = nullptr;
    QWidget* first = nullptr;
};

TEST_F(MdiWindowKeys, TheActiveWindowsTabAndLabelWinOverTheMenuBarOnEveryPress)
{
    const struct {
        Qt::Key key;
        const char* does;
    } cases[] = {
        {Qt::Key_F, "tab 1, focus other"},  // the tab, not the File menu
        {Qt::Key_F, "tab 1, focus other"},
        {Qt::Key_S, "tab 0, focus other"},
        {Qt::Key_N, "tab 0, focus name"},   // the label's field
        {Qt::Key_N, "tab 0, focus name"},
        {Qt::Key_W, "menu &Window"},        // a key the window does not give opens the menu bar's menu
        {Qt::Key_W, "menu &Window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        EXPECT_EQ(pressAlt(c.key).toStdString(), c.does);
    }
}

}  // namespace
