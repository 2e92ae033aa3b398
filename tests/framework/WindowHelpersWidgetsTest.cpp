// The window helpers on widgets: the button bar, the footnote, the open windows, translated texts and
// modal windows owned by the main window.
#include "framework/CtlObjFixture.h"
#include "framework/core/KGUI_Dialogs.h"
#include "framework/views/KGUI_ViewWidgets.h"
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace {

// The column order is fixed here, so a row gives its seven values in that order. The button bar
// test calls this again with no rows before it builds the bar a second time.
std::shared_ptr<CtlFakeRecordset> publishMenuRows(const QVector<QVector<rt::Variant>>& rows)
{
    auto rs = CtlFakeRecordset::create({"Menu", "Name", "Command", "params", "Caption", "HelpText", "Title"}, rows);
    QX_LibGlobals2::QX_SetGlobal(QStringLiteral("MenuRecordSet"), rs);
    return rs;
}

// Makes one flat collection. The button bar takes it in pairs, a button's name followed by its
// caption, so an odd number of items would leave a name without a caption.
rt::CollectionPtr list(std::initializer_list<const char*> items)
{
    auto c = rt::Collection::create();
    for (const char* i : items)
        c->Add(rt::Variant(i));
    return c;
}

class WindowWidgets : public CtlObjFixture {
protected:
    void TearDown() override
    {
        // Takes out what the modal window test installs, so that it does not last into later
        // tests. It runs after each test here, also those that never called Install().
        KGUI_ViewWidgets::Uninstall();
        CtlObjFixture::TearDown();
    }
};

TEST_F(WindowWidgets, TheButtonBarLinesButtonsUpFromTheLeft)
{
    publishMenuRows({{"Menu_Orders", "T1", "cmdListView", "", "Invoices", "List the invoices", ""},
                     {"Menu_Orders", "Keep", "cmdSave", "", "Save", "", ""}});
    QWidget window;
    auto* bar = new QWidget(&window);
    bar->setObjectName(QStringLiteral("PicButtonBar"));
    bar->setGeometry(0, 0, 600, 30);
    // Placed on the window and not on the bar, so that finding it among the bar's children later
    // shows that it was moved.
    auto* close = new QPushButton(QStringLiteral("x"), &window);
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setDefault(true);

    KGUI_ViewWidgets::BuildButtonBar(&window, QStringLiteral("Orders"), list({"cmdClose", "&Close", "cmdPrint", "&Print"}),
                                     nullptr, nullptr);
    QList<QPushButton*> buttons = bar->findChildren<QPushButton*>();
    // findChildren gives no order by position, so the buttons are sorted by x and an index below
    // means a place from the left.
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    QStringList names;
    for (auto* b : buttons)
        names << b->objectName();
    // The listed buttons come first, then the menu rows in row order. The row T1 gives a button
    // named RightClickT1, while Keep keeps its name.
    EXPECT_EQ(names, (QStringList{"cmdClose", "cmdPrint", "RightClickT1", "Keep"}));
    EXPECT_EQ(buttons[0], close) << "the design's button is moved into the bar";
    EXPECT_FALSE(close->isDefault());
    EXPECT_EQ(buttons[2]->toolTip(), "List the invoices");

    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    double left = 0;
    for (auto* b : buttons) {
        QString caption = b->text();
        // The ampersand only marks the shortcut letter and is not drawn, so it must not count
        // towards the width.
        caption.remove(QLatin1Char('&'));
        // Widths are reckoned in twips, 15 to a pixel: a caption of 40 pixels gives (600 + 130) *
        // 1.05 = 766.5 twips, about 51 pixels.
        const double width = (metrics.horizontalAdvance(caption) * 15.0 + 130) * 1.05;
        EXPECT_NEAR(b->x(), left / 15, 1) << b->objectName().toStdString();
        EXPECT_NEAR(b->width(), width / 15, 1);
        EXPECT_EQ(b->y(), 0);
        // 30 pixels are 450 twips; less 50 that leaves 400, or 26.7 pixels, rounded to 27.
        EXPECT_EQ(b->height(), 27) << "the bar's height less 50 twips";
        EXPECT_TRUE(b->font().bold());
        // The sum stays in unrounded twips, so that rounding errors do not add up from button to
        // button; 2 twips separate neighbours.
        left += width + 2;
    }
    EXPECT_NEAR(bar->width(), (left + 50) / 15, 1);

    // Built again: the buttons made last time go, the design's stays.
    publishMenuRows({});
    KGUI_ViewWidgets::BuildButtonBar(&window, QStringLiteral("Orders"), list({"cmdClose", "&Close"}), nullptr, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->findChildren<QPushButton*>().size(), 1);
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("cmdClose")));

    QWidget bare;
    try {
        // This window has no PicButtonBar and no list is given, so error 730 must come; FAIL() is
        // reached only when nothing is thrown.
        KGUI_ViewWidgets::BuildButtonBar(&bare, QStringLiteral("Orders"), nullptr, nullptr, nullptr);
        FAIL();
    } catch (const rt::RuntimeError& e) {
        EXPECT_EQ(e.number(), 730);
    }
}

