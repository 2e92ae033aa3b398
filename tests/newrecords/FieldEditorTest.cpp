// The editors of designed fields and of import field maps: the place of a new field, the checks of a
// typed name, what a type brings, the visibility pair, and the checks before a field is saved or
// deleted; on a copy of the new-database template with a small entity "Widget" of three fields.
#include "salesandcomms/RecordEditorFixture.h"

#include "contacts/records/clsEditField.h"
#include "contacts/records/clsEditFieldMap.h"
#include "datalib/engine/ObjGeneral.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_IRecordset.h"
#include "datalib/engine/QX_Lib.h"
#include "framework/core/KGUI_IMenus.h"
#include "platform/runtime/RuntimeError.h"
#include "support/NameLengthCases.h"

using Clientbook::clsEditField;
using Clientbook::clsEditFieldMap;

class FieldEditorTest : public RecordEditorFixture {
protected:
    void SetUp() override
    {
        RecordEditorFixture::SetUp();
        open({QStringLiteral("INSERT INTO SetFields (Entity, Field, Field_Name, Type, Width, Seq_No) VALUES "
                             "('Widget', 'Alpha', 'Alpha', 10, 40, 100), ('Widget', 'Beta', 'Beta', 4, 6, 200), "
                             "('Widget', 'Gamma', 'Gamma', 10, 40, 300), ('Widget', 'NewField1', 'New', 10, 40, 400), "
                             "('Widget', 'User_Modified', 'Modified By', 10, 20, 500), ('Other', 'Alpha', 'Alpha', 10, 40, 100)")});
        boxes().prompts.clear();
    }
    // The field editor on one SetFields row, opened for editing.
    std::shared_ptr<clsEditField> editorOn(const QString& entity, const QString& field)
    {
        auto ed = clsEditField::create();
        bind(ed, recordSet(QStringLiteral("SELECT * FROM SetFields WHERE Entity='") + entity + QStringLiteral("' AND Field='") + field + "'"),
             QStringLiteral("get (Field Details (Field_Name)) @(Entity=\"") + entity + QStringLiteral("\")"));
        ed->Edit();
        return ed;
    }
    // The error a step raises: "number text", or "" when none.
    static QString errorOf(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const rt::RuntimeError& e) {
            return QString::number(e.number()) + QLatin1Char(' ') + e.description();
        }
        return QString();
    }
};

TEST_F(FieldEditorTest, BindTakesTheEntityAndMakesMembersMandatory)
{
    const auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("Beta"));
    EXPECT_EQ(ed->EntityName, QStringLiteral("Widget"));
    EXPECT_EQ(ed->LastSeq_No, 200);
    EXPECT_TRUE(ed->mObj->entName.isEmpty()) << "the key comes from the table's object";
    EXPECT_FALSE(ed->mObj->CanAddNew);
    for (const char* name : {"Field", "Field_Name", "Width", "Seq_No", "Visible"})
        EXPECT_TRUE(member(*ed, name)->isMandatory()) << name;
    // Names within "Format LovType DefValue" are optional ("Type" among them).
    for (const char* name : {"Format", "LovType", "DefValue", "Type"})
        EXPECT_FALSE(member(*ed, name)->isMandatory()) << name;
}

TEST_F(FieldEditorTest, ANewFieldGoesBetweenTheOpenedFieldAndTheNext)
{
    struct Case {
        const char* opened;
        int seq;
    };
    const Case cases[] = {{"Alpha", 150}, {"Beta", 250}, {"User_Modified", 600}};
    for (const Case& c : cases) {
        auto ed = editorOn(QStringLiteral("Widget"), QString::fromUtf8(c.opened));
        ed->AddNew(nullptr);
        EXPECT_EQ(number(*ed, "Seq_No"), c.seq) << c.opened;
    }
    // After a save the new field is the one to follow.
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("Gamma"));
    ed->LastSeq_No = 300;
    run(QStringLiteral("DELETE FROM SetFields WHERE Entity='Widget' AND Seq_No>300"));
    ed->AddNew(nullptr);
    EXPECT_EQ(number(*ed, "Seq_No"), 400) << "after the last field";
}

