// Set-up > Fields, duplicates and exports > List of duplicates, by Last Name picked from the fields'
// list, as a user runs it on the demonstration database: the list opens without an error, and the
// customers of one last name stand next to each other (a pair of customers far apart by number among
// them). Each name the fields' list shows, typed into the prompt, stays that name and lists the
// customers sorted by its field.
#include "journeys/StepsFixture.h"
#include "support/ListColumn.h"
#include "support/ValuePickerAnswer.h"

#include "framework/views/frmResults.h"
#include "framework/views/frmSpecifyParams.h"
#include "platform/widgets/SSDBGridWidget.h"

#include <QHash>
#include <algorithm>
#include <QMdiSubWindow>
#include <cstdlib>

namespace {

using journeys::StepsFixture;

class DuplicatesJourney : public StepsFixture {
protected:
    // Set-up > Fields, duplicates and exports... > List of duplicates: the prompt, or nullptr.
    frmSpecifyParams* askForDuplicates()
    {
        clickSubMenu(QStringLiteral("Set-up"), QStringLiteral("SwbSetupMore"), QStringLiteral("List of duplicates"));
        return prompt();
    }
    // Run on the prompt: the list it opens, or nullptr; the messages shown meanwhile in prompts.
    frmResults* runPrompt(frmSpecifyParams* ask)
    {
        const QList<frmResults*> before = windows<frmResults>();
        host.messageBox->prompts.clear();
        click(ask->cmdOK);
        settle(300);
        return opened(before);
    }
};

TEST_F(DuplicatesJourney, ByLastNameTheCustomersOfOneNameStandTogether)
{
    startOnDemo({"UPDATE Customer SET CNLastName = 'Quennell' WHERE Customer IN (12, 601)",
                 "DELETE FROM ZuRez_Parameters WHERE ParamName = 'LastDeduplication'"});
    frmSpecifyParams* ask = askForDuplicates();
    ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    // Last Name picked from the fields' list with "...".
    Edit_FixedClause* by = filterIn(ask);
    ASSERT_TRUE(by);
    ASSERT_TRUE(by->cmd(1));
    bool seen = false;
    QStringList listed;
    testsupport::AnswerValuePicker(screen.get(), {QStringLiteral("Last Name"), QStringLiteral("CNLastName")}, &seen, &listed);
    click(by->cmd(1));
    settle(100);
    ASSERT_TRUE(seen);
    ASSERT_NE(by->Txt(1)->text(), QStringLiteral("?")) << listed.join(" | ").toStdString();
    frmResults* found = runPrompt(ask);
    ASSERT_TRUE(found) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
    EXPECT_EQ(host.messageBox->prompts, QStringList());
    if (auto* sub = qobject_cast<QMdiSubWindow*>(found->parentWidget()))
        sub->showMaximized();
    settle(200);

    // Each listed customer shares its last name with another, and the customers of a name stand
    // together: 12 and 601 next to each other.
    picture(QStringLiteral("duplicates-by-last-name"));
    QStringList keys = testsupport::ListColumn(found, QStringLiteral("Customer"));
    keys.removeIf([](const QString& key) { return key.startsWith(QLatin1String("Total")); });  // the closing total row
    ASSERT_GE(keys.size(), 2);
    QHash<QString, int> count;
    QHash<QString, int> last;
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = scalar(QStringLiteral("SELECT lower(CNLastName) FROM Customer WHERE Customer = ") + keys[i]).toString();
        ASSERT_FALSE(name.isEmpty()) << keys[i].toStdString();
        if (last.contains(name)) {
            EXPECT_EQ(last.value(name), i - 1) << name.toStdString() << " of customer " << keys[i].toStdString() << " apart from the others";
        }
        last[name] = i;
        ++count[name];
    }
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        EXPECT_GE(it.value(), 2) << it.key().toStdString();
    const qsizetype r12 = keys.indexOf(QStringLiteral("12"));
    const qsizetype r601 = keys.indexOf(QStringLiteral("601"));
    ASSERT_GE(r12, 0);
    ASSERT_GE(r601, 0);
    EXPECT_EQ(std::abs(r12 - r601), 1);
    // The choice is remembered for the next list.
    EXPECT_TRUE(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'LastDeduplication'").toString().contains(QLatin1String("CNLastName")));
}

// The names the fields' list shows, typed with Tab as a user does: the box keeps the name (no "**" of
// an unknown code), Run lists the customers sorted by that name's field and remembers the field.
TEST_F(DuplicatesJourney, EachNameThePickerShowsTypedInListsByItsField)
{
    startOnDemo({"DELETE FROM ZuRez_Parameters WHERE ParamName = 'LastDeduplication'"});
    const struct Case {
        const char* typed;
        const char* field;
    } cases[] = {{"Postcode", "CPostCode"}, {"Created By", "CreatedBy"}, {"City", "City"}, {"Last Name", "CNLastName"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frmSpecifyParams* ask = askForDuplicates();
        ASSERT_TRUE(ask) << windowTitles().join(" | ").toStdString();
        Edit_FixedClause* by = filterIn(ask);
        ASSERT_TRUE(by);
        journeys::typeInto(by->Txt(1), QString::fromLatin1(c.typed), true);
        EXPECT_EQ(by->Txt(1)->text(), QString::fromLatin1(c.typed)) << "the name stays as typed";
        if (std::string(c.typed) == "Postcode")
            picture(QStringLiteral("duplicates-typed-postcode"));
        frmResults* found = runPrompt(ask);
        ASSERT_TRUE(found) << windowTitles().join(" | ").toStdString() << " / " << host.messageBox->prompts.join(" | ").toStdString();
        EXPECT_EQ(host.messageBox->prompts, QStringList());
        EXPECT_TRUE(scalar("SELECT ParamValue FROM ZuRez_Parameters WHERE ParamName = 'LastDeduplication'")
                        .toString()
                        .contains(QString::fromLatin1(c.field)));
        // The customers stand in the order of the field's values.
        QStringList keys = testsupport::ListColumn(found, QStringLiteral("Customer"));
        keys.removeIf([](const QString& key) { return key.startsWith(QLatin1String("Total")); });
        ASSERT_GE(keys.size(), 2);
        QStringList values;
        for (const QString& key : std::as_const(keys))
            values << scalar(QStringLiteral("SELECT lower(%1) FROM Customer WHERE Customer = %2").arg(QString::fromLatin1(c.field), key)).toString();
        QStringList sorted = values;
        std::stable_sort(sorted.begin(), sorted.end());
        EXPECT_EQ(values, sorted);
        // The list shows the column it is sorted by, so that the records sharing a value are seen
        // together.
        SSDBGridWidget* grid = found->Grid();
        QStringList shownHeadings;
        for (int col = 0; col < grid->model()->columnCount(); ++col)
            if (!grid->isColumnHidden(col))
                shownHeadings << grid->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_TRUE(shownHeadings.contains(QString::fromLatin1(c.typed))) << shownHeadings.join(" | ").toStdString();
        // Its title names what the duplicates are matched by, not the list's own records again.
        EXPECT_EQ(found->Title->text(), QStringLiteral("Possible Duplicate Customers: Duplicates by=") + QString::fromLatin1(c.typed));
        if (std::string(c.typed) == "Created By")
            picture(QStringLiteral("duplicates-by-created-by"));
        clickCloseBox(found);
        settle(100);
    }
}

}  // namespace
