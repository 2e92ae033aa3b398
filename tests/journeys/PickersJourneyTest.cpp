// Journeys of the choosers and pickers, in the program's own style: the scroll bar of every chooser
// moves with its list and its thumb reads as the thumb (darker than its groove); a value picker takes
// the row that carries the row marker on OK.
#include "journeys/StepsFixture.h"
#include "support/ValuePickerAnswer.h"

#include "contacts/app/frmQuickSearch.h"
#include "contacts/app/frmSwitchboard2.h"
#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/Edit_ListOfValues.h"
#include "framework/clauses/frmSelectValues.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/IconCachingStyle.h"
#include "platform/widgets/SSDBGridWidget.h"
#include "platform/widgets/ScrollBarStyle.h"

#include <QDialog>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTabBar>

namespace {

using journeys::StepsFixture;

class PickersJourney : public StepsFixture {
protected:
    void SetUp() override
    {
        StepsFixture::SetUp();
        // The program's own style, as the shell sets it.
        QApplication::setStyle(new ScrollBarStyle(new IconCachingStyle));
    }
    void TearDown() override
    {
        StepsFixture::TearDown();
        QApplication::setStyle(QStringLiteral("fusion"));
    }

    // A part of the scroll bar on screen, in the bar's coordinates: the slider (thumb) or the groove.
    static QRect part(QScrollBar* bar, QStyle::SubControl which)
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.subControls = QStyle::SC_None;
        option.activeSubControls = QStyle::SC_None;
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        option.upsideDown = bar->invertedAppearance();
        if (bar->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, which, bar);
    }
    static QRect thumb(QScrollBar* bar) { return part(bar, QStyle::SC_ScrollBarSlider); }

    struct Scrolled {
        QString fault;  // empty when the bar moved with the list
        QString state;  // what was seen, for the report
    };
    // Drags the list's scroll bar thumb from the top about half way down, as a user does, and reads
    // whether the thumb and the rows moved together.
    // A list that may fit (mayFit) passes without a scroll bar when every row of it shows.
    static Scrolled dragHalfWay(SSDBGridWidget* list, const QString& shot, bool mayFit = false)
    {
        Scrolled out;
        QScrollBar* bar = list->verticalScrollBar();
        QApplication::processEvents();
        auto describe = [&] {
            return QStringLiteral("value %1 of %2..%3, first row shown %4, thumb %5..%6 of %7, rows %8")
                .arg(bar->value())
                .arg(bar->minimum())
                .arg(bar->maximum())
                .arg(list->rowAt(0))
                .arg(thumb(bar).top())
                .arg(thumb(bar).bottom())
                .arg(bar->height())
                .arg(list->model()->rowCount());
        };
        out.state = describe();
        if (!bar->isVisible() || bar->maximum() <= 0) {
            const int rows = list->model()->rowCount();
            const int lastTop = rows > 0 ? list->rowViewportPosition(rows - 1) : -1;
            const bool allShown = lastTop >= 0 && lastTop + list->rowHeight(rows - 1) <= list->viewport()->height();
            if (!mayFit || !allShown)
                out.fault = QStringLiteral("no scroll bar: ") + out.state;
            return out;
        }
        list->scrollToTop();
        QApplication::processEvents();
        const QRect atTop = thumb(bar);
        const QString pictures = QStringLiteral("/tmp/journey-pickers-") + shot;
        bar->grab().scaled(bar->width() * 4, bar->height() * 2).save(pictures + QStringLiteral("-bar-top.png"));
        if (bar->value() != 0 || list->rowAt(0) != 0 || atTop.top() > bar->height() / 4) {
            out.fault = QStringLiteral("at the top of the list: ") + describe();
            return out;
        }
        // The thumb reads as the thumb: darker than the groove below it.
        const QImage drawn = bar->grab().toImage();
        const QRect groove = part(bar, QStyle::SC_ScrollBarGroove);
        const QPoint below((atTop.left() + atTop.right()) / 2, (atTop.bottom() + groove.bottom()) / 2);
        if (QColor(drawn.pixel(atTop.center())).lightness() + 20 > QColor(drawn.pixel(below)).lightness()) {
            out.fault = QStringLiteral("the thumb is not darker than its groove: ") + describe();
            return out;
        }
        // The thumb dragged down by half the room it has.
        const QPoint from = atTop.center();
        const int room = groove.height() - atTop.height();
        const QPoint to = from + QPoint(0, room / 2);
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 5; ++step) {
            QTest::mouseMove(bar, from + (to - from) * step / 5);
            QApplication::processEvents();
        }
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        QApplication::processEvents();
        list->window()->grab().save(pictures + QStringLiteral(".png"));
        bar->grab().scaled(bar->width() * 4, bar->height() * 2).save(pictures + QStringLiteral("-bar-half.png"));
        out.state = describe();
        const QRect now = thumb(bar);
        if (4 * bar->value() < bar->maximum() || 4 * bar->value() > 3 * bar->maximum() + 2)
            out.fault = QStringLiteral("the bar is not half way: ") + out.state;
        else if (list->rowAt(0) <= 0 || std::abs(list->rowAt(0) - bar->value()) > 1)
            out.fault = QStringLiteral("the rows did not follow the bar: ") + out.state;
        else if (now.top() <= atTop.top())
            out.fault = QStringLiteral("the thumb did not move down: ") + out.state;
        return out;
    }
};