TEST_F(FieldEditorTest, NamesAreCheckedAsTheyAreTyped)
{
    struct Case {
        const char* name;
        const char* error;  // "" when accepted
    };
    const QString start = QStringLiteral("19999 Please make Field start with a letter.");
    const QString plain =
        QStringLiteral("19999 Please make Field contain letters and digits and start with a letter, without spaces or special characters.");
    const Case cases[] = {
        {"Fax2", ""},
        {"Surname", ""},
        {"NewField1", ""},  // its own name
        {"  ", ""},         // blank: no check
        {"**BLANK**", "S"},  // the blank marker is no name
        {"Order", "19999 A field may not be called 'Order'. Please enter another name."},
        {"Tom", "19999 A field may not be called 'Tom'. Please enter another name."},
        {"Ate", "19999 A field may not be called 'Ate'. Please enter another name."},
        {"2Fax", "S"},
        {".Fax", "S"},
        {"a b", "P"},
        {"x\"y", "P"},
        {"[x]", "P"},
        {"Fax!", "P"},
        {"a&b", "P"},
        {"Cost$", ""},
        {"a#b", "P"},
        {"a:b", "P"},
        {"k\n", "P"},   // a control character, even where trimming would drop it
        {"\tk", "P"},
        {"\"Quoted\"", "P"},
        {"Fax-2", "P"},
        // Names of any script: the structure engine quotes them.
        {"Größe", ""},
        {"Straße", ""},
        {"Имя", ""},
        // A combining mark belongs to the letter or digit before it (Devanagari and Thai vowel signs
        // and tone marks, a decomposed accent), never first nor after a blank or "_".
        {"e\u0301t\u00e9", ""},
        {"\u0928\u093E\u092E", ""},
        {"\u0E0A\u0E37\u0E48\u0E2D", ""},
        {"Cafe\u0301", ""},
        {"x2\u20DD", ""},                    // an enclosing mark after a digit
        {"\u0301Cafe", "S"},
        {"\u093E\u092E", "S"},
        {"a_\u0301", "P"},
        {"\U0001D7CFx", "S"},                // a digit outside the Basic Multilingual Plane
        {"\U0001D49Cx", ""},                 // a letter outside it
        {"a\u00a0b", "P"},                   // a no-break space is a blank
        {"Alpha", "19999 Field with this name already exists in the database."},  // a field of two entities
        {"Customer_Name", "19999 Field with this name already exists in the database."},
        {"MenuItem", "19997 Name MenuItem is used by the system. Please find another name."},
    };
    for (const Case& c : cases) {
        QString expected = QString::fromUtf8(c.error);
        if (expected == QLatin1String("S"))
            expected = start;
        else if (expected == QLatin1String("P"))
            expected = plain;
        EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(QString::fromUtf8(c.name), QStringLiteral("NewField1"), true); }), expected)
            << c.name;
    }
    // A name of 65 characters is too long for a column, in any script, and the refusal says so; a name
    // both too long and holding a character no name may hold is refused for that character.
    const struct {
        const char* what;
        QString name;
        bool fieldEditor;
        QString error;
    } lengths[] = {
        {"64 Latin letters", QStringLiteral("F") + QString(63, QLatin1Char('x')), true, QString()},
        {"65 Latin letters", QStringLiteral("F") + QString(64, QLatin1Char('x')), true,
         QStringLiteral("19999 Please make Field no longer than 64 characters.")},
        {"65 letters \u00df", QString(65, QChar(0x00DF)), true, QStringLiteral("19999 Please make Field no longer than 64 characters.")},
        {"64 Hindi letters", QString(64, QChar(0x0915)), true, QString()},
        {"65 Hindi letters", QString(65, QChar(0x0915)), true, QStringLiteral("19999 Please make Field no longer than 64 characters.")},
        {"65 Hindi letters in the field map", QString(65, QChar(0x0915)), false,
         QStringLiteral("19999 Please make Field no longer than 64 characters")},
        {"65 Latin letters in the field map", QStringLiteral("F") + QString(64, QLatin1Char('x')), false,
         QStringLiteral("19999 Please make Field no longer than 64 characters")},
        {"too long with a bracket", QStringLiteral("F[") + QString(64, QLatin1Char('x')), true, plain},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(c.name, QString(), c.fieldEditor); }), c.error) << c.what;
}

TEST_F(FieldEditorTest, TheFieldMapsChecksHaveNoFullStopNorReservedWords)
{
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {
        {"2Fax", "19999 Please make Field start with a letter"},
        {"a b", "19999 Please make Field contain letters and digits and start with a letter, without spaces or special characters"},
        {"[x]", "19999 Please make Field contain letters and digits and start with a letter, without spaces or special characters"},
        {"Customer_Name", "19999 Field with this name already exists in the database"},
        {"Order", ""},
        {"MenuItem", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(QString::fromUtf8(c.name), QString(), false); }), QString::fromUtf8(c.error))
            << c.name;
}

