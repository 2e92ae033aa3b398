// Fakes for the control-object, prompting and window-helper tests: bound controls without widgets (a
// text control, a check box and a combo over FakeSSDBCombo), a record set over rows of values, a
// converter with one code table, an application that records reported errors and creates what a test
// registers, and the auto-completion services.
#pragma once

#include "datalib/engine/QX_DataMember.h"
#include "datalib/engine/QX_DataMembers.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_IApplication.h"
#include "datalib/engine/QX_IConvert.h"
#include "datalib/engine/QX_IRecordset.h"
#include "framework/core/KGUI_ISelections.h"
#include "framework/views/KGUI_BoundControl.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/RuntimeError.h"
#include "platform/widgets/FakeSSDBCombo.h"
#include <QHash>
#include <QStringList>
#include <exception>
#include <functional>

// A control as a window handle and a bound control; the test plays the user through its members.
class CtlFakeControl : public KGUI_Window, public KGUI_BoundControl {
public:
    // In the initialisers the name in brackets is the parameter, which is moved from; code added
    // to the body would see the member only through this->.
    CtlFakeControl(QString name, QString type) : name(std::move(name)), type(std::move(type)) {}

    QString name;
    QString type;
    QString tag;
    QString text;
    // Set by typeText and setText and cleared through setDataChanged, so the control object has to
    // reset it after showing a value.
    bool dataChanged = false;
    // Stored for the test to read; neither typeText nor setText cuts the text to it.
    int maxLength = 0;
    bool multiLine = false;
    int selStart = 0;
    int selLength = 0;
    int checkValue = 0;
    std::uint32_t backColor = vbWindowBackground;
    std::uint32_t containerBackColor = 0x8000000Fu;
    std::uint32_t foreColor = 0x80000008u;
    SSFontSpec font{QStringLiteral("Arial"), 8.25, false, false};
    QString toolTip;
    // When false, setLocked has no effect, as for a control without such a property.
    bool hasLocked = true;
    bool locked = false;
    // One flag behind both interfaces: setEnabled and setControlEnabled change the same value.
    bool enabled = true;
    bool tabStop = true;
    double width = 1500;
    // Counts focus requests made by code, through SetFocus or FocusControl. The user's gotFocus
    // does not add to it.
    int focusCount = 0;
    int beeps = 0;
    // Set to false to play a control without a label; setLabelBold then returns false and leaves
    // labelBold alone.
    bool hasLabel = true;
    bool labelBold = false;
    // Replaced as a whole by setHandlers. Until then the handlers are unset, which is why the
    // user's actions test each one before calling it.
    Handlers handlers;

    // ---- The user
    void typeText(const QString& t)
    {
        // Changes the text without raising Change; a test that needs the event calls change()
        // itself.
        text = t;
        dataChanged = true;
    }
    void gotFocus() { if (handlers.GotFocus) handlers.GotFocus(); }
    void lostFocus() { if (handlers.LostFocus) handlers.LostFocus(); }
    void change() { if (handlers.Change) handlers.Change(); }
    void dblClick() { if (handlers.DblClick) handlers.DblClick(); }
    // Returns the code after the handler has run, so a handler that takes it by reference can pass
    // a changed key back to the test.
    int keyDown(int code, int shift = 0)
    {
        if (handlers.KeyDown)
            handlers.KeyDown(code, shift);
        return code;
    }
    // A click that toggles the box, as the user's click does.
    void click()
    {
        // Written straight to the field, because setCheckValue would raise Click itself and the
        // handler would run twice. The handler sees the new value, and a box with any value other
        // than 0 goes to 0.
        checkValue = checkValue == 0 ? 1 : 0;
        if (handlers.Click)
            handlers.Click();
    }

    // ---- KGUI_Window
    QString Name() const override { return name; }
    QString TypeName() const override { return type; }
    bool Visible() const override { return true; }
    void Show() override {}
    void Hide() override {}
    QString Caption() const override { return QString(); }
    void setCaption(const QString&) override {}
    bool Enabled() const override { return enabled; }
    void setEnabled(bool e) override { enabled = e; }
    int MousePointer() const override { return 0; }
    void setMousePointer(int) override {}
    void SetFocus() override { ++focusCount; }
    void Unload() override {}

