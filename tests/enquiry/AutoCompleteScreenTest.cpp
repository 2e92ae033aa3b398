// Auto-completion on the screen, offscreen, on the demonstration database: a details window's City
// combo completes what the user types from the database. A picture is written to
// /tmp/autocomplete-combo.png.
#include "enquiry/EnquiryFixture.h"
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

}  // namespace