TEST_F(WindowWidgets, TheFootNoteSitsCentredAtTheBottom)
{
    QWidget window;
    window.resize(600, 400);
    auto* note = new QLabel(&window);
    // The label has no text yet, so it must be hidden and take no height. The 9000 twips are the
    // window's 600 pixels.
    KGUI_ViewWidgets::LayoutFootNote(note, 9000);
    EXPECT_TRUE(note->isHidden());
    EXPECT_EQ(note->height(), 0);

    note->setText(QStringLiteral("Totals exclude cancelled orders"));
    KGUI_ViewWidgets::LayoutFootNote(note, 9000);
    EXPECT_FALSE(note->isHidden());
    EXPECT_FALSE(note->wordWrap());
    // Centred, then 100 twips to the right: a note 200 pixels wide starts at ((9000 - 3000) / 2 +
    // 100) / 15, about 207 pixels.
    EXPECT_NEAR(note->x(), ((9000 - note->width() * 15.0) / 2 + 100) / 15, 1);
    EXPECT_NEAR(note->y() + note->height(), 400 - 100 / 15.0, 1);

    // Far too wide for one line, which forces the wrapped layout: 80 % of 9000 twips is 7200, or
    // 480 pixels.
    note->setText(QString(300, QLatin1Char('w')));
    KGUI_ViewWidgets::LayoutFootNote(note, 9000);
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(note->width(), 480) << "80 % of the width";
}

TEST_F(WindowWidgets, OpenWindowsAreListedOnce)
{
    QMainWindow mainWindow;
    auto* area = new QMdiArea(&mainWindow);
    mainWindow.setCentralWidget(area);
    auto* child = new QWidget;
    area->addSubWindow(child);
    QWidget other;
    // The main window is now both a top-level widget and the registered main window, two ways in
    // which it could enter the list.
    KGUI_Interface::instance().setMainWindow(KGUI_Interface::instance().HandleFor(&mainWindow));

    const rt::CollectionPtr forms = KGUI_ViewWidgets::GetOpenForms();
    QList<QObject*> listed;
    for (const rt::Variant& v : *forms)
        listed << v.as<KGUI_Window>()->qObject();
    EXPECT_TRUE(listed.contains(&mainWindow));
    EXPECT_TRUE(listed.contains(&other));
    EXPECT_TRUE(listed.contains(child));
    // Only the windows made here are looked for; the total is not checked.
    EXPECT_EQ(listed.count(&mainWindow), 1);
}

TEST_F(WindowWidgets, AModalWindowIsOwnedByTheMainWindowAndWaitedFor)
{
    KGUI_ViewWidgets::Install();
    QWidget mainWindow;
    KGUI_Interface::instance().setMainWindow(KGUI_Interface::instance().HandleFor(&mainWindow));
    auto* picker = new QWidget;
    picker->setObjectName(QStringLiteral("frmSelectValues"));
    bool shownModal = false;
    // Fires once events are processed, which happens while ShowDialog waits. The state is recorded
    // there because the window is hidden again by the time the call returns, and hiding it is what
    // ends the wait.
    QTimer::singleShot(0, [&] {
        shownModal = picker->isVisible() && picker->isWindow() && picker->windowModality() == Qt::ApplicationModal;
        picker->hide();
    });
    KGUI_Dialogs::ShowDialog(KGUI_Interface::instance().HandleFor(picker), true);
    EXPECT_TRUE(shownModal);
    // The picker was made without a parent, so the main window must have been set as its parent by
    // the call. As its child, it is also deleted with it.
    EXPECT_EQ(picker->parentWidget(), &mainWindow);
    EXPECT_FALSE(picker->isVisible());
}

}  // namespace