    // ---- KGUI_BoundControl
    QString ControlName() const override { return name; }
    QString ControlType() const override { return type; }
    QString Tag() const override { return tag; }
    QString Text() const override { return text; }
    void setText(const QString& t) override
    {
        text = t;
        dataChanged = true;  // as the box's own flag: any change of the text
    }
    bool DataChanged() const override { return dataChanged; }
    void setDataChanged(bool c) override { dataChanged = c; }
    int MaxLength() const override { return maxLength; }
    void setMaxLength(int l) override { maxLength = l; }
    bool MultiLine() const override { return multiLine; }
    int SelStart() const override { return selStart; }
    // Moving the start drops the selection, so the start has to be set before the length: start 2
    // and then length 3 selects three characters, while the other order selects none.
    void setSelStart(int s) override
    {
        selStart = s;
        selLength = 0;
    }
    int SelLength() const override { return selLength; }
    void setSelLength(int l) override { selLength = l; }
    int CheckValue() const override { return checkValue; }
    void setCheckValue(int v) override
    {
        // Compared before the assignment. Setting 1 on a box at 0 raises Click once; setting 1
        // again raises nothing, so a handler that writes the same value back does not call itself
        // without end.
        const bool changed = v != checkValue;
        checkValue = v;
        // A check box raises Click whenever its value changes, also when code sets it.
        if (changed && handlers.Click)
            handlers.Click();
    }
    std::uint32_t BackColor() const override { return backColor; }
    void setBackColor(std::uint32_t c) override { backColor = c; }
    std::uint32_t ContainerBackColor() const override { return containerBackColor; }
    std::uint32_t ForeColor() const override { return foreColor; }
    void setForeColor(std::uint32_t c) override { foreColor = c; }
    SSFontSpec ControlFont() const override { return font; }
    void setControlFont(const SSFontSpec& f) override { font = f.over(font); }
    QString ToolTipText() const override { return toolTip; }
    void setToolTipText(const QString& t) override { toolTip = t; }
    bool HasLocked() const override { return hasLocked; }
    bool Locked() const override { return locked; }
    void setLocked(bool l) override
    {
        if (hasLocked)
            locked = l;
    }
    bool ControlEnabled() const override { return enabled; }
    void setControlEnabled(bool e) override { enabled = e; }
    bool TabStop() const override { return tabStop; }
    void setTabStop(bool t) override { tabStop = t; }
    double ControlWidth() const override { return width; }
    void FocusControl() override { ++focusCount; }
    // Tells the caller whether there was a label to change.
    bool setLabelBold(bool b) override
    {
        if (!hasLabel)
            return false;
        labelBold = b;
        return true;
    }
    void Beep() override { ++beeps; }
    void setHandlers(Handlers h) override { handlers = std::move(h); }
};

// A data-widgets combo behind a handle.
class CtlFakeCombo : public CtlFakeControl {
public:
    explicit CtlFakeCombo(const QString& name) : CtlFakeControl(name, QStringLiteral("SSDBCombo")), combo(FakeSSDBCombo::create(name))
    {
        // Makes setLocked a no-op for the combo, so read-only state has to show through enabling.
        hasLocked = false;
    }
    // Holds the tag, back colour and enabled state that the overrides below pass on; the base
    // fields tag and backColor are not what this control reports.
    std::shared_ptr<FakeSSDBCombo> combo;
    std::shared_ptr<SSDBCombo> Combo() const override { return combo; }
    QString Tag() const override { return combo->Tag(); }
    std::uint32_t BackColor() const override { return combo->BackColor(); }
    void setBackColor(std::uint32_t c) override { combo->setBackColor(c); }
    bool ControlEnabled() const override { return combo->Enabled(); }
    void setControlEnabled(bool e) override { combo->setEnabled(e); }
    void FocusControl() override
    {
        // Counted here as in the base class, then passed on so that the inner combo takes the
        // focus as well.
        ++focusCount;
        combo->SetFocus();
    }
};