// A no-break, figure or ideographic space counts as a blank: with one around it the name of an existing
// field is refused as with a blank, and a name accepted is kept without it.
TEST_F(FieldEditorTest, UnicodeSpacesAroundANameAreBlanks)
{
    const QString exists = QStringLiteral("Field with this name already exists in the database");
    const long fields = count("SELECT COUNT(*) FROM SetFields");
    const struct {
        char16_t space;
        const char* what;
    } spaces[] = {{u' ', "blank"}, {u'\u00a0', "no-break space"}, {u'\u2007', "figure space"}, {u'\u3000', "ideographic space"}};
    for (const auto& sp : spaces) {
        for (const bool leading : {true, false}) {
            const QString space(QChar(sp.space));
            const QString name = leading ? space + QStringLiteral("Alpha") : QStringLiteral("Alpha") + space;
            SCOPED_TRACE(std::string(sp.what) + (leading ? " before" : " after"));
            EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(name, QStringLiteral("NewField1"), true); }),
                      QStringLiteral("19999 ") + exists + QLatin1Char('.'));
            EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(name, QString(), false); }), QStringLiteral("19999 ") + exists);
            // Typed into the field editor: refused, shown in error, nothing stored beside "Alpha".
            auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
            boxes().prompts.clear();
            type(*ed, "Field", rt::Variant(name));
            EXPECT_EQ(boxes().prompts, QStringList{exists + QLatin1Char('.')});
            EXPECT_TRUE(member(*ed, "Field")->isError());
            // Between two letters it is a blank too: no name holds one.
            EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(QStringLiteral("Al") + space + QStringLiteral("pha"), QString(), true); }),
                      QStringLiteral("19999 Please make Field contain letters and digits and start with a letter, without spaces or special "
                                     "characters."));
            // A new name, and a field's own name, are taken and kept without the space.
            for (const char* kept : {"Delta", "NewField1"}) {
                auto renamed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
                boxes().prompts.clear();
                const QString typed = leading ? space + QLatin1String(kept) : QLatin1String(kept) + space;
                type(*renamed, "Field", rt::Variant(typed));
                EXPECT_TRUE(boxes().prompts.isEmpty()) << kept;
                EXPECT_FALSE(member(*renamed, "Field")->isError()) << kept;
                EXPECT_EQ(text(*renamed, "Field"), QLatin1String(kept));
                EXPECT_EQ(text(*renamed, "Field_Name"), QLatin1String(kept));
            }
        }
    }
    // A C1 control character ("next line") is no blank: refused like a line feed.
    EXPECT_EQ(errorOf([] { clsEditField::CheckFieldName(QStringLiteral("Delta\u0085"), QString(), true); }),
              QStringLiteral("19999 Please make Field contain letters and digits and start with a letter, without spaces or special "
                             "characters."));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields"), fields) << "nothing stored";
}

// A character that shows nothing (Unicode's default-ignorable code points, the Hangul and braille
// fillers) has no place in a name: before, after or inside the name of an existing field it would make
// a second column that looks like the first. Both editors refuse it with their form text, and nothing
// is stored.
TEST_F(FieldEditorTest, CharactersThatShowNothingAreRefusedInNames)
{
    const QString plain =
        QStringLiteral("Please make Field contain letters and digits and start with a letter, without spaces or special characters");
    const char32_t invisible[] = {
        0x00AD, 0x034F, 0x061C, 0x115F, 0x1160, 0x17B4, 0x17B5, 0x180B, 0x180F, 0x200B, 0x200F, 0x202A, 0x202E,
        0x2060, 0x2064, 0x206F, 0x3164, 0xFE00, 0xFE0F, 0xFEFF, 0xFFA0, 0xFFF0, 0xFFF8, 0x1BCA0, 0x1BCA3,
        0x1D173, 0x1D17A, 0xE0000, 0xE0001, 0xE0041, 0xE0FFF, 0x2800,
    };
    const long fields = count("SELECT COUNT(*) FROM SetFields");
    const long maps = count("SELECT COUNT(*) FROM SetMapping");
    auto fieldEditor = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
    auto mapEditor = clsEditFieldMap::create();
    bind(mapEditor, recordSet(QStringLiteral("SELECT 'Web' AS Map, 'Customer' AS Entity, 'Country' AS Field, "
                                             "NULL AS ExtField, NULL AS DefValue FROM ZuRez_Dummy")),
         QStringLiteral("get (Field Details (Map, Entity, ExtField, DefValue)) @(Map=\"Web\")"));
    mapEditor->Edit();
    for (const char32_t cp : invisible) {
        const QString c = QStringView(QChar::fromUcs4(cp)).toString();  // fromUcs4 of a text would drop U+FEFF as a byte-order mark
        for (const QString& name : {c + QStringLiteral("Alpha"), QStringLiteral("Alpha") + c, QStringLiteral("Al") + c + QStringLiteral("pha"),
                                    c + QStringLiteral("Delta"), QStringLiteral("Delta") + c}) {
            SCOPED_TRACE(QStringLiteral("U+%1 in ").arg(uint(cp), 4, 16, QLatin1Char('0')).toUpper().toStdString() +
                         QString(name).remove(c).toStdString());
            EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(name, QStringLiteral("NewField1"), true); }),
                      QStringLiteral("19999 ") + plain + QLatin1Char('.'));
            EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(name, QString(), false); }), QStringLiteral("19999 ") + plain);
            boxes().prompts.clear();
            type(*fieldEditor, "Field", rt::Variant(name));
            EXPECT_EQ(boxes().prompts, QStringList{plain + QLatin1Char('.')});
            EXPECT_TRUE(member(*fieldEditor, "Field")->isError());
            EXPECT_EQ(text(*fieldEditor, "Field_Name"), QStringLiteral("New")) << "the caption does not follow";
            boxes().prompts.clear();
            type(*mapEditor, "Field", rt::Variant(name));
            EXPECT_EQ(boxes().prompts, QStringList{plain});
            EXPECT_TRUE(member(*mapEditor, "Field")->isError());
        }
    }
    // The same names without the invisible character pass where they are new.
    boxes().prompts.clear();
    type(*fieldEditor, "Field", rt::Variant(QStringLiteral("Delta")));
    EXPECT_TRUE(boxes().prompts.isEmpty());
    EXPECT_FALSE(member(*fieldEditor, "Field")->isError());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields"), fields) << "nothing stored";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping"), maps) << "nothing stored";
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetFields WHERE Field LIKE '%Alpha%' AND Field<>'Alpha'"), 0);
}

