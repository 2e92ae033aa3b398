// The enquiry lists a configuration run expands the menu and enquiry templates with, comma-separated:
// the main entity's fields with a list, a date or a yes/no type asking for a single value ("F=?(SN)",
// without the entity's name field) and for a value ("F=?"), its filter fields, the geographic fields;
// and per entity, in the designer's order, its filter fields and geographic fields.
#pragma once

#include <QString>
#include <vector>

class TemplateLists {
public:
    QString FieldsWithList_Single;
    QString FieldsWithList_Parm;
    QString Filters;
    QString GeoList;
    struct EntityLists {
        QString entity;
        QString filters;
        QString geoList;
    };
    std::vector<EntityLists> entityLists;

    // The template with "[FieldsWithList_Single]", "[FieldsWithList_Parm]", "[Filters]", "[GeoList]",
    // "[Filters_<entity>]" and "[GeoList_<entity>]" replaced by their lists (a blank list takes one
    // neighbouring comma with it).
    QString Expand(const QString& templateText) const;
};