// A record set over rows of values with named columns; positions from 1.
class CtlFakeRecordset : public rt::Object, public QX_IRecordset {
public:
    CtlFakeRecordset(QStringList columns, QVector<QVector<rt::Variant>> rows) : columns(std::move(columns)), rows(std::move(rows)) {}
    static std::shared_ptr<CtlFakeRecordset> create(QStringList columns, QVector<QVector<rt::Variant>> rows)
    {
        return std::make_shared<CtlFakeRecordset>(std::move(columns), std::move(rows));
    }

    QStringList columns;
    QVector<QVector<rt::Variant>> rows;
    // 1 is the first row, 0 lies before it and rows.size() + 1 after the last.
    long pos = 1;
    int moves = 0;  // MoveNext and MovePrevious calls

    long AbsolutePosition() override { return pos; }
    // Refuses a position outside the rows with error 3001 and leaves pos as it was. Without rows
    // even position 1 is refused.
    void setAbsolutePosition(long p) override
    {
        if (p < 1 || p > rows.size())
            rt::raise(3001, QStringLiteral("CtlFakeRecordset"), QStringLiteral("Invalid position"));
        pos = p;
    }
    // Without rows both Bof and Eof are true, wherever pos stands.
    bool Bof() override { return rows.isEmpty() || pos < 1; }
    bool Eof() override { return rows.isEmpty() || pos > rows.size(); }
    // Builds new members on each call, as a copy of the current row: they do not follow later
    // moves, and writing to them leaves rows unchanged. Outside the rows the members have names
    // but no value set. A row shorter than the columns gives default variants for the rest.
    std::shared_ptr<QX_DataMembers> Fields() override
    {
        auto fields = QX_DataMembers::create();
        for (int c = 0; c < columns.size(); ++c) {
            auto m = QX_DataMember::create();
            m->setName(columns[c]);
            if (pos >= 1 && pos <= rows.size())
                m->setValue(rows[pos - 1].value(c));
            fields->Add(m, columns[c]);
        }
        return fields;
    }
    void MoveFirst() override { pos = 1; }
    // Steps without a check: from row 3 of 3, pos becomes 4 and Eof is true. Counting the steps
    // lets a test tell stepping from jumping, as the other ways to move leave moves alone.
    void MoveNext() override
    {
        ++moves;
        ++pos;
    }
    // Gives 0 when there are no rows.
    void MoveLast() override { pos = long(rows.size()); }
    void MovePrevious() override
    {
        ++moves;
        --pos;
    }
    // The rows stay the same; just the position goes back to the first.
    void Requery() override { pos = 1; }
    QString className() const override { return QStringLiteral("QX_RecordSet"); }
};

// The converter: one code table per coded field (code -> name), numbers for numeric fields, 18600 for
// text that does not read as a number.
class CtlFakeConverter : public QX_IConvert {
public:
    // Names should differ within a table, because fromString takes the first match and a hash has
    // no fixed order.
    QHash<QString, QHash<QString, QString>> codes;  // field name -> code -> name
    QString toString(const QX_FieldPtr& fld, const rt::Variant& value, bool decode) override
    {
        if (value.isNull() || value.isEmpty())
            return QString();
        const QString text = value.toString();
        // A code without a name shows with the marker: in a table of N and S, "W" gives "W**". The
        // table is looked for with contains first, because operator[] would add an empty one and
        // turn the field into a coded one.
        if (decode && fld && codes.contains(fld->Name()))
            return codes[fld->Name()].value(text, text + QStringLiteral("**"));
        if (fld && fld->dataType() == 1)
            return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
        return text;
    }
    // The order decides: blank text is Null, then a coded field tries its names in any case, then
    // numeric types are read, and what is left is trimmed text. A coded text field without a match
    // falls through, so "W" comes back as "W".
    rt::Variant fromString(const QX_FieldPtr& fld, const QString& text) override
    {
        if (text.trimmed().isEmpty())
            return rt::Variant::null();
        if (fld && codes.contains(fld->Name()))
            for (auto it = codes[fld->Name()].begin(); it != codes[fld->Name()].end(); ++it)
                if (it.value().compare(text, Qt::CaseInsensitive) == 0)
                    return rt::Variant(it.key());
        if (fld && fld->dataType() >= 2 && fld->dataType() <= 7) {
            bool ok = false;
            // Reads whole numbers that fit an int: "12" gives 12, while "12.5" and "twelve" raise
            // 18600.
            const int n = text.trimmed().toInt(&ok);
            if (!ok)
                rt::raise(18600, QStringLiteral("clsApplication::QX_IConvert_FromString"),
                          QStringLiteral("Invalid value in field ") + fld->Caption());
            return rt::Variant(n);
        }
        return rt::Variant(text.trimmed());
    }
};

