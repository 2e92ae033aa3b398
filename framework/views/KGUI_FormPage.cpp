/*
 * Keeps the names of a page's controls without duplicates and opens the page's fields to access by
 * name. The name collection is made when first needed, either by AddControl or by a read of
 * ControlNames through the member table.
 */
#include "framework/views/KGUI_FormPage.h"
#include "datalib/expr/OP_Description.h"

void KGUI_FormPage::AddControl(const QString& name)
{
    if (!ControlNames)
        ControlNames = rt::Collection::create(rt::Collection::Policy::Lenient);
    // The name is its own key, so adding it again changes nothing.
    if (!ControlNames->Exists(name))
        ControlNames->Add(rt::Variant(name), name);
}

// A page without a collection answers false; asking does not create one.
bool KGUI_FormPage::HasControl(const QString& name) const { return ControlNames && ControlNames->Exists(name); }

const rt::MemberTable* KGUI_FormPage::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using P = KGUI_FormPage;
        // The accessors outlive this helper, so they capture the member pointer by value; only the
        // helper itself refers to t.
        auto text = [&t](const char* name, QString P::*field) {
            t.property<P>(QLatin1String(name), [field](P& p) { return rt::Variant(p.*field); },
                          [field](P& p, const rt::Variant& v) { p.*field = v.toString(); });
        };
        text("Caption", &P::Caption);
        text("ContainerName", &P::ContainerName);
        text("TitleName", &P::TitleName);
        text("MenuName", &P::MenuName);
        text("ButtonBarName", &P::ButtonBarName);
        t.property<P>(QStringLiteral("ControlNames"), [](P& p) {
            // Made on reading, so that callers by name get a collection and not a null object.
            // There is no setter, so they can fill it but not replace it.
            if (!p.ControlNames)
                p.ControlNames = rt::Collection::create(rt::Collection::Policy::Lenient);
            return rt::Variant(rt::ObjectPtr(p.ControlNames));
        });
        t.property<P>(QStringLiteral("desc"), [](P& p) { return rt::Variant(rt::ObjectPtr(p.desc)); },
                      [](P& p, const rt::Variant& v) {
                          // Anything but an OP_Description clears the enquiry, whereas show below
                          // takes any object.
                          p.desc = v.isObject() ? std::dynamic_pointer_cast<OP_Description>(v.toObject()) : nullptr;
                      });
        t.property<P>(QStringLiteral("show"), [](P& p) { return rt::Variant(p.show); },
                      [](P& p, const rt::Variant& v) { p.show = v.isObject() ? v.toObject() : nullptr; });
        t.property<P>(QStringLiteral("wasDisplayed"), [](P& p) { return rt::Variant(p.wasDisplayed); },
                      [](P& p, const rt::Variant& v) { p.wasDisplayed = v.toBool(); });
        return t;
    }();
    return &table;
}
