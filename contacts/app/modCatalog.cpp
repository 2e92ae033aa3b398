/*
 * Carries a sale from choosing products to storing its items, and keeps the tax rate parameter.
 * LaunchCatalog turns the sale's items into a menu command; ItemToSale reads the sale's items and
 * the chosen products as two record sets and feeds each product through an editor bound to the
 * first. SetTaxRate loops over an input box, with TaxRateFromText converting each answer. Commands
 * and status texts go through helpers that do nothing when the framework has no handler or
 * application object.
 */
#include "contacts/app/modCatalog.h"

#include "contacts/app/LibraryState.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "common/Proc.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IAppObject.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_ICommandHandler.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"

namespace Clientbook {

namespace {

const QString kCatalogSource = QStringLiteral("clsOperations");

void catalogSend(const QString& command, const QString& parameter)
{
    if (const auto handler = QX_LibGlobals::QX_CommandHandler())
        handler->Execute(command, parameter);
}

void catalogStatus(const QString& text, bool canCancel)
{
    if (const auto app = QX_LibGlobals::QX_Application())
        app->ReportStatus(text, canCancel);
}

// The rows of an enquiry with the items as its fixed clause, as a record set.
std::shared_ptr<QX_IRecordset> catalogRows(const QString& enquiry, const OP_ExpressionsPtr& items, OP_DescriptionPtr& desc)
{
    desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
    // The items are copied into a new list, so the description does not share expression objects
    // with the caller's list. The description goes back through desc because ItemToSale creates
    // its editor from it.
    auto fixed = OP_Expressions::create();
    if (items)
        for (const OP_ExpressionPtr& item : *items)
            fixed->Add(item->Copy());
    desc->setFixed(fixed);
    std::shared_ptr<DB_Object> found;
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(found);
    if (!rows)
        rt::raise(rt::errObjectNotSet, kCatalogSource + QStringLiteral("::ItemToSale"), QStringLiteral("No database open"));
    return rows;
}

QString catalogItemName(const OP_ExpressionPtr& item)
{
    // An item is either an operation such as Sale = 5, whose first argument (the list counts from
    // 1) is the variable, or a bare variable. Anything else gives a blank name, which matches no
    // field looked for.
    const auto op = std::dynamic_pointer_cast<OP_Operation>(item);
    const auto var = op && op->Arguments() && op->Arguments()->Count() >= 1
                         ? std::dynamic_pointer_cast<OP_Variable>(op->Arguments()->item(1))
                         : std::dynamic_pointer_cast<OP_Variable>(item);
    return var ? var->Name() : QString();
}

QString catalogPercent(double rate) { return QString::number(rate * 100.0, 'f', 2) + QLatin1Char('%'); }

}  // namespace

void modCatalog::LaunchCatalog(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2)
{
    if (!Fixed1 || Fixed1->Count() == 0)
        rt::raise(18702, kCatalogSource + QStringLiteral("::LaunchCatalog"), QStringLiteral("Sale transaction not identified"));
    // Both lists end up in one pair of brackets: items a and b give the parameter "ShowCatalog,
    // (a, b)".
    QString items = Fixed1->toString();
    if (Fixed2 && Fixed2->Count() > 0)
        items += QStringLiteral(", ") + Fixed2->toString();
    catalogSend(QStringLiteral("cmdExec"), QStringLiteral("ShowCatalog, (") + items + QLatin1Char(')'));
}

void modCatalog::ItemToSale(const OP_ExpressionsPtr& Fixed1, const OP_ExpressionsPtr& Fixed2)
{
    const QString source = kCatalogSource + QStringLiteral("::ItemToSale");
    const OP_ExpressionsPtr normal = OP_Lib::OP_NormaliseFixed(Fixed1 ? Fixed1 : OP_Expressions::create());
    rt::Variant sale = rt::Variant::null();
    // The loop does not stop at a match, so with several items on Sale the last one decides.
    for (const OP_ExpressionPtr& item : *normal)
        if (RecordValues::same(catalogItemName(item), QStringLiteral("Sale")))
            sale = OP_Lib::OP_GetSoleValueFromFixed(item);
    if (Proc::IsBlank(sale, Proc::Flavour::Contacts))
        rt::raise(18701, source, QStringLiteral("Please specify a singular sale #"));

    OP_DescriptionPtr itemsDesc;
    const auto items = catalogRows(QStringLiteral("get (SaleItem Details (LFields(SaleItem))) @()"), Fixed1, itemsDesc);
    const auto app = QX_LibGlobals::QX_Application();
    // The editor is created from the very description that produced the rows, then bound to both,
    // so its fields and its record set belong to the same enquiry.
    const auto editor = app ? std::dynamic_pointer_cast<QX_IAppObject>(app->CreateObject(QStringLiteral("GetAppObject"), itemsDesc)) : nullptr;
    if (!editor)
        rt::raise(rt::errObjectNotSet, source, QStringLiteral("No editor of sale items"));
    editor->Bind(itemsDesc, nullptr, items);

    OP_DescriptionPtr productsDesc;
    const auto products = catalogRows(QStringLiteral("get (Product) @()"), Fixed2, productsDesc);
    // The products have been read by now, so a failing enquiry raises before the close command is
    // sent.
    catalogSend(QStringLiteral("cmdClose"), QString());
    catalogSend(QStringLiteral("cmdRefreshEntity"), QStringLiteral("SaleItem"));

    // An error from MoveFirst, as an empty record set can give, is passed over; Eof then ends the
    // loop without adding anything.
    rt::tryRun([&] { products->MoveFirst(); });
    for (; !products->Eof(); products->MoveNext()) {
        const QX_DataMemberPtr chosen = products->Fields() ? products->Fields()->item(QStringLiteral("Product")) : nullptr;
        const rt::Variant product = chosen ? chosen->Value() : rt::Variant::null();
        catalogStatus(QStringLiteral("Adding Product #") + RecordValues::text(product), true);
        editor->AddNew(nullptr);
        const QX_DataMemberPtr m = editor->Fields() ? editor->Fields()->item(QStringLiteral("Product")) : nullptr;
        if (!m)
            rt::raise(rt::errObjectNotSet, source, QStringLiteral("The sale item has no product"));
        m->setValue(product);
        // The order matters: the product must be set before RefreshData lets the editor fill the
        // other values from it, and Update comes last to store the result. Products are added one
        // by one, and nothing here takes back earlier ones when a later one raises.
        m->RefreshData();
        editor->Update();
    }
}

rt::Variant modCatalog::TaxRateFromText(const QString& text)
{
    const auto fields = QX_LibGlobals::QX_Fields();
    const QX_FieldPtr field = fields ? fields->item(QStringLiteral("Tax_Rate")) : nullptr;
    const auto convert = QX_LibGlobals::QX_Convert();
    if (!convert)
        rt::raise(rt::errObjectNotSet, kCatalogSource + QStringLiteral("::SetTaxRate"), QStringLiteral("No converter"));
    QString typed = text.trimmed();
    // A percentage field takes "10%" and "10 %" as a tenth: the converter reads the percentage itself
    // (and checks the fraction it gives), written without the blank.
    if (field && field->Format().contains(QLatin1Char('%')) && typed.endsWith(QLatin1Char('%'))) {
        // "10 %" loses its sign, then the blank, and gets the sign back as "10%".
        typed.chop(1);
        typed = typed.trimmed() + QLatin1Char('%');
    }
    return convert->fromString(field, typed);
}

void modCatalog::SetTaxRate()
{
    double rate = 0.1;
    rt::tryRun([&] {
        const rt::Variant stored = modGlobals::GetParameter(QStringLiteral("Tax_Rate"));
        if (rt::IsNumeric(stored))
            rate = stored.toDouble();
    });
    // The rate is offered in the form the prompt asks for, 0.1 as "10.00%", so accepting it
    // unchanged goes through the same conversion as a typed answer.
    QString offer = catalogPercent(rate);
    QString prompt = QStringLiteral("Please enter the tax rate, eg 10%");
    rt::tryRun([&] { prompt = QX_Lib2::FormatString(prompt, {}); });
    for (;;) {
        QString answer;
        const bool given = rt::HostServices::inputBox().ask(prompt, QStringLiteral("Enter tax rate"), offer, answer);
        // Cancel and a blank answer both leave the loop with rate untouched.
        if (!given || answer.trimmed().isEmpty())
            break;
        bool converted = false;
        double value = 0;
        try {
            const rt::Variant v = TaxRateFromText(answer);
            // An answer that converts to no value is not taken as 0: converted stays false and the
            // question is asked again.
            converted = RecordValues::hasValue(v);
            value = converted ? v.toDouble() : 0;
        } catch (const rt::RuntimeError&) {
            if (const auto app = QX_LibGlobals::QX_Application())
                app->ReportError();
            // Asked again with what was typed, as for a rate out of range.
            offer = answer;
            continue;
        }
        // Both ends are allowed, so 0 and 1 (100%) are accepted, while a converted value of 15 is
        // asked again.
        if (converted && value >= 0 && value <= 1) {
            rate = value;
            break;
        }
        offer = answer;
    }
    // QString::number writes a decimal point whatever the user's locale. Three decimals are kept,
    // so 12.34% is stored as 0.123 and offered next time as "12.30%".
    rt::tryRun([&] { modGlobals::SetParameter(QStringLiteral("Tax_Rate"), QString::number(rate, 'f', 3)); });
}

}  // namespace Clientbook
