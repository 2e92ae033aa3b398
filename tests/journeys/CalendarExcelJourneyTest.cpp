// The calendar's Excel button with the program's own message boxes: the table is saved once, whether
// "The table was saved in ..." is answered with Enter or with a click on OK.
#include "journeys/JourneyFixture.h"

#include "contacts/app/frmCalendar.h"
#include "framework/views/KGUI_ListExchange.h"
#include "platform/widgets/QtHostServices.h"

#include <QDir>
#include <QMessageBox>
#include <QTimer>

namespace {

using journeys::JourneyFixture;

class CalendarExcelJourney : public JourneyFixture {
protected:
    void SetUp() override
    {
        JourneyFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The real message boxes.
        useRealService(RealService::MessageBox);
        // No spreadsheet program opens the file: the program says where it saved it.
        host.desktopOpen->result = false;
        exports = dir.filePath(QStringLiteral("exports"));
        QDir().mkpath(exports);
        KGUI_ListExchange::setExportFolder(exports);
    }
    void TearDown() override
    {
        answering.reset();
        KGUI_ListExchange::setExportFolder(QString());
        JourneyFixture::TearDown();
    }

    QStringList workbooks() const { return QDir(exports).entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name); }

    struct Answered {
        int boxes = 0;
        QStringList texts;
    };
    // Answers every message box that shows until the next call: with the Return key (pressed on the
    // box, released on whatever has the focus once it closed, as a keyboard does) or with a click on OK.
    void answerBoxes(Answered& answered, bool withEnter)
    {
        answering = std::make_unique<QTimer>();
        answering->setInterval(20);
        QObject::connect(answering.get(), &QTimer::timeout, [&answered, withEnter] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            ++answered.boxes;
            answered.texts << box->text();
            box->grab().save(QStringLiteral("/tmp/journey-calendar-excel-box.png"));
            if (!withEnter) {
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                return;
            }
            QWidget* focus = QApplication::focusWidget();
            QTest::keyPress(focus && focus->window() == box ? focus : box, Qt::Key_Return);
            QTimer::singleShot(0, [] {
                if (QWidget* now = QApplication::focusWidget())
                    QTest::keyRelease(now, Qt::Key_Return);
            });
        });
        answering->start();
    }

    QString exports;
    std::unique_ptr<QTimer> answering;
};

TEST_F(CalendarExcelJourney, ExcelThenEnterSavesOneFile)
{
    startOnDemo();
    const rt::Variant busiest = scalar("SELECT SDate FROM Communication GROUP BY SDate ORDER BY COUNT(*) DESC, SDate");
    ASSERT_FALSE(busiest.isNull());
    host.clock->current = rt::DateValue{busiest.toDate().serial + 0.4};
    Clientbook::frmCalendar* calendar = openCalendar();
    ASSERT_TRUE(calendar) << windowTitles().join(" | ").toStdString();

    for (const bool withEnter : {true, false}) {
        SCOPED_TRACE(withEnter ? "Enter" : "OK clicked");
        const QStringList before = workbooks();
        Answered answered;
        answerBoxes(answered, withEnter);
        click(calendar->cmdToExcel);
        settle(500);
        picture(withEnter ? QStringLiteral("calendar-excel-enter") : QStringLiteral("calendar-excel-ok"));
        const QStringList after = workbooks();
        EXPECT_EQ(after.size(), before.size() + 1) << after.join(", ").toStdString();
        EXPECT_EQ(answered.boxes, 1) << answered.texts.join(" | ").toStdString();
        ASSERT_FALSE(answered.texts.isEmpty());
        EXPECT_TRUE(answered.texts.first().startsWith(QStringLiteral("The table was saved in ") + exports))
            << answered.texts.first().toStdString();
        answering.reset();
        settle();
    }
}

}  // namespace
