// The data combo: its list is read only when opened, a pick sets Text and Value, typed keys go
// through KeyDown, KeyPress and Change; headless through the fake and on screen through the widget.
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBCombo.h"
#include "platform/widgets/SSDBComboControl.h"
#include "platform/widgets/SSDBComboWidget.h"
#include "widgets/KeySlot.h"
#include "widgets/QtPrinters.h"
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Codes and names of 50 staff, as a coded field's value list: column 0 the code, column 1 the name.
struct StaffList {
    int reads = 0;
    QVector<rt::Variant> starts;
    rt::ScopedConnection conn;
    explicit StaffList(SSDBCombo& combo)
    {
        conn = combo.UnboundReadData.connect([this](SSRowBuffer& buf, const rt::Variant& start, bool) {
            ++reads;
            starts << start;
            int pos = start.isNull() ? 1 : start.toLong() + 1;
            int n = 0;
            while (n < buf.RowCount() && pos <= 50) {
                buf.setBookmark(n, pos);
                buf.setValue(n, 0, QStringLiteral("S%1").arg(pos, 2, 10, QChar('0')));
                buf.setValue(n, 1, QStringLiteral("Staff member %1").arg(pos));
                ++n;
                ++pos;
            }
            buf.setRowCount(n);
        });
    }
};

void addColumns(SSDBCombo& combo)
{
    combo.Columns().Add().setName("Code");
    combo.Columns().Add().setName("Name");
    combo.Columns()(0).setWidth(750);
    combo.Columns()(1).setWidth(1800);
}

TEST(SSDBComboTest, ListIsReadWhenOpenedAndAPickSetsTextAndValue)
{
    auto combo = FakeSSDBCombo::create("Staff");
    addColumns(*combo);
    StaffList staff(*combo);
    QStringList events;
    rt::ScopedConnection d = combo->DropDown.connect([&] { events << "DropDown reads=" + QString::number(staff.reads); });
    rt::ScopedConnection c = combo->CloseUp.connect([&] { events << "CloseUp " + combo->Text(); });
    combo->ReBind();
    EXPECT_EQ(staff.reads, 0);

    combo->openList();
    EXPECT_EQ(combo->shownTexts(), (QStringList{"S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08"}));
    EXPECT_EQ(staff.reads, 1);
    EXPECT_EQ(combo->loadedRows(), 8);

    combo->setDataFieldToDisplay("Column 1");
    combo->pick(11);  // beyond the rows read: read on
    EXPECT_EQ(combo->Text(), "Staff member 12");
    EXPECT_EQ(combo->Value().toString(), "S12");
    EXPECT_EQ(combo->Bookmark().toLong(), 12);
    EXPECT_FALSE(combo->DroppedDown());
    EXPECT_EQ(events, (QStringList{"DropDown reads=0", "CloseUp Staff member 12"}));
    EXPECT_EQ(staff.starts.last().toLong(), 8) << "reading on after the last row read";

    // Positioning the list, as the combo's filler does for the current value.
    combo->setVisibleRows(5);
    combo->setFirstRow(30);
    combo->setBookmark(33);
    combo->openList();
    EXPECT_EQ(combo->shownTexts().first(), "Staff member 30");
    EXPECT_EQ(combo->shownTexts().size(), 5);
    EXPECT_EQ(combo->Bookmark().toLong(), 33);
    EXPECT_THROW(combo->setBookmark(99), rt::RuntimeError);
}

TEST(SSDBComboTest, KeysAndTyping)
{
    auto combo = FakeSSDBCombo::create();
    QStringList changes;
    rt::ScopedConnection ch = combo->Change.connect([&] { changes << combo->Text(); });
    rt::ScopedConnection kp = combo->KeyPress.connect([](int& ascii) {
        if (ascii == '*')
            ascii = 0;
    });
    combo->type("Sm*i");
    EXPECT_EQ(combo->Text(), "Smi");
    EXPECT_EQ(changes, (QStringList{"S", "Sm", "Smi"}));

    // Auto-completion puts the rest in and selects it; typing on replaces the selection.
    combo->setText("Smithson");
    combo->setSelStart(3);
    combo->setSelLength(5);
    EXPECT_EQ(combo->SelText(), "thson");
    combo->type("l");
    EXPECT_EQ(combo->Text(), "Smil");
}