// A name at the edge of its length, in Latin, Hindi and Thai, spelt composed or decomposed, typed into
// either editor's name box: the box takes it whole (no limit of its own drops a letter or a mark), and
// the name counted composed is taken, composed, or refused for its length, whatever its spelling.
TEST_F(FieldEditorTest, ANameIsCountedComposedInBothEditors)
{
    const QString tooLong = QStringLiteral("Please make Field no longer than 64 characters");
    auto mapEditor = clsEditFieldMap::create();
    bind(mapEditor, recordSet(QStringLiteral("SELECT 'Web' AS Map, 'Customer' AS Entity, 'Country' AS Field, "
                                             "NULL AS ExtField, NULL AS DefValue FROM ZuRez_Dummy")),
         QStringLiteral("get (Field Details (Map, Entity, ExtField, DefValue)) @(Map=\"Web\")"));
    mapEditor->Edit();
    for (const auto& c : nametest::nameLengthCases()) {
        SCOPED_TRACE(c.what);
        auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
        EXPECT_EQ(member(*ed, "Field")->Field()->width(), 0) << "the name box has no limit of its own";
        boxes().prompts.clear();
        type(*ed, "Field", rt::Variant(c.name));
        type(*mapEditor, "Field", rt::Variant(c.name));
        EXPECT_EQ(boxes().prompts, c.fits ? QStringList() : QStringList({tooLong + QLatin1Char('.'), tooLong}));
        for (const auto& editor : {std::static_pointer_cast<QX_IAppObject>(ed), std::static_pointer_cast<QX_IAppObject>(mapEditor)}) {
            EXPECT_EQ(member(*editor, "Field")->isError(), !c.fits);
            if (c.fits)
                EXPECT_EQ(text(*editor, "Field"), c.name.normalized(QString::NormalizationForm_C));
        }
    }
}

// Names of other scripts are taken by both editors with their combining marks, and kept composed
// (Unicode's form C): "Café" typed with a combining accent is the name "Café", and a field stored
// decomposed by another program is the same name as the composed one typed here.
TEST_F(FieldEditorTest, NamesInAnyScriptKeepTheirMarksAndAreKeptComposed)
{
    const struct {
        QString typed;
        QString kept;
    } names[] = {
        {QStringLiteral("\u0928\u093E\u092E"), QStringLiteral("\u0928\u093E\u092E")},
        {QStringLiteral("\u0E0A\u0E37\u0E48\u0E2D"), QStringLiteral("\u0E0A\u0E37\u0E48\u0E2D")},
        {QStringLiteral("Caf\u00E9"), QStringLiteral("Caf\u00E9")},
        {QStringLiteral("Cafe\u0301"), QStringLiteral("Caf\u00E9")},
    };
    auto mapEditor = clsEditFieldMap::create();
    bind(mapEditor, recordSet(QStringLiteral("SELECT 'Web' AS Map, 'Customer' AS Entity, 'Country' AS Field, "
                                             "NULL AS ExtField, NULL AS DefValue FROM ZuRez_Dummy")),
         QStringLiteral("get (Field Details (Map, Entity, ExtField, DefValue)) @(Map=\"Web\")"));
    mapEditor->Edit();
    for (const auto& n : names) {
        SCOPED_TRACE(n.typed.toStdString());
        auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
        boxes().prompts.clear();
        type(*ed, "Field", rt::Variant(n.typed));
        type(*mapEditor, "Field", rt::Variant(n.typed));
        EXPECT_TRUE(boxes().prompts.isEmpty()) << boxes().prompts.join(" | ").toStdString();
        for (const auto& editor : {std::static_pointer_cast<QX_IAppObject>(ed), std::static_pointer_cast<QX_IAppObject>(mapEditor)}) {
            EXPECT_FALSE(member(*editor, "Field")->isError());
            EXPECT_EQ(text(*editor, "Field"), n.kept);
        }
        EXPECT_EQ(text(*ed, "Field_Name"), n.kept) << "the caption follows";
    }
    // Stored decomposed, the name is found by either spelling; its own row may keep it.
    run(QStringLiteral("UPDATE SetFields SET Field = 'Cafe\u0301' WHERE Entity = 'Widget' AND Field = 'Gamma'"));
    for (const QString& typed : {QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301")}) {
        EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(typed, QStringLiteral("NewField1"), true); }),
                  QStringLiteral("19999 Field with this name already exists in the database."));
        EXPECT_EQ(errorOf([&] { clsEditField::CheckFieldName(typed, QStringLiteral("Cafe\u0301"), true); }), QString());
    }
}