// The application services: errors reported (number, while handling), objects a test registers.
class CtlFakeApplication : public rt::Object, public QX_IApplication {
public:
    // Runs in step with reportedTexts: the same index belongs to the same error.
    QList<int> reported;
    QStringList reportedTexts;
    QStringList statuses;
    int checks = 0;
    // Keys have to be lower case, because CreateObject lowers the class name before looking it up.
    QHash<QString, std::function<rt::ObjectPtr(const rt::ObjectPtr&)>> factories;  // lower-cased name
    QStringList created;

    // Rethrows the exception being handled to find its type, so it has to be called from within a
    // catch block; with no exception active, a bare throw ends the program. Anything other than a
    // RuntimeError is recorded as -1 with an empty text.
    void ReportError() override
    {
        try {
            throw;
        } catch (const rt::RuntimeError& e) {
            reported << e.number();
            reportedTexts << e.description();
        } catch (...) {
            reported << -1;
            reportedTexts << QString();
        }
    }
    void ReportStatus(const QString& text, bool) override { statuses << text; }
    void CheckEvents() override { ++checks; }
    rt::ObjectPtr CreateObject(const QString& className, const rt::ObjectPtr& parameters) override
    {
        // Recorded as spelled and before the lookup, so names without a factory appear here too;
        // for those the caller gets null.
        created << className;
        const auto f = factories.value(className.toLower());
        return f ? f(parameters) : nullptr;
    }
};

// Auto-completion: the candidate rows a test sets, the calls made.
class CtlFakeSelections : public KGUI_ISelections {
public:
    // The same object is returned on each call, so its position carries over from one use to the
    // next. Null plays a field without a list.
    std::shared_ptr<CtlFakeRecordset> list;      // what AutoCompleteList gives
    // Takes precedence over list when set.
    std::function<std::shared_ptr<CtlFakeRecordset>(const QString& text)> listFor;  // or by text
    bool mode = true;
    // Gets one entry per call, together with descriptions, even when the call returns no list.
    QStringList texts;                        // texts AutoCompleteList was given
    QList<OP_DescriptionPtr> descriptions;    // and list descriptions
    bool AutoCompleteMode(const QX_FieldPtr&, const QString& text) override
    {
        // A text with an asterisk is refused even when mode is on, since it is a pattern and not
        // the start of a value.
        return mode && !text.contains(QLatin1Char('*'));
    }
    rt::ObjectPtr AutoCompleteList(const QX_FieldPtr&, const QString& text, const OP_DescriptionPtr& desc,
                                   const OP_ExpressionsPtr&) override
    {
        texts << text;
        descriptions << desc;
        if (listFor)
            return listFor(text);
        return list;
    }
};

// A dictionary field.
inline QX_FieldPtr CtlMakeField(const QString& name, int dataType, int width, const QString& codeTable = QString(),
                             const QString& subType = QString())
{
    auto f = QX_Field::create();
    f->setName(name);
    // The converter's error text uses the caption, so messages carry the field's name.
    f->setCaption(name);
    f->setDataType(std::int16_t(dataType));
    f->setWidth(std::int16_t(width));
    // Without a table name the field keeps its default, rather than holding an empty string as its
    // table.
    if (!codeTable.isEmpty())
        f->setCodeTable(rt::Variant(codeTable));
    f->setSubType(subType);
    f->setAttributes(rt::Collection::create());
    return f;
}

// A data member bound to a field.
inline QX_DataMemberPtr CtlMakeMember(const QX_FieldPtr& field, const rt::Variant& value, bool updateable = true)
{
    auto m = QX_DataMember::create();
    // A member may be made without a field; it then gets a fixed name.
    m->setName(field ? field->Name() : QStringLiteral("Member"));
    m->setField(field);
    m->setValue(value);
    m->setIsUpdateable(updateable);
    return m;
}