TEST(SSDBComboTest, RowsAddedOneByOne)
{
    auto combo = FakeSSDBCombo::create("cmbEntities");
    combo->setDataMode(ssDataModeAddItem);
    addColumns(*combo);
    combo->AddItem("\tNone");
    combo->AddItem("Customer\tCustomers");
    combo->AddItem("Contact\tContacts");
    combo->openList();
    EXPECT_EQ(combo->shownTexts(), (QStringList{"", "Customer", "Contact"}));
    combo->pick(2);
    EXPECT_EQ(combo->Text(), "Contact");
    EXPECT_EQ(combo->Value().toString(), "Contact");
    combo->RemoveAll();
    EXPECT_EQ(combo->loadedRows(), 0);
    EXPECT_THROW(FakeSSDBCombo::create()->AddItem("x"), rt::RuntimeError);
}

TEST(SSDBComboWidgetTest, OpeningReadsTheRowsShownAndPickingSetsTheText)
{
    QWidget window;
    auto* w = new SSDBComboWidget("Staff", &window);
    w->setGeometry(10, 10, 200, 24);
    window.resize(300, 300);
    window.show();
    auto combo = w->combo();
    EXPECT_EQ(w->objectName(), "Staff");
    EXPECT_EQ(w->property("controlType").toString(), "SSDBCombo");
    EXPECT_EQ(combo->className(), "SSDBCombo");
    addColumns(*combo);
    combo->setDataFieldToDisplay("Column 1");
    StaffList staff(*combo);
    int drops = 0, closes = 0;
    rt::ScopedConnection d = combo->DropDown.connect([&] { ++drops; });
    rt::ScopedConnection c = combo->CloseUp.connect([&] { ++closes; });
    combo->ReBind();
    combo->setText("Staff member 3");
    QApplication::processEvents();
    EXPECT_EQ(staff.reads, 0);

    w->showPopup();
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(combo->DroppedDown());
    EXPECT_LE(staff.reads, 2);
    EXPECT_LT(w->model()->rowCount(), 50) << "only the rows the list shows are read";
    EXPECT_EQ(w->lineEdit()->text(), "Staff member 3") << "opening keeps the text";

    w->setCurrentIndex(4);
    emit w->activated(4);
    w->hidePopup();
    QApplication::processEvents();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(combo->Text(), "Staff member 5");
    EXPECT_EQ(combo->Value().toString(), "S05");
    EXPECT_FALSE(combo->DroppedDown());

    // Typing raises KeyPress and Change; a swallowed key types nothing.
    QStringList changes;
    rt::ScopedConnection ch = combo->Change.connect([&] { changes << combo->Text(); });
    rt::ScopedConnection kp = combo->KeyPress.connect([](int& ascii) {
        if (ascii == 'q')
            ascii = 0;
    });
    w->lineEdit()->clear();
    QTest::keyClicks(w->lineEdit(), "Aqb");
    EXPECT_EQ(combo->Text(), "Ab");
    EXPECT_EQ(changes, (QStringList{"A", "Ab"}));
}

// Keys rolled in the text box (the next pressed before the last is released), then a key on the combo,
// every event lying where the one before lay, as a window system's do: each key is raised once.
TEST(SSDBComboWidgetTest, RolledKeysAreEachRaisedOnce)
{
    QWidget window;
    auto* w = new SSDBComboWidget("Staff", &window);
    w->setGeometry(10, 10, 200, 24);
    window.show();
    auto combo = w->combo();
    QList<int> downs, presses;
    rt::ScopedConnection d = combo->KeyDown.connect([&](int& code, int) { downs << code; });
    rt::ScopedConnection p = combo->KeyPress.connect([&](int& ascii) { presses << ascii; });
    KeySlot keys;
    keys.press(w->lineEdit(), Qt::Key_A, "a");
    keys.press(w->lineEdit(), Qt::Key_B, "b");
    keys.release(w->lineEdit(), Qt::Key_A, "a");
    keys.release(w->lineEdit(), Qt::Key_B, "b");
    keys.click(w, Qt::Key_C, "c");
    EXPECT_EQ(w->lineEdit()->text(), "abc");
    EXPECT_EQ(downs, (QList<int>{'A', 'B', 'C'}));
    EXPECT_EQ(presses, (QList<int>{'a', 'b', 'c'}));
}

}  // namespace