TEST_F(FieldEditorTest, ARefusedNameIsShownMarkedAndKept)
{
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
    ASSERT_TRUE(member(*ed, "Field")->isUpdateable()) << "a field not created yet may be renamed";
    type(*ed, "Field", rt::Variant(QStringLiteral("Tom")));
    ASSERT_EQ(boxes().prompts.size(), 1);
    EXPECT_EQ(boxes().prompts[0], QStringLiteral("A field may not be called 'Tom'. Please enter another name."));
    EXPECT_TRUE(member(*ed, "Field")->isError());
    EXPECT_EQ(text(*ed, "Field"), QStringLiteral("Tom"));
    EXPECT_EQ(text(*ed, "Field_Name"), QStringLiteral("New"));

    type(*ed, "Field", rt::Variant(QStringLiteral("Fax2")));
    EXPECT_EQ(boxes().prompts.size(), 1);
    EXPECT_FALSE(member(*ed, "Field")->isError());
    EXPECT_EQ(text(*ed, "Field_Name"), QStringLiteral("Fax2"));

    // A created field keeps its name and its type.
    auto created = editorOn(QStringLiteral("Customer"), QStringLiteral("Phone"));
    EXPECT_FALSE(member(*created, "Field")->isUpdateable());
    EXPECT_FALSE(member(*created, "Type")->isUpdateable());
    EXPECT_TRUE(member(*ed, "Type")->isUpdateable());
    // A renamed field not created yet may be renamed again: a typo is mended before it is applied.
    auto renamed = editorOn(QStringLiteral("Widget"), QStringLiteral("Gamma"));
    EXPECT_TRUE(member(*renamed, "Field")->isUpdateable());
    EXPECT_TRUE(member(*renamed, "Type")->isUpdateable());
}

TEST_F(FieldEditorTest, ATypeBringsItsWidthFormatAndFlags)
{
    struct Case {
        int type;
        int width;           // the width after (40 the width before)
        const char* format;  // after, from a blank format
        bool formatOpen, listOpen, filterOpen;
    };
    const Case cases[] = {
        {7, 6, "$0", true, false, true},   {10, 40, "", false, true, true}, {1, 3, "", false, false, true},
        {3, 4, "", true, true, true},      {4, 6, "", true, false, true},   {6, 6, "", true, false, true},
        {81, 100, "", false, false, true}, {82, 100, "", false, false, true}, {12, 40, "", false, false, false},
        {8, 40, "", false, true, true},    {91, 40, "", false, true, true},
    };
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("NewField1"));
    for (const Case& c : cases) {
        hold(*ed, "Width", rt::Variant(std::int16_t(40)));
        hold(*ed, "Format", rt::Variant(QString()));
        hold(*ed, "hasList", rt::Variant(true));
        hold(*ed, "IncInFilter", rt::Variant(true));
        type(*ed, "Type", rt::Variant(std::int16_t(c.type)));
        EXPECT_EQ(number(*ed, "Width"), c.width) << c.type;
        EXPECT_EQ(text(*ed, "Format"), QString::fromUtf8(c.format)) << c.type;
        EXPECT_EQ(member(*ed, "Format")->isUpdateable(), c.formatOpen) << c.type;
        EXPECT_EQ(member(*ed, "hasList")->isUpdateable(), c.listOpen) << c.type;
        EXPECT_EQ(member(*ed, "hasList")->Value().toBool(), c.listOpen) << c.type << ": a closed list is switched off";
        EXPECT_EQ(member(*ed, "IncInFilter")->isUpdateable(), c.filterOpen) << c.type;
        EXPECT_EQ(member(*ed, "IncInFilter")->Value().toBool(), c.filterOpen) << c.type;
    }
    // A format already there stays.
    hold(*ed, "Format", rt::Variant(QStringLiteral("0.00")));
    type(*ed, "Type", rt::Variant(std::int16_t(7)));
    EXPECT_EQ(text(*ed, "Format"), QStringLiteral("0.00"));
}

TEST_F(FieldEditorTest, AHiddenFieldLeavesTheFilterAndAFilterFieldIsShown)
{
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("Alpha"));
    type(*ed, "IncInFilter", rt::Variant(true));
    type(*ed, "Visible", rt::Variant(false));
    EXPECT_FALSE(member(*ed, "IncInFilter")->Value().toBool());
    type(*ed, "IncInFilter", rt::Variant(true));
    EXPECT_TRUE(member(*ed, "Visible")->Value().toBool());
    // The other changes leave the partner alone.
    type(*ed, "Visible", rt::Variant(true));
    type(*ed, "IncInFilter", rt::Variant(false));
    EXPECT_TRUE(member(*ed, "Visible")->Value().toBool());
}

