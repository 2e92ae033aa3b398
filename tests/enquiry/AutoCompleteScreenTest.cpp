// Auto-completion on the screen, offscreen, on the demonstration database: a details window's City
// combo and the City cell of the editable customer list complete what the user types from the
// database. Pictures are written to /tmp/autocomplete-combo.png and /tmp/autocomplete-list.png.
#include "enquiry/EnquiryFixture.h"
#include "datalib/engine/ObjGeneral.h"
#include "framework/views/frmResults.h"
#include "framework/views/KGUI_ListEdit.h"
#include "platform/widgets/SSDBGridControl.h"
#include "platform/widgets/SSDBGridWidget.h"
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

using namespace enquirytest;

class AutoCompleteScreenTest : public EnquiryTest {};

// The user types the characters one by one.
void typeKeys(QWidget* target, const QString& text)
{
    for (QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &release);
        QApplication::processEvents();
    }
}

TEST_F(AutoCompleteScreenTest, ADetailsWindowsComboCompletesFromTheDatabase)
{
    const auto window = open(enquiry("get (Customer Details (Customer_Name, City, Region, Phone)) @(Customer=1)"));
    ASSERT_TRUE(window);
    frmDetails2* w = detailsWindows().last();
    auto* city = w->findChild<QComboBox*>("City");
    ASSERT_TRUE(city);
    ASSERT_TRUE(city->isEditable());
    city->setFocus();
    QApplication::processEvents();
    city->lineEdit()->selectAll();
    // Two characters are not enough for the shipped setting; the third completes.
    typeKeys(city->lineEdit(), "Ki");
    EXPECT_EQ(city->lineEdit()->text(), "Ki");
    typeKeys(city->lineEdit(), "n");
    EXPECT_EQ(city->lineEdit()->text(), "Kingsholt");
    EXPECT_EQ(city->lineEdit()->selectedText(), "gsholt");

    settle();
    const QImage shot = screen->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/autocomplete-combo.png")));
}

TEST_F(AutoCompleteScreenTest, TheEditableCustomerListsCityCellCompletesFromTheDatabase)
{
    KGUI_IEnquiryRoad::Current()->LoadQuery(enquiry("get (Customer_Name, City) by Customer"), false,
                                            QStringLiteral("Customer"), QStringLiteral("frmResults"));
    settle();
    frmResults* form = nullptr;
    for (QMdiSubWindow* sub : screen->mdiArea()->subWindowList())
        if (auto* f = qobject_cast<frmResults*>(sub->widget()))
            form = f;
    ASSERT_TRUE(form);
    // The customer's record editor, as the contacts library hands it to the list.
    auto record = ObjGeneral::create();
    record->tableName = QStringLiteral("Customer");
    record->entName = QStringLiteral("Customer");
    form->ctlObject()->SetObjectToEdit(record);
    form->ShowEnquiry(enquiry("get (Customer_Name, City) by Customer"));
    settle();
    SSDBGridWidget* widget = form->Grid();
    SSDBGridControl& grid = widget->control();
    ASSERT_GT(grid.Rows(), 1);
    ASSERT_TRUE(grid.AllowUpdate());
    ASSERT_TRUE(grid.requestMove(1, 3));
    widget->setFocus();
    widget->edit(widget->model()->index(1, 3));
    QApplication::processEvents();
    auto* editor = widget->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor) << "the cell editor is open";
    editor->selectAll();
    typeKeys(editor, "Tho");
    EXPECT_EQ(editor->text(), "Thornwick");
    EXPECT_EQ(editor->selectedText(), "rnwick");

    const QImage shot = screen->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral("/tmp/autocomplete-list.png")));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(editor, &escape);
    QApplication::processEvents();
}

}  // namespace
