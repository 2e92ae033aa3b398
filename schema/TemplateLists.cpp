/*
 * Fills a template by replacing one placeholder after another through
 * modConfigure::ExpandTemplateList, the run's four common lists first and then the two of each
 * entity.
 */
#include "schema/TemplateLists.h"

#include "platform/runtime/Variant.h"
#include "schema/modConfigure.h"

QString TemplateLists::Expand(const QString& templateText) const
{
    auto expand = [](const QString& text, const QString& placeholder, const QString& list) {
        return modConfigure::ExpandTemplateList(text, placeholder, rt::Variant(list));
    };
    QString text = templateText;
    text = expand(text, QStringLiteral("[FieldsWithList_Single]"), FieldsWithList_Single);
    text = expand(text, QStringLiteral("[FieldsWithList_Parm]"), FieldsWithList_Parm);
    text = expand(text, QStringLiteral("[Filters]"), Filters);
    text = expand(text, QStringLiteral("[GeoList]"), GeoList);
    for (const EntityLists& lists : entityLists) {
        // An entity Customer fills "[Filters_Customer]" here; that text does not contain
        // "[Filters]", so the replacement of the common list above leaves it alone.
        text = expand(text, QStringLiteral("[Filters_") + lists.entity + QStringLiteral("]"), lists.filters);
        text = expand(text, QStringLiteral("[GeoList_") + lists.entity + QStringLiteral("]"), lists.geoList);
    }
    return text;
}