TEST_F(FieldEditorTest, SaveChecks)
{
    struct Case {
        int type;
        int width;
        bool hasList;
        int lovType;
        const char* dbType;
        const char* error;
    };
    const Case cases[] = {
        {10, 40, true, 3, "ACCESS", "16788 Values list of System type cannot be set by a user"},
        {10, 40, false, 3, "ACCESS", ""},  // no list: the kind does not matter
        {10, 40, true, 1, "ACCESS", ""},
        {12, 40, true, 1, "ACCESS", "16788 Comment field cannot have a list of values"},
        {10, 300, false, 0, "ACCESS", "16789 A text field cannot be longer than 255 characters. Please use type 'Comments' instead."},
        {10, 255, false, 0, "ACCESS", ""},
        {10, 300, false, 0, "SQLSRV", ""},
        {12, 300, false, 0, "ACCESS", ""},
    };
    const QString kind = QX_LibGlobals::DB_DatabaseType();
    for (const Case& c : cases) {
        auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("Gamma"));
        hold(*ed, "Type", rt::Variant(std::int16_t(c.type)));
        hold(*ed, "Width", rt::Variant(std::int16_t(c.width)));
        hold(*ed, "hasList", rt::Variant(c.hasList));
        hold(*ed, "LovType", rt::Variant(std::int16_t(c.lovType)));
        QX_LibGlobals::setDB_DatabaseType(QString::fromUtf8(c.dbType));
        const QString error = errorOf([&] { ed->Update(); });
        QX_LibGlobals::setDB_DatabaseType(kind);
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.type << " " << c.width << " " << c.lovType << " " << c.dbType;
        const int stored = scalar("SELECT Width FROM SetFields WHERE Entity='Widget' AND Field='Gamma'").toLong();
        EXPECT_EQ(stored, *c.error ? 40 : c.width) << "written only when accepted";
        run(QStringLiteral("UPDATE SetFields SET Width=40, Type=10, hasList=0, LovType=0 WHERE Entity='Widget' AND Field='Gamma'"));
    }
    // A system field may have the system's list.
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("User_Modified"));
    hold(*ed, "hasList", rt::Variant(true));
    hold(*ed, "LovType", rt::Variant(std::int16_t(3)));
    EXPECT_EQ(errorOf([&] { ed->Update(); }), QString());
    EXPECT_EQ(ed->LastSeq_No, 500);
}

TEST_F(FieldEditorTest, DeleteChecks)
{
    struct Case {
        const char* entity;
        const char* field;
        int answer;  // to the question, 0 when none is asked
        const char* error;
    };
    const Case cases[] = {
        {"Widget", "User_Modified", 0, "17877 Field User_Modified is required by the system and cannot be deleted"},
        {"Sale", "Customer", 0, "17878 Field Customer is required by the system and cannot be deleted"},
        {"Customer", "Fax", rt::vbCancel, "18000 Request cancelled"},
        {"Customer", "email", rt::vbCancel, "18000 Request cancelled"},
        {"Customer", "Fax", rt::vbOK, ""},
        {"Widget", "Beta", 0, ""},
    };
    for (const Case& c : cases) {
        boxes().prompts.clear();
        if (c.answer)
            boxes().answers.enqueue(c.answer);
        const QString where = QStringLiteral(" FROM SetFields WHERE Entity='") + c.entity + "' AND Field='" + c.field + "'";
        auto ed = editorOn(QString::fromUtf8(c.entity), QString::fromUtf8(c.field));
        EXPECT_EQ(errorOf([&] { ed->Delete(); }), QString::fromUtf8(c.error)) << c.field;
        EXPECT_EQ(boxes().prompts.size(), c.answer ? 1 : 0) << c.field;
        EXPECT_EQ(count("SELECT COUNT(*)" + where), *c.error ? 1 : 0) << c.field;
    }
}

TEST_F(FieldEditorTest, TheFaxAndEmailQuestionsSayWhatIsLost)
{
    struct Case {
        const char* field;
        const char* question;
    };
    const Case cases[] = {
        {"Fax", "If you delete the \"Fax\" field, you no longer will be able to automatically send faxes from within the program.\r\n"
                "Would you like to proceed?"},
        {"email", "If you delete the \"email\" field, you no longer will be able to automatically send e-mails from within the program.\r\n"
                  "Would you like to proceed?"},
    };
    for (const Case& c : cases) {
        boxes().prompts.clear();
        boxes().answers.enqueue(rt::vbCancel);
        auto ed = editorOn(QStringLiteral("Customer"), QString::fromUtf8(c.field));
        EXPECT_EQ(errorOf([&] { ed->Delete(); }).left(5), QStringLiteral("18000"));
        ASSERT_EQ(boxes().prompts.size(), 1);
        EXPECT_EQ(boxes().prompts[0], QString::fromUtf8(c.question));
        EXPECT_EQ(boxes().styles.value(0) & 7, rt::vbOKCancel);
    }
}

