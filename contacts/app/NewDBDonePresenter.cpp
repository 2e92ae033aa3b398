/*
 * Builds the sentences of the welcome window from the places where the home screen really offers
 * each function. WelcomeTexts hands SwitchboardPresenter::PlaceOf a test on command and parameters
 * for each sentence, and words the place found as a department and its quoted buttons. When no
 * place is found, a fixed sentence stands in, which for manual entry goes through EnterText.
 */
#include "contacts/app/NewDBDonePresenter.h"

#include "common/Proc.h"
#include "contacts/app/SwitchboardPresenter.h"

namespace Clientbook {

namespace {

// A place of the home screen as the welcome window names it: the department, then each button in
// quotes ("Set-up" department, function "Fields, duplicates and exports...", then "Fields").
QString welcomeFunction(const SwitchboardPresenter::Place& place)
{
    QStringList quoted;
    // Each caption is taken as a copy because remove works in place; "&Fields" comes out as
    // "Fields" in quotes, without its shortcut mark.
    for (QString caption : place.buttons)
        quoted << QLatin1Char('"') + caption.remove(QLatin1Char('&')) + QLatin1Char('"');
    return quoted.join(QStringLiteral(", then "));
}

// Tells whether a menu command opens the detail list of the entity. Blanks are dropped and case is
// ignored before comparing, so for the entity "Field" the parameters "Get( FieldDetails )" become
// "Get(FieldDetails)" and match the beginning "get(FieldDetails"; whatever follows is not looked
// at.
bool welcomeListOf(const QString& command, const QString& params, const QString& entity)
{
    if (command.compare(QStringLiteral("cmdListEdit"), Qt::CaseInsensitive) != 0)
        return false;
    QString text = params.simplified();
    text.remove(QLatin1Char(' '));
    return text.startsWith(QStringLiteral("get(") + entity + QStringLiteral("Details"), Qt::CaseInsensitive);
}

}  // namespace

QString NewDBDonePresenter::EnterText(const QString& text, const QString& applicationName, const QString& mainEntity)
{
    const bool filing = applicationName.trimmed().compare(QStringLiteral("TBK"), Qt::CaseInsensitive) == 0;
    // The entity name goes in last, so a "<Sales>" inside that name would stay as it is.
    QString out = Proc::ReplaceAll(text, QStringLiteral("<Sales>"), filing ? QStringLiteral("Filing") : QStringLiteral("Sales"));
    return Proc::ReplaceAll(out, QStringLiteral("<Contact>"), mainEntity);
}

NewDBDonePresenter::Texts NewDBDonePresenter::WelcomeTexts(const QString& applicationName, const QString& mainEntity)
{
    Texts texts;
    const auto fields = SwitchboardPresenter::PlaceOf(
        [](const QString& command, const QString& params) { return welcomeListOf(command, params, QStringLiteral("Field")); });
    texts.fields = fields.found()
                       ? QStringLiteral("To change the set of fields in your database, use the ") + fields.department +
                             QStringLiteral(" department, function ") + welcomeFunction(fields) + QLatin1Char('.')
                       : QStringLiteral("To change the set of fields in your database, use Add/Remove fields function in the Set-up department.");

    const auto records = SwitchboardPresenter::PlaceOf(
        [&](const QString& command, const QString& params) { return welcomeListOf(command, params, mainEntity); });
    texts.enter = records.found() ? QStringLiteral("To enter the data manually, use the ") + records.department +
                                        QStringLiteral(" department, function ") + welcomeFunction(records) +
                                        QStringLiteral(", and type a new row at the end of the list.")
                                  : EnterText(EnterDesignText(), applicationName, mainEntity);

    // Either of the two load commands will do, and their parameters play no part. The sentence
    // names the department alone, so the buttons of the place are not used.
    const auto loads = SwitchboardPresenter::PlaceOf([](const QString& command, const QString&) {
        return command.compare(QStringLiteral("LoadCustomers"), Qt::CaseInsensitive) == 0 ||
               command.compare(QStringLiteral("FieldMapFromText"), Qt::CaseInsensitive) == 0;
    });
    texts.load = loads.found() ? QStringLiteral("To load the data from existing databases and programs, use the ") + loads.department +
                                     QStringLiteral(" department.")
                               : QStringLiteral("To load the data from existing databases and programs, use Data Exchange.");
    return texts;
}

}  // namespace Clientbook
