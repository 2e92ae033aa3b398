/*
 * Builds the rich text of a field's tip by adding pieces to one string, in a fixed order: heading,
 * description, what the field may hold, then typing hints. GetFieldTips drives this and takes its
 * examples from SampleValue, which looks at the field's attributes before its built-in samples.
 * The heading opens the outer RTF group, so a later return of that text has to add the closing
 * brace. Nothing is kept between calls, and an exception in GetFieldTips discards the partly built
 * text.
 */
#include "framework/views/modHelp.h"
#include "common/Proc.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "framework/core/FrameworkState.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// An RTF paragraph start with a bullet: the mark is character B7 in font \f1, and the text hangs
// 720 twips in (left indent 720, first line -720). It relies on the font table in GetFieldTips,
// where \f1 is declared with character set 2; renumbering the fonts there breaks the bullets.
const QString kBullet = QStringLiteral("\\pard{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                                       "\\fi-720\\li720 ");

QString translated(const QString& text) { return QX_Lib2::TranslateString(text); }
QString formatted(const QString& text, const rt::Args& args) { return QX_Lib2::FormatString(text, args); }

// The attribute's text; empty when the field has none.
QString attribute(const QX_FieldPtr& field, const QString& name)
{
    if (!field || !field->attributes() || !field->attributes()->Exists(name))
        return QString();
    QString text;
    // The result starts empty and is assigned inside tryRun, so an attribute that exists but
    // cannot be read as text looks the same to callers as a missing one.
    rt::tryRun([&] { text = field->attributes()->Item(rt::Variant(name)).toString(); });
    return text;
}

// Tells a present but blank attribute from an absent one, which attribute() cannot do as it
// returns empty text for both.
bool hasAttribute(const QX_FieldPtr& field, const QString& name)
{
    return field && field->attributes() && field->attributes()->Exists(name);
}

bool isCoded(const QX_FieldPtr& field) { return !Proc::IsBlank(field->codeTable()); }

// Case is ignored, so "low" and "LOW" both select the Low sample and "op_list" counts as
// "OP_List".
bool same(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

}  // namespace

namespace modHelp {

QString SampleValue(const QX_FieldPtr& field, const QString& which)
{
    if (!field)
        return QString();
    // The attribute name is built from the caller's word, e.g. "High" reads "Sample_High". A blank
    // attribute counts as not given and falls through to the samples by data type.
    const QString own = attribute(field, QStringLiteral("Sample_") + which);
    if (!Proc::IsBlank(rt::Variant(own)))
        return own;
    const bool low = same(which, "Low");
    const bool high = same(which, "High");
    // A word other than Low or High leaves both flags false and so ends in empty text; "Pattern"
    // is the exception, and just for types 10 and 12.
    switch (field->dataType()) {
    case 1:
        return low ? QStringLiteral("Yes") : high ? QStringLiteral("No") : QString();
    case 3:
        return low ? QStringLiteral("50") : high ? QStringLiteral("99") : QString();
    case 4:
        return low ? QStringLiteral("57000") : high ? QStringLiteral("107000") : QString();
    case 6:
    case 7:
        return low ? QStringLiteral("1.5") : high ? QStringLiteral("33.1") : QString();
    case 8:
        // The two dates swap day and month: 12 October and 10 December 2000. A day-first short
        // format may show 12/10/2000 and 10/12/2000, a month-first one the reverse, yet Low stays
        // the earlier date in both.
        if (low)
            return rt::Locale::current().formatShortDate(rt::DateSerial(2000, 10, 12));
        if (high)
            return rt::Locale::current().formatShortDate(rt::DateSerial(2000, 12, 10));
        return QString();
    case 10:
    case 12:
        // The pattern is the Low sample, fetched by calling this function again so that the
        // field's own "Sample_Low" is used before the built-in text. The second call asks for
        // "Low", so the recursion ends there.
        if (same(which, "Pattern"))
            return SampleValue(field, QStringLiteral("Low"));
        // Samples of free-form fields carry quotation marks as part of the text, and so appear
        // quoted inside the hints.
        if (field->FreeForm())
            return low ? QStringLiteral("\"ABC Holdings\"") : high ? QStringLiteral("\"XYZ Bank\"") : QString();
        return low ? QStringLiteral("ABC") : high ? QStringLiteral("XYZ") : QString();
    case 22:
        return low ? QStringLiteral("11:15:00") : high ? QStringLiteral("13:15:00") : QString();
    default:
        return QString();
    }
}

QString GetFieldTips(const QX_FieldPtr& field, const QString& valueKind, bool mandatory, bool hasListButton)
{
    QString text;
    try {
        if (!field)
            return QString();
        const int type = field->dataType();
        const QString subType = field->subType();
        const bool isList = same(valueKind, "OP_List");
        const bool isConstant = same(valueKind, "OP_Constant");
        // Appends to text by reference. Pieces added with a plain += instead carry no line break
        // at their end.
        auto line = [&](const QString& s) { text += s + kCrLf; };

        // Heading.
        QString caption = field->Caption();
        // The caption is put between quotation marks in the heading, so marks inside it are
        // doubled: 5" pipe becomes "5"" pipe".
        caption.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // This assigns rather than appends: it starts the RTF document and its outer group. \fs18
        // is in half-points, so the text is 9 point, and \b0 ends the bold type of the heading
        // before anything else is added.
        text = QStringLiteral("{\\rtf1\\deflang1049{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset") +
               QString::number(FrameworkState::instance().StdCharSet) +
               QStringLiteral(" Arial;}{\\f1\\fnil\\fcharset2 Arial;}}") + QStringLiteral("\\viewkind4\\uc1\\pard\\lang1033\\b\\f0\\fs18 ") +
               formatted(QStringLiteral("Field %s1"), {rt::Variant(QStringLiteral("\"") + caption + QStringLiteral("\""))}) +
               QStringLiteral(":\\b0") + kCrLf;

        // Description.
        if (hasAttribute(field, QStringLiteral("Description"))) {
            const QString description = attribute(field, QStringLiteral("Description"));
            if (!Proc::IsBlank(rt::Variant(description)))
                text += kCrLf + kCrLf + description + kCrLf;
            // Added even when the description turned out blank, since the test above asks whether
            // the attribute exists and not whether it has text.
            text += kCrLf + kCrLf;
        }
        // Without a value kind the tip ends after heading and description, but the group opened by
        // the heading still has to be closed.
        if (Proc::IsBlank(rt::Variant(valueKind)))
            return text + QStringLiteral("}");

        // What the field may hold.
        QString plural;
        bool hints = true;
        const bool fileRef = type == 10 && same(subType, "FileRef");
        const bool url = type == 10 && same(subType, "URL");
        // The order of these branches matters. Type 1 wins even for a list, so plural stays empty
        // there, and a file reference is caught before the list branch, so it gets the file text
        // instead of the one on ranges.
        if (type == 1) {
            line(translated(QStringLiteral("This field may contain values True or False")));
        } else if (fileRef && isConstant) {
            line(translated(QStringLiteral("When the field is blank, you can type in the required value or select the file "
                                           "using the selection button to the right of the field.")));
            line(translated(QStringLiteral("If the field already contains file name, that button will display the file "
                                           "using appropiate program.")));
            text += translated(QStringLiteral("To select another file name, clear the field and then press the selection button"));
            hints = false;
        } else if (fileRef) {
            line(translated(QStringLiteral("Enter references to external files or select the files using the selection "
                                           "button to the right of the field.")));
            hints = false;
        } else if (url && isConstant) {
            line(translated(QStringLiteral("Type the required value(s). Use the button to the right of the field to "
                                           "browse the URL entered.")));
            hints = false;
        } else if (isList) {
            line(translated(QStringLiteral("This field may contain a single value, a range or a list of values")));
            // The suffix is put behind the translated phrase in the hints below, giving "Type in
            // the required value(s)" for a list; for a single value it stays empty.
            plural = QStringLiteral("(s)");
        } else if (isConstant && type == 10 && Proc::IsBlank(rt::Variant(subType)) && !isCoded(field)) {
            // The width is mentioned for plain text alone: a subtype or a code table on the field
            // skips this line.
            line(formatted(QStringLiteral("This field may contain text up to %s1 characters."), {rt::Variant(int(field->width()))}));
        }
        // Reference and address fields have no typing hints.
        if (same(subType, "FileRef") || same(subType, "URL"))
            hints = false;

        // The check just above goes by subtype alone, while fileRef and url also require type 10,
        // so a field of another type with such a subtype loses its hints here too.
        if (hints) {
            if (mandatory)
                line(translated(QStringLiteral("The field is mandatory")));
            // A field of type 10 without a list button gets neither of these two lines.
            if (hasListButton)
                line(translated(QStringLiteral("You can type in the required value(s) or select from the list using the "
                                               "button to the right of the field.")));
            else if (type != 10)
                line(translated(QStringLiteral("Type in the required value") + plural + QStringLiteral(" ")));
            if (isCoded(field)) {
                if (type == 3 || type == 4)
                    line(translated(QStringLiteral("When typing in value") + plural + QStringLiteral(" use numeric codes ")));
                else
                    line(translated(QStringLiteral("When typing in value") + plural + QStringLiteral(" use codes ")));
            }
            const QString lowSample = SampleValue(field, QStringLiteral("Low"));
            const QString highSample = SampleValue(field, QStringLiteral("High"));
            const QString pattern = SampleValue(field, QStringLiteral("Pattern"));
            if (isList) {
                // A type 3 field without samples of its own gives "50-99" here, and the list
                // example further down reads "50, 99".
                line(kBullet + formatted(QStringLiteral("To specify a range, use dash, e.g. %s1-%s2"),
                                         {rt::Variant(lowSample), rt::Variant(highSample)}));
                line(kBullet + formatted(QStringLiteral("You can also use an open range, such as >=%s1 (same as %s1+) or <=%s2)"),
                                         {rt::Variant(lowSample), rt::Variant(highSample)}));
                line(kBullet + translated(QStringLiteral("To separate values in the list, use commas, e.g. ")) + lowSample +
                     QStringLiteral(", ") + highSample);
                if (field->WithLike()) {
                    line(translated(QStringLiteral("You can use wildcards in this field to search for a specific pattern,")));
                    line(formatted(QStringLiteral("for example, specifying %s1* will select %s2 starting with %s3"),
                                   {rt::Variant(pattern), rt::Variant(field->Caption().toLower()), rt::Variant(pattern)}));
                }
            }
            // This hint and the next one exclude each other: here the field itself accepts
            // patterns, there it does not but its name field does.
            if (type == 10 && hasListButton && field->WithLike())
                text += kBullet + formatted(QStringLiteral("To only display values that contain specific text, enter your "
                                                           "text surrounded by asterisks (e.g. *%s1*) and then press the "
                                                           "selection button"),
                                            {rt::Variant(pattern)});
            if (isCoded(field) && hasListButton && !field->WithLike()) {
                const QX_FieldsPtr dictionary = QX_LibGlobals::QX_Fields();
                // The companion is looked up by the field's name plus "_Name", so a field Broker
                // leads to Broker_Name. The hint then uses the companion's pattern, as the search
                // text is matched against names and not codes. A null dictionary or companion
                // drops the hint.
                const QX_FieldPtr companion = dictionary ? dictionary->item(field->Name() + QStringLiteral("_Name")) : nullptr;
                if (companion && companion->WithLike())
                    text += kBullet + formatted(QStringLiteral("To only list codes for the values that contain specific "
                                                               "text, enter your text surrounded by asterisks (e.g. *%s1*) "
                                                               "and then press the selection button"),
                                                {rt::Variant(SampleValue(companion, QStringLiteral("Pattern")))});
            }
            if (type == 8) {
                const rt::Locale& locale = rt::Locale::current();
                const QString sep = QString(locale.dateSeparator);
                // Finds the locale's day and month order by parsing 12, 10 and 2000 joined with
                // its own separator. Read as 12 October the order is "ddmm"; any other reading, or
                // none, gives "mmdd".
                const auto read = locale.parseDate(QStringLiteral("12") + sep + QStringLiteral("10") + sep + QStringLiteral("2000"));
                const QString order = read && *read == rt::DateSerial(2000, 10, 12) ? QStringLiteral("ddmm") : QStringLiteral("mmdd");
                line(QStringLiteral("Dates in this field can be in a short format:"));
                line(QStringLiteral("  ") + order + QStringLiteral("yyyy or ") + order + QStringLiteral("yy for the full date, "));
                line(QStringLiteral("  e.g. 120100 for 12-Jan-2000,"));
                line(QStringLiteral("  ") + order + QStringLiteral(", for dates within the current year,"));
                line(QStringLiteral("  dd, for dates in the current month and year,"));
                line(QStringLiteral("  use 'now' for today's date"));
            }
        }
        return text + QStringLiteral("}");
    } catch (...) {
        // What was closed so far: nothing.
        return QString();
    }
}

}  // namespace modHelp