TEST_F(FieldEditorTest, AFieldThatAUserReportUsesIsNotDeleted)
{
    run(QStringLiteral("INSERT INTO ZuRez_Menus (MenuItem, Menu, Seq_No, Caption, Command, Params, IsUserReport) VALUES "
                       "('Item_R_10', 'Menu_Dynamic_Reports', 910, 'Customers by company', 'cmdListView', "
                       "'get (Num_Customer) @() by (Company), ()', -1), "
                       "('Item_R_20', 'Menu_Dynamic_Reports', 920, 'Not a report', 'cmdListView', "
                       "'get (Num_Customer) @() by (Company, Phone), ()', 0), "
                       "('Item_R_30', 'Menu_Dynamic_Reports', 930, 'Phones of customers', 'cmdListEdit', "
                       "'get (Customer Details (Customer_Name, Phone)) @(), ()', -1), "
                       "('Item_R_40', 'Menu_Dynamic_Reports', 940, 'Phones of contacts', 'cmdListEdit', "
                       "'get (Contact Details (Contact_Name, Phone)) @(), ()', -1), "
                       "('Item_R_50', 'Menu_Dynamic_Reports', 950, 'Customers by phone', 'cmdListView', "
                       "'get (Num_Customer) @() by (Phone), ()', -1)"));
    KGUI_IMenus::Current()->LoadMenuRecordSet();
    struct Case {
        const char* entity;
        const char* field;
        const char* reports;  // the captions listed, "" when it may go
    };
    const Case cases[] = {
        {"Customer", "Company", "\r\nCustomers by company"},  // one entity's field: every user report counts
        {"Customer", "Phone", "\r\nPhones of customers"},     // a shared name: only the details of this entity
        {"Contact", "Phone", "\r\nPhones of contacts"},
        {"Widget", "NewField1", ""},
    };
    for (const Case& c : cases) {
        auto ed = editorOn(QString::fromUtf8(c.entity), QString::fromUtf8(c.field));
        const QString error = errorOf([&] { ed->Delete(); });
        const QString where = QStringLiteral("SELECT COUNT(*) FROM SetFields WHERE Entity='") + c.entity + "' AND Field='" + c.field + "'";
        if (!*c.reports) {
            EXPECT_EQ(error, QString()) << c.field;
            EXPECT_EQ(count(where), 0);
            continue;
        }
        EXPECT_EQ(error, QStringLiteral("18300 Please remove field ") + c.field + QStringLiteral(" from the following custom views and reports: ") +
                             c.reports + QStringLiteral("\r\nAfter that, return to this screen and remove the field from the database"))
            << c.entity << " " << c.field;
        EXPECT_EQ(count(where), 1);
    }
}

TEST_F(FieldEditorTest, TheLovTypeListOffersTheKindsAUserMaySetAndNoListUndoesAChoice)
{
    run(QStringLiteral("UPDATE SetFields SET LovType=3 WHERE Entity='Widget' AND Field='Beta'"));
    auto ed = editorOn(QStringLiteral("Widget"), QStringLiteral("Beta"));
    EXPECT_FALSE(member(*ed, "LovType")->isUpdateable()) << "the system's kind stays";
    ASSERT_NE(member(*ed, "LovType")->SelectDesc(), nullptr);
    EXPECT_EQ(member(*ed, "LovType")->SelectDesc()->toString(),
              OP_Lib::OP_ReadDescription(QStringLiteral("get (LovType_Name) @(LovType=(0-2,4)) by (LovType)"))->toString());
    // The selection answers from the shipped code table.
    std::shared_ptr<DB_Object> rows;
    const auto desc = std::dynamic_pointer_cast<OP_Description>(member(*ed, "LovType")->SelectDesc()->Copy());
    QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), rows, true);
    const auto set = std::dynamic_pointer_cast<QX_IRecordset>(rows);
    ASSERT_NE(set, nullptr);
    QStringList names;
    for (set->MoveFirst(); !set->Eof(); set->MoveNext())
        names << set->Fields()->item("LovType_Name")->Value().toString();
    EXPECT_EQ(names, (QStringList{"No list", "Values in use", "Values typed in", "Values of a code table"}));

    // A kind chosen gives the field a list; "No list" takes it away again, and both are stored.
    const struct {
        int chosen;
        bool hasList;
    } choices[] = {{2, true}, {0, false}, {4, true}, {0, false}};
    for (const auto& c : choices) {
        auto field = editorOn(QStringLiteral("Widget"), QStringLiteral("Gamma"));
        type(*field, "LovType", rt::Variant(std::int16_t(c.chosen)));
        EXPECT_EQ(member(*field, "hasList")->Value().toBool(), c.hasList) << c.chosen;
        ASSERT_EQ(errorOf([&] { field->Update(); }), QString()) << c.chosen;
        EXPECT_EQ(scalar("SELECT LovType FROM SetFields WHERE Entity='Widget' AND Field='Gamma'").toLong(), c.chosen);
        EXPECT_EQ(scalar("SELECT hasList FROM SetFields WHERE Entity='Widget' AND Field='Gamma'").toBool(), c.hasList) << c.chosen;
    }
}

