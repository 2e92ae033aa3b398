#include "contacts/records/clsEditField.h"

#include "common/Proc.h"
#include "contacts/app/modGlobals.h"
#include "contacts/records/RecordValues.h"
#include "datalib/engine/DB_Object.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_AppObjectMembers.h"
#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expression.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_Lib.h"
#include "datalib/expr/OP_Variable.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/HostServices.h"
#include "platform/runtime/RuntimeError.h"
#include <cmath>

namespace Clientbook {

namespace {

const QString kEditField = QStringLiteral("clsEditField");

const QString& fieldReservedWords()
{
    static const QString words =
        QStringLiteral("select time insert order by group iif delete customer date from money currency char inner join left outer ") +
        QStringLiteral("and where null varchar value number long text string integer amount quantity all");
    return words;
}

// The longest field name: the designer's column, and the longest name the structure engine takes.
constexpr int kLongestFieldName = 64;

// The refusal of a name that holds more than letters and digits (the field map's without the full stop).
QString fieldPlainText(bool fieldEditor)
{
    return QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters") +
           (fieldEditor ? QStringLiteral(".") : QString());
}

// The refusal of a name longer than a column's name may be.
QString fieldLengthText(bool fieldEditor)
{
    return QStringLiteral("Please make Field no longer than %1 characters").arg(kLongestFieldName) + (fieldEditor ? QStringLiteral(".") : QString());
}

bool fieldTruth(const rt::Variant& v)
{
    if (!RecordValues::hasValue(v))
        return false;
    bool on = false;
    rt::tryRun([&] { on = v.toBool(); });
    return on;
}

QString fieldTextLiteral(const QString& text) { return OP_Lib::OP_WrapForSQL(10, rt::Variant(text)); }

bool fieldIsOneOf(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// The entity a Details enquiry edits: the variable after the function's name in its first data item.
QString fieldDetailsEntity(const OP_ExpressionPtr& enquiry)
{
    const auto desc = std::dynamic_pointer_cast<OP_Description>(enquiry);
    if (!desc || !desc->Data() || desc->Data()->Count() < 1)
        return QString();
    const OP_ExpressionPtr first = desc->Data()->item(1);
    if (!RecordValues::same(OP_Lib::OP_FunctionName(first), QStringLiteral("Details")))
        return QString();
    const OP_ExpressionsPtr args = first->Arguments();
    if (!args || args->Count() < 2)
        return QString();
    const auto var = std::dynamic_pointer_cast<OP_Variable>(args->item(2));
    return var ? var->Name() : QString();
}

}  // namespace

clsEditField::clsEditField() : mObj(ObjGeneral::create())
{
    mObj->tableName = QStringLiteral("SetFields");
    mObj->CanAddNew = false;
}

clsEditField::~clsEditField() { changed_.disconnect(); }

QX_DataMemberPtr clsEditField::member(const char* name) const { return mFields ? mFields->item(name) : nullptr; }

bool clsEditField::IsReservedWord(const QString& text)
{
    return !text.isEmpty() && fieldReservedWords().contains(text, Qt::CaseInsensitive);
}

int clsEditField::WidthOfType(int type, bool fieldEditor)
{
    if (type == 10)
        return 40;
    if (!fieldEditor)
        return 0;
    switch (type) {
    case 1: return 3;
    case 3: return 4;
    case 4:
    case 6:
    case 7: return 6;
    case 81:
    case 82: return 100;
    default: return 0;
    }
}

QString clsEditField::BlanksAsSpaces(const QString& name)
{
    QString out = name;
    for (QChar& c : out)
        if (c.isSpace() && c.category() != QChar::Other_Control)
            c = QLatin1Char(' ');
    return out;
}

QString clsEditField::ReadName(const QString& typed)
{
    return BlanksAsSpaces(typed).normalized(QString::NormalizationForm_C);
}

void clsEditField::KeepName(const QX_DataMemberPtr& Field)
{
    const QString typed = RecordValues::text(Field->Value());
    const QString kept = ReadName(typed).trimmed();
    if (!kept.isEmpty() && kept != typed) {
        Field->setValue(rt::Variant(kept));
        Field->RefreshScreen();
    }
}

QString clsEditField::NameFormError(const QString& typed, bool fieldEditor, QString* tokenOut)
{
    // Only an empty text is left alone: the blank marker "**BLANK**" is no column name.
    if (typed.trimmed().isEmpty())
        return QString();
    const QString stop = fieldEditor ? QStringLiteral(".") : QString();
    const QString startText = QStringLiteral("Please make Field start with a letter") + stop;
    const QString plainText = fieldPlainText(fieldEditor);
    // A control character (a line feed typed or pasted in, a C1 "next line") is no part of a name, and
    // the token reader would keep it in the token the duplicate look-up uses.
    for (const QChar c : typed)
        if (c.category() == QChar::Other_Control)
            return plainText;
    // The token reader stops at a blank only: a no-break or other space would stay in the token.
    const QString name = ReadName(typed);
    int pos = 1;
    QString token;
    if (!Proc::GetToken(name, pos, token, Proc::Flavour::Contacts))
        return startText;
    if (tokenOut)
        *tokenOut = token;
    if (!name.mid(pos - 1).trimmed().isEmpty())
        return plainText;
    // The first character read whole (a digit outside the Basic Multilingual Plane is a pair); a
    // combining mark belongs to a letter before it, so it cannot begin a name either (one that shows
    // nothing, a variation selector, is refused below as every such character is).
    const char32_t first = QStringView(token).toUcs4().constFirst();
    if (QChar::isDigit(first) || first == U'.' || (QChar::isMark(first) && DB_Object::isVisibleName(QString::fromUcs4(&first, 1))))
        return startText;
    // The name becomes a column of the structure engine's statements (quoted where it is no plain
    // identifier): the one rule of a given name refuses quotes, brackets and other punctuation that the
    // token reader lets through, and characters that show nothing; a name fit for a column but for its
    // length, counted composed, is told so.
    switch (DB_Object::nameFault(name.trimmed(), kLongestFieldName)) {
    case DB_Object::NameFault::Form: return plainText;
    case DB_Object::NameFault::Length: return fieldLengthText(fieldEditor);
    case DB_Object::NameFault::None: break;
    }
    return QString();
}

QString clsEditField::StoredNameError(const QString& name)
{
    const QString form = NameFormError(name, true);
    const QString spaced = BlanksAsSpaces(name);
    if (!form.isEmpty() || spaced == spaced.trimmed())
        return form;
    // Blanks of any kind around it: taken as it stands, it would be a second column beside the one it
    // looks like.
    return fieldPlainText(true);
}

void clsEditField::CheckFieldName(const QString& typed, const QString& openedName, bool fieldEditor)
{
    QString token;
    const QString form = NameFormError(typed, fieldEditor, &token);
    // Every check reads the same name: the one with its Unicode spaces as blanks, composed.
    const QString name = ReadName(typed);
    if (name.trimmed().isEmpty())
        return;
    const QString source = (fieldEditor ? kEditField : QStringLiteral("clsEditFieldMap")) + QStringLiteral("::Field");
    const QString stop = fieldEditor ? QStringLiteral(".") : QString();
    if (!form.isEmpty())
        rt::raise(19999, source, form);
    const QString trimmed = name.trimmed();

    // A row written decomposed (by another program) is the same name as the composed one typed here.
    QString criteria = QStringLiteral("Field = ") + fieldTextLiteral(token);
    const QString decomposed = token.normalized(QString::NormalizationForm_D);
    if (decomposed != token)
        criteria += QStringLiteral(" OR Field = ") + fieldTextLiteral(decomposed);
    const rt::Variant existing = QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SetFields"), criteria);
    if (RecordValues::hasValue(existing)) {
        if (RecordValues::same(trimmed, ReadName(openedName).trimmed()))
            return;
        rt::raise(19999, source, QStringLiteral("Field with this name already exists in the database") + stop);
    }
    if (!fieldEditor)
        return;
    if (IsReservedWord(trimmed))
        rt::raise(19999, source,
                  QX_Lib2::FormatString(QStringLiteral("A field may not be called '%s1'. Please enter another name."), {rt::Variant(trimmed)}));
    const auto dictionary = QX_LibGlobals::QX_Fields();
    if (dictionary && dictionary->item(token))
        rt::raise(19997, source, QStringLiteral("Name ") + token + QStringLiteral(" is used by the system. Please find another name."));
}

void clsEditField::Bind(const OP_DescriptionPtr& desc, const OP_ExpressionsPtr& fieldsList,
                        const std::shared_ptr<QX_IRecordset>& rs)
{
    changed_.disconnect();
    mObj->Bind(desc, fieldsList, rs);
    mFields = mObj->Fields();
    EntityName.clear();
    const OP_ExpressionsPtr fixed = OP_Lib::OP_NormaliseFixed(desc && desc->Fixed() ? desc->Fixed() : OP_Expressions::create());
    if (const OP_ExpressionPtr entity = fixed->item(QStringLiteral("Entity")))
        EntityName = RecordValues::text(OP_Lib::OP_GetSoleValueFromFixed(entity));
    if (!mFields)
        return;
    for (int i = 1; i <= mFields->Count(); ++i) {
        const QX_DataMemberPtr m = mFields->item(i);
        if (m && !QStringLiteral("Format LovType DefValue").contains(m->Name(), Qt::CaseInsensitive))
            m->setIsMandatory(true);
    }
    // The name box takes a name as it is typed or pasted, of any length: the name check refuses one
    // too long and says so, where the box's limit of the column's width dropped the letters beyond it
    // unseen (and a mark typed apart from its letter, counted before the name is composed).
    if (const QX_DataMemberPtr name = member("Field"); name && name->Field()) {
        const auto unlimited = std::make_shared<QX_Field>(*name->Field());
        unlimited->setWidth(0);
        name->setField(unlimited);
    }
    std::weak_ptr<clsEditField> self = std::static_pointer_cast<clsEditField>(shared_from_this());
    changed_ = mFields->DataChanged.connect([self](const QX_DataMemberPtr& m) {
        if (auto s = self.lock())
            s->mFields_DataChanged(m);
    });
}

rt::CollectionPtr clsEditField::CommandsList() { return mObj->CommandsList(); }
bool clsEditField::InsertMode() { return mObj->InsertMode(); }

void clsEditField::Edit()
{
    rt::runIgnoringErrors({
        [&] { mObj->Edit(); },
        [&] {
            // A field the structure engine has created keeps its name and its type (its column and
            // the enquiries and layouts that name it depend on them); a "NewField" and a field not
            // created yet may be renamed, so that a mistyped name can be mended before it is applied.
            const QX_DataMemberPtr name = member("Field");
            const auto dictionary = QX_LibGlobals::QX_Fields();
            const QString current = name ? RecordValues::text(name->Value()).trimmed() : QString();
            const bool known = !current.isEmpty() && dictionary && dictionary->item(current);
            if (name)
                name->setIsUpdateable(RecordValues::same(current.left(8), QStringLiteral("NewField")) || !known);
            for (const char* typeName : {"dataType", "Type"})
                if (const QX_DataMemberPtr m = member(typeName))
                    m->setIsUpdateable(!known);
        },
        [&] { ApplyTypeFlags(); },
        [&] {
            const QX_DataMemberPtr m = member("LovType");
            if (m && RecordValues::number(m->Value()) == 3)
                m->setIsUpdateable(false);
            OfferValueLists();
        },
        [&] {
            if (const QX_DataMemberPtr m = member("Seq_No"))
                LastSeq_No = std::int32_t(RecordValues::number(m->Value()));
        },
    });
    const QX_DataMemberPtr name = member("Field");
    openedName_ = name ? RecordValues::text(name->Value()) : QString();
}

void clsEditField::OfferValueLists()
{
    // Every kind a user may set, "No list" first so that a choice can be undone; the system's own
    // kind (3) is not offered, as only the system's fields may have it.
    if (const QX_DataMemberPtr m = member("LovType"))
        m->setSelectDesc(std::dynamic_pointer_cast<OP_Description>(
            OP_Lib::OP_ReadDescription(QStringLiteral("get (LovType_Name) @(LovType=(0-2,4)) by (LovType)"))));
}

void clsEditField::AddNew(const rt::CollectionPtr& Defaults)
{
    mObj->AddNew(Defaults);
    openedName_.clear();
    rt::tryRun([&] { OfferValueLists(); });
    const rt::Variant next = QX_Lib::QXLookup(QStringLiteral("MIN(Seq_No)"), QStringLiteral("SetFields"),
                                              QStringLiteral("Entity=") + fieldTextLiteral(EntityName) +
                                                  QStringLiteral(" AND Seq_No>") + QString::number(LastSeq_No));
    // Between the field last opened and the entity's next one; after the last, a hundred further on.
    const double seq = RecordValues::hasValue(next) ? std::floor((RecordValues::number(next) + LastSeq_No) / 2.0)
                                                     : double(LastSeq_No) + 100;
    if (const QX_DataMemberPtr m = member("Seq_No"))
        m->setValue(rt::Variant(std::int32_t(seq)));
}

void clsEditField::Update()
{
    SaveChecks();
    mObj->Update();
    if (const QX_DataMemberPtr m = member("Seq_No"))
        LastSeq_No = std::int32_t(RecordValues::number(m->Value()));
    if (const QX_DataMemberPtr name = member("Field"))
        openedName_ = RecordValues::text(name->Value());
}

void clsEditField::Delete()
{
    DeleteChecks();
    mObj->Delete();
}

void clsEditField::SaveChecks()
{
    QX_DataMemberPtr type = member("dataType");
    if (!type)
        type = member("Type");
    if (!type)
        return;
    const int typeCode = int(RecordValues::number(type->Value()));
    const QString source = kEditField + QStringLiteral("::Update");
    const QX_DataMemberPtr hasList = member("hasList");
    const QX_DataMemberPtr lovType = member("LovType");
    bool withList = false;
    if (hasList)
        withList = fieldTruth(hasList->Value());
    else if (lovType)
        withList = !lovType->Value().isNull() && !lovType->Value().isEmpty();
    if (withList && lovType && RecordValues::number(lovType->Value()) == 3) {
        const QX_DataMemberPtr name = member("Field");
        const rt::Variant system =
            QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SysFields"),
                             QStringLiteral("Field=") + fieldTextLiteral(name ? RecordValues::text(name->Value()) : QString()));
        if (!RecordValues::hasValue(system))
            rt::raise(16788, source, QStringLiteral("Values list of System type cannot be set by a user"));
    }
    if (withList && typeCode == 12)
        rt::raise(16788, source, QStringLiteral("Comment field cannot have a list of values"));
    const QX_DataMemberPtr width = member("Width");
    if (typeCode == 10 && width && RecordValues::number(width->Value()) > 255 &&
        RecordValues::same(QX_LibGlobals::DB_DatabaseType(), QStringLiteral("ACCESS")))
        rt::raise(16789, source, QStringLiteral("A text field cannot be longer than 255 characters. Please use type 'Comments' instead."));
}

void clsEditField::DeleteChecks()
{
    const QString source = kEditField + QStringLiteral("::Delete");
    const QX_DataMemberPtr nameMember = member("Field");
    const QString name = nameMember ? RecordValues::text(nameMember->Value()).trimmed() : QString();
    const QString required = QStringLiteral("Field %s1 is required by the system and cannot be deleted");
    if (RecordValues::hasValue(QX_Lib::QXLookup(QStringLiteral("Field"), QStringLiteral("SysFields"),
                                                QStringLiteral("Field=") + fieldTextLiteral(name))))
        rt::raise(17877, source, QX_Lib2::FormatString(required, {rt::Variant(name)}));
    if (RecordValues::hasValue(QX_Lib::QXLookup(QStringLiteral("Entity"), QStringLiteral("SetEntities"),
                                                QStringLiteral("Entity=") + fieldTextLiteral(name))))
        rt::raise(17878, source, QX_Lib2::FormatString(required, {rt::Variant(name)}));

    QString feature;
    if (RecordValues::same(name, QStringLiteral("Fax")))
        feature = QStringLiteral("If you delete the \"Fax\" field, you no longer will be able to automatically send faxes from within the program.");
    else if (RecordValues::same(name, QStringLiteral("email")))
        feature = QStringLiteral("If you delete the \"email\" field, you no longer will be able to automatically send e-mails from within the program.");
    if (!feature.isEmpty() &&
        modGlobals::ShowMessage(feature + QStringLiteral("\r\nWould you like to proceed?"), rt::vbOKCancel) != rt::vbOK)
        rt::raise(18000, source, QStringLiteral("Request cancelled"));

    const QString reports = UserReportsUsing(name);
    if (!reports.isEmpty())
        rt::raise(18300, source,
                  QX_Lib2::FormatString(QStringLiteral("Please remove field %s1 from the following custom views and reports: %s2") +
                                            QStringLiteral("\r\nAfter that, return to this screen and remove the field from the database"),
                                        {rt::Variant(name), rt::Variant(reports)}));
}

// The captions of the user reports that use the field, each after a line break.
QString clsEditField::UserReportsUsing(const QString& field) const
{
    const auto rows = std::dynamic_pointer_cast<QX_IRecordset>(QX_LibGlobals2::QX_GetGlobal(QStringLiteral("MenuRecordSet")));
    if (!rows || !rows->Fields() || !rows->Fields()->item("IsUserReport"))
        return QString();
    // A field of one entity only: every user report counts; a shared name only in reports on this entity.
    const bool sole = RecordValues::number(QX_Lib::QXLookup(QStringLiteral("Count(*)"), QStringLiteral("SetFields"),
                                                            QStringLiteral("Field=") + fieldTextLiteral(field))) < 2;
    QString list;
    rt::tryRun([&] { rows->MoveFirst(); });
    for (; !rows->Eof(); rows->MoveNext()) {
        const auto row = rows->Fields();
        auto value = [&](const char* name) {
            const QX_DataMemberPtr m = row->item(name);
            return m ? m->Value() : rt::Variant::null();
        };
        if (!fieldTruth(value("IsUserReport")))
            continue;
        const QString command = RecordValues::text(value("Command"));
        const QString params = RecordValues::text(value("Params"));
        OP_ExpressionsPtr parameters;
        bool counted = sole;
        if (!counted && !command.trimmed().isEmpty() &&
            QStringLiteral("cmdDetailsEdit cmdDetailsView2 cmdListEdit cmdListView").contains(command.trimmed(), Qt::CaseInsensitive)) {
            parameters = OP_Lib::OP_GetParameters(command, params);
            counted = parameters && parameters->Count() >= 1 &&
                      RecordValues::same(fieldDetailsEntity(parameters->item(1)), EntityName);
        }
        if (!counted)
            continue;
        if (!parameters)
            parameters = OP_Lib::OP_GetParameters(command, params);
        auto vars = OP_Expressions::create();
        OP_Lib::OP_GetListOfVariablesM(parameters, vars, false, false);
        for (const OP_ExpressionPtr& v : *vars) {
            if (RecordValues::same(OP_Expression::textOf(v), field)) {
                list += QStringLiteral("\r\n") + RecordValues::text(value("Caption"));
                break;
            }
        }
    }
    return list;
}

void clsEditField::mFields_DataChanged(const QX_DataMemberPtr& Field)
{
    if (!Field)
        return;
    const QString name = Field->Name();
    if (RecordValues::same(name, QStringLiteral("Field"))) {
        try {
            CheckFieldName(RecordValues::text(Field->Value()), openedName_, true);
        } catch (const rt::RuntimeError& e) {
            modGlobals::ShowMessage(e.description(), rt::vbOKOnly);
            Field->setIsError(true);
            Field->RefreshScreen();
            return;
        }
        KeepName(Field);
        rt::runIgnoringErrors({
            [&] {
                if (const QX_DataMemberPtr caption = member("Field_Name")) {
                    caption->setValue(Field->Value());
                    caption->RefreshScreen();
                }
            },
            [&] {
                if (const QX_DataMemberPtr entity = member("Entity"))
                    entity->RefreshScreen();
            },
        });
        return;
    }
    if (RecordValues::same(name, QStringLiteral("Type")) || RecordValues::same(name, QStringLiteral("dataType"))) {
        const int type = int(RecordValues::number(Field->Value()));
        rt::runIgnoringErrors({
            [&] {
                const QX_DataMemberPtr format = member("Format");
                if (type == 7 && format && RecordValues::text(format->Value()).trimmed().isEmpty()) {
                    format->setValue(rt::Variant(QStringLiteral("$0")));
                    format->RefreshScreen();
                }
            },
            [&] {
                const int width = WidthOfType(type, true);
                const QX_DataMemberPtr m = member("Width");
                if (width > 0 && m) {
                    m->setValue(rt::Variant(std::int16_t(width)));
                    m->RefreshScreen();
                }
            },
        });
        ApplyTypeFlags();
        return;
    }
    if (RecordValues::same(name, QStringLiteral("LovType"))) {
        // "No list" takes the list away; another kind gives the field one, where its type may have one.
        rt::tryRun([&] {
            const QX_DataMemberPtr hasList = member("hasList");
            if (!hasList || !hasList->isUpdateable() || Field->Value().isNull() || Field->Value().isEmpty())
                return;
            hasList->setValue(rt::Variant(RecordValues::number(Field->Value()) != 0));
            hasList->RefreshScreen();
        });
        return;
    }
    if (RecordValues::same(name, QStringLiteral("Visible")) && !fieldTruth(Field->Value())) {
        if (const QX_DataMemberPtr filter = member("IncInFilter")) {
            filter->setValue(rt::Variant(false));
            filter->RefreshScreen();
        }
        return;
    }
    if (RecordValues::same(name, QStringLiteral("IncInFilter")) && fieldTruth(Field->Value())) {
        if (const QX_DataMemberPtr visible = member("Visible")) {
            visible->setValue(rt::Variant(true));
            visible->RefreshScreen();
        }
    }
}

void clsEditField::ApplyTypeFlags()
{
    QX_DataMemberPtr typeMember = member("dataType");
    if (!typeMember)
        typeMember = member("Type");
    const int type = typeMember ? int(RecordValues::number(typeMember->Value())) : 0;
    rt::runIgnoringErrors({
        [&] {
            const QX_DataMemberPtr m = member("hasList");
            if (!m)
                return;
            const bool none = fieldIsOneOf(type, {4, 6, 7, 81, 1, 12, 82});
            if (none)
                m->setValue(rt::Variant(false));
            m->setIsUpdateable(!none);
            m->RefreshScreen();
        },
        [&] {
            const QX_DataMemberPtr m = member("Format");
            if (!m)
                return;
            const bool formatted = fieldIsOneOf(type, {4, 3, 6, 7});
            if (!formatted)
                m->setValue(rt::Variant(QString()));
            m->setIsUpdateable(formatted);
            m->RefreshScreen();
        },
        [&] {
            const QX_DataMemberPtr m = member("IncInFilter");
            if (!m)
                return;
            if (type == 12)
                m->setValue(rt::Variant(false));
            m->setIsUpdateable(type != 12);
            m->RefreshScreen();
        },
    });
}

const rt::MemberTable* clsEditField::memberTable() const
{
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using E = clsEditField;
        t.property<E>("mObj", [](E& s) { return rt::Variant(rt::ObjectPtr(s.mObj)); });
        t.property<E>("LastSeq_No", [](E& s) { return rt::Variant(s.LastSeq_No); });
        t.property<E>("EntityName", [](E& s) { return rt::Variant(s.EntityName); });
        t.property<E>("mFields", [](E& s) { return s.mFields ? rt::Variant(rt::ObjectPtr(s.mFields)) : rt::Variant::nothing(); });
        QX_AppObjectMembers::Publish<E>(t);
        return t;
    }();
    return &table;
}

}  // namespace Clientbook
