// libFuzzer target for the descript of the has-flag rule (read from the rule's row of the database):
// groups "Has" / "HasNot" of bracketed variable lists. Only crashes, hangs and sanitizer reports
// count; the rule's own errors are the expected answer to most input.
#include "contacts/rules/QX_QR_hasIt.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_Related.h"
#include "datalib/engine/modGlobals.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QString>
#include <cstdint>

namespace {

void setUpHasDictionary()
{
    rt::Locale::setCurrent(rt::Locale::englishUK());
    modGlobals::InitGlobals();
    struct F { const char* name; int type; bool entity; } defs[] = {
        {"Customer", 4, true}, {"Num_Sale", 4, false}, {"Num_Contact", 4, false}, {"City", 10, true},
        {"has_Num_Sale", 4, true}, {"hasNot_Num_Sale", 4, true}, {"has_City", 4, true}, {"Amount", 7, false},
    };
    auto fields = QX_LibGlobals::QX_Fields();
    auto parents = QX_Related::create();
    for (const auto& d : defs) {
        auto f = QX_Field::create();
        f->setName(d.name);
        f->setCaption(d.name);
        f->setDataType(std::int16_t(d.type));
        f->setIsEntity(d.entity);
        fields->Add(f, d.name);
        if (d.entity)
            parents->AddNew(d.name);
    }
    QX_LibGlobals::setQX_Parents(parents);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (setUpHasDictionary(), true);
    (void)ready;
    const QString descript = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    auto row = rt::Collection::create();
    row->Add(rt::Variant(QStringLiteral("Customer")), QStringLiteral("Entity"));
    row->Add(rt::Variant(descript), QStringLiteral("Descript"));
    auto rule = Clientbook::QX_QR_hasIt::create();
    try {
        rule->Initialise(row);
        (void)rule->Vars();
    } catch (const rt::RuntimeError&) {
    }
    return 0;
}