TEST_F(FieldEditorTest, TheFieldMapEditorChangesOneMapsRowAndInsertsAMissingOne)
{
    auto ed = clsEditFieldMap::create();
    EXPECT_EQ(ed->mObj->tableName, QStringLiteral("SetMapping"));
    EXPECT_TRUE(ed->mObj->insMissing);
    EXPECT_FALSE(ed->mObj->CanAddNew);
    // The shipped maps "Customers" and "email" both map City: a change to one leaves the other alone.
    bind(ed, recordSet(QStringLiteral("SELECT * FROM SetMapping WHERE Map='Customers' AND Field='City'")),
         QStringLiteral("get (Field Details (Map, Entity, ExtField)) @(Map=\"Customers\")"));
    ed->Edit();
    for (const char* name : {"Map", "Field", "Entity"})
        EXPECT_FALSE(member(*ed, name)->isUpdateable()) << name;
    type(*ed, "ExtField", rt::Variant(QStringLiteral("Town")));
    ed->Update();
    EXPECT_EQ(scalar("SELECT ExtField FROM SetMapping WHERE Map='Customers' AND Field='City'").toString(), QStringLiteral("Town"));
    EXPECT_EQ(scalar("SELECT ExtField FROM SetMapping WHERE Map='email' AND Field='City'").toString(), QStringLiteral("City"));

    // A row the screen shows before it is stored: given a heading it is inserted, cleared again it goes,
    // and clearing it when it was never stored is no error.
    bind(ed, recordSet(QStringLiteral("SELECT 'Web' AS Map, 'Customer' AS Entity, 'Country' AS Field, "
                                      "NULL AS ExtField, NULL AS DefValue FROM ZuRez_Dummy")),
         QStringLiteral("get (Field Details (Map, Entity, ExtField, DefValue)) @(Map=\"Web\")"));
    ed->Edit();
    type(*ed, "ExtField", rt::Variant(QStringLiteral("Land")));
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Web' AND Entity='Customer' AND Field='Country' AND ExtField='Land'"), 1);
    type(*ed, "ExtField", rt::Variant());
    ed->Update();
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='Web'"), 0);
    ed->Edit();
    type(*ed, "DefValue", rt::Variant());
    EXPECT_EQ(errorOf([&] { ed->Update(); }), QString());
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='email'"), 7);
}

TEST_F(FieldEditorTest, TheMappingScreenListsTheFieldsOfAMapsEntitiesMappedOrNot)
{
    run(QStringLiteral("INSERT INTO SetMapping (Map, Entity, Field, ExtField) VALUES ('O''Brien', 'Customer', 'City', 'Town'), "
                       "('O''Brien', 'Customer', 'Customer', 'Id')"));
    // "entity.field=external" of every row the rules answer for an enquiry.
    auto rows = [](const QString& enquiry) {
        std::shared_ptr<DB_Object> found;
        const auto desc = std::dynamic_pointer_cast<OP_Description>(OP_Lib::OP_ReadDescription(enquiry));
        QX_Lib::QX_ExtractData(desc, QStringLiteral("QX_RecordSet"), OP_Expressions::create(), found, true);
        const auto set = std::dynamic_pointer_cast<QX_IRecordset>(found);
        QStringList out;
        if (!set)
            return out;
        for (set->MoveFirst(); !set->Eof(); set->MoveNext())
            out << set->Fields()->item("Entity")->Value().toString() + QLatin1Char('.') + set->Fields()->item("Field")->Value().toString() +
                       QLatin1Char('=') + set->Fields()->item("ExtField")->Value().toString();
        return out;
    };
    const QString screen = QStringLiteral("get (Field Details (Map, Entity, Field_Name, ExtField, DefValue)) @(Map=\"O'Brien\"%1)");
    const QStringList all = rows(screen.arg(QString()));
    EXPECT_EQ(all.size(), count("SELECT COUNT(*) FROM SetFields WHERE Entity IN ('Customer', 'Contact', 'Communication', 'Sale', 'Equipment')") + 1)
        << "the designed fields of the map's entity and of the entities that refer to it, and its key's row";
    EXPECT_TRUE(all.contains("Customer.City=Town"));
    EXPECT_EQ(all.mid(0, 3), (QStringList{"Customer.Customer_Name=", "Customer.CNSalutation=", "Customer.CNFirstName="}))
        << "an entity's fields in the designer's order";
    EXPECT_EQ(all.last(), "Customer.Customer=Id") << "after the designed fields";
    EXPECT_TRUE(all.contains("Customer.Phone=")) << "a field not mapped yet";
    EXPECT_TRUE(all.contains("Customer.Customer=Id")) << "a row of a field the designer does not describe";
    const QStringList contacts = rows(screen.arg(QStringLiteral(", Entity=\"Contact\"")));
    EXPECT_EQ(contacts.size(), count("SELECT COUNT(*) FROM SetFields WHERE Entity='Contact'"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM SetMapping WHERE Map='O''Brien'"), 2) << "listing stores nothing";
    // Without a map: the rows of every map.
    EXPECT_EQ(rows(QStringLiteral("get (Field Details (Map, Entity, ExtField)) @()")).size(), count("SELECT COUNT(*) FROM SetMapping"));
}
