// Malformed enquiries as users meet them: an enquiry file loaded by Enquiry > Load, and a calculated
// field typed into "Edit Expression" of a new enquiry. Each is refused in a message box that names the
// parser's cause and the text from the fault on; nothing opens, nothing is stored changed, and the
// expression box comes back with its cursor at the fault. An unchanged calculated field edited and
// confirmed says nothing and stays as it was. Pictures: /tmp/journey-enquiry-error-*.png.
#include "journeys/StepsFixture.h"

#include "framework/clauses/Edit_DataClause.h"
#include "framework/clauses/frmEditExpression.h"
#include "framework/views/KGUI_ExchangeServices.h"
#include "framework/views/KGUI_FieldList.h"
#include "framework/views/frmEditQuery.h"
#include "framework/views/frmResults.h"
#include "framework/views/frmResults2.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextCursor>
#include <utility>

namespace {

using journeys::StepsFixture;

class EnquiryErrorsJourney : public StepsFixture {
protected:
    // The main window's menu item of that name (the static Enquiry menu's).
    QAction* menuItem(const QString& name) const
    {
        for (QAction* a : screen->findChildren<QAction*>(name))
            return a;
        return nullptr;
    }
    // The texts of the chosen list of the enquiry editor's first tab.
    static QStringList chosen(Edit_DataClause* fields)
    {
        QStringList out;
        QAbstractItemModel* model = fields->lst_Selected()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (const QString text = model->index(r, 0).data().toString(); !text.isEmpty())
                out << text;
        return out;
    }
};

TEST_F(EnquiryErrorsJourney, AMalformedEnquiryOrCalculationIsRefusedWithItsCause)
{
    startOnDemo();
    // Enquiry > Load's service, as the framework's registration installs it.
    KGUI_ExchangeServices::InstallEnquiryFiles();
    useRealService(RealService::MessageBox);
    QStringList boxes;
    QTimer answering;
    answerRealBoxes(answering, boxes, QStringLiteral("enquiry-error-load"));

    // Enquiry > Load of a file holding a malformed enquiry: the box names the cause and where.
    const struct {
        const char* enquiry;
        const char* shown;  // what the box says
    } files[] = {
        {"get (Ttl_Amount) @(Ttl_Amount > 100) by (Salesperson)",
         "Syntax error\nOperation '>' is not supported - use '>=' instead before 100) by (Salesperson)"},
        {"get (Ttl_Amount) @(Ttl_Amount >= 100 by (Salesperson)", "Syntax error\n\")\" expected before by (Salesperson)"},
        {"get (Ttl_Amount, Bogus_Amount) @() by (Salesperson)", "Field Bogus_Amount is not in data dictionary"},
    };
    QAction* load = menuItem(QStringLiteral("Menu_Load"));
    ASSERT_TRUE(load);
    for (const auto& f : files) {
        SCOPED_TRACE(f.enquiry);
        const QString path = dir.filePath(QStringLiteral("malformed.enq"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(f.enquiry) + "\r\n");
        file.close();
        host.fileDialog->answers.enqueue({path});
        const qsizetype before = boxes.size();  // the screen is pictured with the first box
        const int windowsBefore = int(screen->mdiArea()->subWindowList().size());
        load->trigger();
        settle(300);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.last(), QString::fromUtf8(f.shown));
        EXPECT_EQ(int(screen->mdiArea()->subWindowList().size()), windowsBefore) << "nothing opens";
    }

    // Enquiry > New, Insert on the first tab: each malformed calculation is refused with its cause, the
    // dialog comes back with the text and the cursor at the fault, and Cancel leaves the list as it was.
    pressKey(Qt::Key_F3, Qt::ShiftModifier);
    settle(300);
    const auto editors = windows<frmEditQuery>();
    ASSERT_EQ(editors.size(), 1) << windowTitles().join(QStringLiteral(" | ")).toStdString();
    frmEditQuery* editor = editors.first();
    auto* fields = dynamic_cast<Edit_DataClause*>(editor->ClauseWidget(1));
    ASSERT_TRUE(fields);
    includeFields(fields, {QStringLiteral("Total")});
    const QStringList first = chosen(fields);
    ASSERT_EQ(first.size(), 1);
    QPushButton* insert = fields->findChild<QPushButton*>(QStringLiteral("cmdInsert"));
    QPushButton* edit = fields->findChild<QPushButton*>(QStringLiteral("cmdEdit"));
    ASSERT_TRUE(insert && edit);

    // The expression dialog, each time it shows: what it holds and where its cursor stands, then the
    // next of `typing` typed and OK, or Cancel when none is left (an empty text: OK unchanged).
    struct Showing {
        QString text;
        int cursor;
    };
    QList<Showing> showings;
    QStringList typing;
    QTimer dialogs;
    dialogs.setInterval(20);
    QObject::connect(&dialogs, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<frmEditExpression*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        showings.append({dialog->txtExpr->toPlainText(), dialog->txtExpr->textCursor().position()});
        if (typing.isEmpty()) {
            // The first dialog shown again after an error, pictured with its cursor.
            static bool pictured = false;
            if (!std::exchange(pictured, true)) {
                dialog->txtExpr->setFocus();
                dialog->grab().save(QStringLiteral("/tmp/journey-enquiry-error-expression.png"));
            }
            QTest::mouseClick(dialog->cmdCancel, Qt::LeftButton);
            return;
        }
        const QString next = typing.takeFirst();
        if (!next.isEmpty()) {
            dialog->txtExpr->selectAll();
            QTest::keyClicks(dialog->txtExpr, next);
        }
        QTest::mouseClick(dialog->cmdOK, Qt::LeftButton);
    });
    dialogs.start();
    const struct {
        const char* typed;
        const char* cause;
        int cursor;
    } calculations[] = {
        {"Ttl_Amount Amount", "End of statement expected before Amount", 11},
        {"Ttl_Amount - * Amount", "Operand expected after \"-\" before * Amount", 13},
        {"Ttl_Amount /", "Operand expected after \"/\"", 12},
        {"Ttl_Amount + Bogus_Amount", "Field Bogus_Amount is not in data dictionary", 25},
    };
    for (const auto& c : calculations) {
        SCOPED_TRACE(c.typed);
        const qsizetype before = boxes.size();
        showings.clear();
        typing = {QString::fromUtf8(c.typed)};
        click(insert);
        settle(200);
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_TRUE(boxes.last().endsWith(QString::fromUtf8(c.cause))) << boxes.last().toStdString();
        ASSERT_EQ(showings.size(), 2);
        EXPECT_EQ(showings[1].text, QString::fromUtf8(c.typed));
        EXPECT_EQ(showings[1].cursor, c.cursor) << "the cursor at the fault";
        EXPECT_EQ(chosen(fields), first) << "nothing stored";
    }

    // A well-formed calculation goes in as typed; edited and confirmed unchanged, nothing is said and it
    // stays.
    const qsizetype shown = boxes.size();
    showings.clear();
    typing = {QStringLiteral("Ttl_Amount - Amount")};
    click(insert);
    settle(200);
    EXPECT_EQ(boxes.size(), shown) << boxes.join(QStringLiteral(" | ")).toStdString();
    const QStringList withCalculation = chosen(fields);
    ASSERT_EQ(withCalculation.size(), 2);
    const int calculated = withCalculation.indexOf(QStringLiteral("Ttl_Amount-Amount"));
    ASSERT_GE(calculated, 0) << withCalculation.join(QStringLiteral(" | ")).toStdString();
    clickCell(fields->lst_Selected(), calculated, KGUI_FieldList::kCaptionColumn);
    showings.clear();
    typing = {QString()};
    click(edit);
    settle(300);
    ASSERT_EQ(showings.size(), 1);
    EXPECT_EQ(showings[0].text, QStringLiteral("Ttl_Amount-Amount"));
    EXPECT_EQ(boxes.size(), shown) << boxes.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(chosen(fields), withCalculation);
    dialogs.stop();
    answering.stop();
}

}  // namespace