// Every chooser: its scroll bar starts at the top with the list, and dragging the thumb half way down
// brings the rows of the middle of the list into view, the thumb half way down.
TEST_F(PickersJourney, EveryChoosersScrollBarMovesWithItsList)
{
    startOnDemo();
    struct Chooser {
        const char* name;
        std::function<void()> open;  // opens the chooser; its list is read once it shows
        bool picker;                 // a value picker (else the new report's field list)
        bool mayFit = false;         // its list may be short enough to show whole
    };
    auto& t = *this;
    const QList<Chooser> choosers = {
        {"search-field",
         [&] {
             t.clickHome(QStringLiteral("Filing"), QStringLiteral("SwbQuickSearch"));
             auto* bar = Clientbook::frmQuickSearch::Current();
             ASSERT_TRUE(bar);
             t.click(bar->cmdChooseField);
         },
         true, true},
        {"duplicates-by",
         [&] {
             t.clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("List of duplicates"));
             frmSpecifyParams* ask = t.prompt();
             ASSERT_TRUE(ask) << t.windowTitles().join(" | ").toStdString();
             Edit_FixedClause* filter = filterIn(ask);
             ASSERT_TRUE(filter && filter->cmd(1));
             t.click(filter->cmd(1));
         },
         true},
        {"new-report-fields", [&] { t.clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportAdd")); }, false},
    };
    for (const Chooser& c : choosers) {
        SCOPED_TRACE(c.name);
        Scrolled result;
        bool seen = false;
        if (c.picker) {
            journeys::whenShown<frmSelectValues>(screen.get(), [&](frmSelectValues* picker) {
                seen = true;
                settle(100);
                if (auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1()))
                    result = dragHalfWay(control->LstFrom(), c.name, c.mayFit);
                else
                    result.fault = QStringLiteral("no list in the picker");
                picker->CommandCancel_Click();
            });
        } else {
            journeys::whenShown<QDialog>(screen.get(), [&](QDialog* dialog) {
                auto* editor = dialog->findChild<frmEditQuery*>();
                if (!editor) {
                    result.fault = QStringLiteral("no enquiry editor");
                    dialog->reject();
                    return;
                }
                seen = true;
                settle(100);
                auto* fields = dynamic_cast<Edit_DataClause*>(editor->ClauseWidget(1));
                if (fields)
                    result = dragHalfWay(fields->lst(), c.name);
                else
                    result.fault = QStringLiteral("no field list");
                dialog->reject();
            });
        }
        c.open();
        settle(300);
        EXPECT_TRUE(seen);
        EXPECT_TRUE(result.fault.isEmpty()) << result.fault.toStdString();
        for (frmSpecifyParams* ask : windows<frmSpecifyParams>())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(ask->parentWidget()))
                sub->close();
        settle(100);
    }
}

// The value pickers of a filter's "..." whose list carries the row marker on its row: OK takes that
// row, as the record pickers do, with no "Please select a non-blank value".
TEST_F(PickersJourney, AValuePickerTakesTheRowThatCarriesTheRowMarker)
{
    startOnDemo();
    struct Picker {
        const char* name;
        std::function<void()> open;  // opens the parameter window whose first filter row has "..."
    };
    auto& t = *this;
    const QList<Picker> pickers = {
        {"Apply communication plan, the plan",
         [&] {
             choose(QStringLiteral("Customers"));
             const auto lists = t.windows<frmResults>();
             ASSERT_FALSE(lists.isEmpty());
             SSDBGridWidget* grid = lists.last()->Grid();
             t.selectRow(grid, 0);
             t.rightClickCell(grid, 0, 1, QStringLiteral("Apply communication plan..."));
         }},
        {"Edit a report, the report", [&] { t.clickHome(QStringLiteral("Analysis"), QStringLiteral("SwbReportEdit")); }},
    };
    for (const Picker& p : pickers) {
        SCOPED_TRACE(p.name);
        const qsizetype prompts = host.messageBox->prompts.size();
        p.open();
        settle(200);
        frmSpecifyParams* ask = prompt();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
        Edit_FixedClause* filter = filterIn(ask);
        ASSERT_TRUE(filter && filter->cmd(1));
        QString marked;
        bool closed = false;
        journeys::whenShown<frmSelectValues>(screen.get(), [&](frmSelectValues* picker) {
            settle(100);
            auto* control = dynamic_cast<Edit_ListOfValues*>(picker->Ctl1());
            if (!control) {
                picker->CommandCancel_Click();
                return;
            }
            SSDBGrid& grid = *control->LstFrom()->grid();
            // Nothing selected; the row marker stands on the first row.
            if (grid.SelBookmarks().Count() == 0 && grid.Bookmark().isNumeric())
                marked = testsupport::ValuePickerRows(grid).value(grid.Bookmark().toInt() - 1);
            picker->grab().save(QStringLiteral("/tmp/journey-pickers-marked-") + QString::number(&p - pickers.data()) +
                                QStringLiteral(".png"));
            click(picker->CommandOK);
            closed = !picker->isVisible();
            if (!closed)
                picker->CommandCancel_Click();
        });
        click(filter->cmd(1));
        settle(200);
        EXPECT_FALSE(marked.isEmpty()) << "a row carries the marker";
        EXPECT_TRUE(closed) << host.messageBox->prompts.mid(prompts).join(" | ").toStdString();
        EXPECT_FALSE(host.messageBox->prompts.mid(prompts).join(" | ").contains(QStringLiteral("non-blank")));
        const QString taken = filter->Txt(1)->text().trimmed();
        EXPECT_TRUE(!taken.isEmpty() && taken != QLatin1String("?")) << taken.toStdString() << " / marked " << marked.toStdString();
        for (frmSpecifyParams* open : windows<frmSpecifyParams>())
            if (auto* sub = qobject_cast<QMdiSubWindow*>(open->parentWidget()))
                sub->close();
        settle(100);
    }
}

}  // namespace
