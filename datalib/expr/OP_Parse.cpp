/*
 * Turns the text of an enquiry into a tree of expression nodes by recursive descent over one
 * string and a position counted from 1. A rule returns true with its node, or false so that the
 * caller can go back and try another, and raises an error once no other reading is left.
 * Description reads the clauses; Expression descends through level and primary to calls,
 * variables, constants and brackets. Filter clauses pass the variable's field down to
 * ListOfValues, Range and Constant, where its data type decides how a token is read. Initialise
 * must come first, since it resets the position and the remembered token.
 */
#include "datalib/expr/OP_Parse.h"
#include "common/Proc.h"
#include "datalib/engine/QX_DependsCache.h"
#include "datalib/engine/QX_Field.h"
#include "datalib/engine/QX_Fields.h"
#include "datalib/engine/QX_Lib2.h"
#include "datalib/engine/QX_LibGlobals.h"
#include "datalib/engine/QX_LibGlobals2.h"
#include "datalib/expr/OP_Constant.h"
#include "datalib/expr/OP_Description.h"
#include "datalib/expr/OP_Expressions.h"
#include "datalib/expr/OP_FileSpec.h"
#include "datalib/expr/OP_List.h"
#include "datalib/expr/OP_Operation.h"
#include "datalib/expr/OP_Pair.h"
#include "datalib/expr/OP_Parameter.h"
#include "datalib/expr/OP_ProgObject.h"
#include "datalib/expr/OP_Range.h"
#include "datalib/expr/OP_Values.h"
#include "datalib/expr/OP_Variable.h"
#include "datalib/expr/modFunctions.h"
#include "datalib/expr/modOPLib.h"
#include "platform/runtime/Collection.h"
#include "platform/runtime/Locale.h"
#include "platform/runtime/RuntimeError.h"
#include <QDate>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Stop characters of a constant's token: the default set without the point, so that decimals and
// dotted dates stay one token.
const QString kConstStops = QStringLiteral("*,/\\+()':;<>-?|=@ ");
// The name inside %%...%%: the point is allowed, "%" ends it.
const QString kGlobalStops = QStringLiteral("*,/\\+()':;<>-?|=@% ");
const QString kConstantSource = QStringLiteral("OP_Parse::Constant");
const QString kTimeFormat = QStringLiteral("Please specify time in format hh:nn or hh:nn:ss");
// Brackets and calls nest at most this deep; enquiries never come near it.
constexpr int kMaxNesting = 100;

// True for one or more ASCII digits. An empty text gives false, so a missing token does not pass
// as a number. Digits of other scripts are refused because digitsValue subtracts the code of '0'
// directly.
bool isDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool is(QStringView token, const char* word) { return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

// The value of a few ASCII digits (the caller checked them).
int digitsValue(QStringView digits)
{
    // The caller limits each part to four digits, which keeps the sum far from overflowing an int.
    // "20" goes 2, then 2 * 10 + 0 = 20.
    int value = 0;
    for (QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

// The first character of a number: a variable's name never begins with one.
bool isNumberStart(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.'); }

// A text over a token's characters without copying them, for a look-up that does not keep it.
QString borrowedText(QStringView token) { return QString::fromRawData(token.data(), token.size()); }

bool blank(const QString& s) { return Proc::IsBlank(rt::Variant(s), Proc::Flavour::DataLibrary); }

// A stop-character set with a table for ASCII characters, so that finding the end of a token does not
// search the set's text for every character.
class StopChars {
public:
    explicit StopChars(const QString& chars) : chars_(chars)
    {
        for (QChar c : chars)
            if (c.unicode() < 128)
                ascii_[c.unicode()] = true;
    }
    // Characters from 128 upwards have no place in the table and are looked up in the set's text.
    bool has(QChar c) const { return c.unicode() < 128 ? ascii_[c.unicode()] : chars_.contains(c); }
    const QString& chars() const { return chars_; }

private:
    QString chars_;
    bool ascii_[128] = {};
};

const StopChars& defaultStopChars()
{
    // The set is built at the first call and not at program start, so it does not depend on the
    // order in which globals of different source files are initialised.
    static const StopChars set(Proc::DataTokenStops);
    return set;
}

// Proc::GetToken over a stop set with its table: skips blanks; a double-quoted string (a doubled quote
// inside stands for one, an unterminated one runs to the end) or a run of characters up to a stop
// character; a token cannot begin with a stop character and is never empty. The token is a view into
// the text, or, for a quoted string with doubled quotes, into a new text kept in owned.
bool scanToken(const QString& text, int& pos, QStringView& token, QList<QString>& owned, const StopChars& stops)
{
    token = QStringView();
    // pos counts from 1 and i from 0; a position below 1 is taken as the start. pos is written
    // back on success alone, so after a failure the caller still stands before the skipped blanks.
    qsizetype i = pos < 1 ? 0 : pos - 1;
    const qsizetype size = text.size();
    const QChar* t = text.constData();
    while (i < size && t[i] == QLatin1Char(' '))
        ++i;
    if (i >= size || stops.has(t[i]))
        return false;
    qsizetype next;
    if (t[i] == QLatin1Char('"')) {
        const qsizetype first = i + 1;
        qsizetype k = first;
        bool doubled = false;
        for (;;) {
            if (k >= size)
                break;
            if (t[k] == QLatin1Char('"')) {
                // A doubled quote is stepped over as a pair, or its first half would end the
                // string. The quoted text a""b is noted as doubled and becomes a"b below.
                if (k + 1 < size && t[k + 1] == QLatin1Char('"')) {
                    doubled = true;
                    k += 2;
                    continue;
                }
                break;
            }
            ++k;
        }
        const qsizetype last = k;  // the closing quote or the end of the text
        next = k < size ? k + 1 : k;
        if (doubled) {
            QString unquoted = text.mid(first, last - first);
            unquoted.replace(QLatin1String("\"\""), QLatin1String("\""));
            // The view points into the characters of the kept text. Those stay where they are when
            // the list grows, so views handed out earlier remain valid until the list is cleared.
            owned.append(unquoted);
            token = owned.constLast();
        } else {
            token = QStringView(t + first, last - first);
        }
    } else {
        qsizetype e = i;
        while (e < size && !stops.has(t[e]))
            ++e;
        token = QStringView(t + i, e - i);
        next = e;
    }
    // A pair of quotes with nothing between them ends here: it counts as no token, and pos stays
    // in front of it.
    if (token.isEmpty())
        return false;
    // next is the index from 0 of the first unread character, hence the 1 added. In "ab,c" the
    // token "ab" leaves next at 2 and pos at 3, the comma.
    pos = int(next) + 1;
    return true;
}

// Proc::MatchWord without its general case-insensitive comparison for the usual ASCII words: skips
// blanks, compares the word without regard to case and on success moves pos past it.
bool matchWordAt(const QString& text, int& pos, const QString& word)
{
    qsizetype i = pos < 1 ? 0 : pos - 1;
    const qsizetype size = text.size();
    while (i < size && text[i] == QLatin1Char(' '))
        ++i;
    const qsizetype n = word.size();
    // An empty word matches at the end of the text and nowhere else, which lets a caller ask
    // whether everything has been read.
    if (n == 0)
        return i >= size;
    if (size - i < n)
        return false;
    const QChar* t = text.constData() + i;
    const QChar* w = word.constData();
    for (qsizetype k = 0; k < n; ++k) {
        char16_t a = t[k].unicode();
        char16_t b = w[k].unicode();
        if (a == b)
            continue;
        // Case folding outside ASCII is left to the general comparison. pos has not been touched
        // yet, so it starts from the same place.
        if (a >= 0x80 || b >= 0x80)
            return Proc::MatchWord(text, pos, word);
        if (a >= u'A' && a <= u'Z')
            a += u'a' - u'A';
        if (b >= u'A' && b <= u'Z')
            b += u'a' - u'A';
        if (a != b)
            return false;
    }
    pos = int(i + n) + 1;
    return true;
}

// Days counted from 30 December 1899, so 1 January 1900 is 2. Dates before that day come out
// negative.
double serialOf(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }

// A date serial with a time of day added as the old runtime stores it (negative dates count back).
double withTime(double days, double fraction) { return days < 0 ? days - fraction : days + fraction; }

// A range bound: a constant, but not a parameter nor a blank or non-blank marker (those stand alone).
bool isBound(const OP_ExpressionPtr& ex)
{
    if (!ex || ex->nodeKind() != OP_Expression::NodeKind::Constant)
        return false;
    auto c = static_cast<const OP_Constant*>(ex.get());
    // A marker is a constant that holds a pair and has no global name. A program variable holds an
    // object as well, so its name is what keeps it usable as a bound.
    return !(c->Value().isObject() && c->GlobalName().isEmpty() && c->Value().as<OP_Pair>());
}
}  // namespace

// ---- Scopes ------------------------------------------------------------------------------------------

OP_Parse::ValueAtScope::ValueAtScope(OP_Parse& parser, bool noValueAt) : parser_(parser), previous_(parser.noValueAt_)
{
    // The earlier value was saved in the initialiser list, and the destructor puts it back however
    // the rule is left, by return or by exception. Scopes can therefore nest: a bracket inside
    // unbracketed data lifts the ban on "@" for its own length.
    parser_.noValueAt_ = noValueAt;
}
OP_Parse::ValueAtScope::~ValueAtScope() { parser_.noValueAt_ = previous_; }

OP_Parse::NestingGuard::NestingGuard(OP_Parse& parser) : parser_(parser)
{
    // When the constructor raises, the destructor does not run, so the count has to be taken back
    // by hand. Otherwise each such error would leave the parser one level deeper. The hundredth
    // level is accepted and the next one refused.
    if (++parser_.nesting_ > kMaxNesting) {
        --parser_.nesting_;
        parser_.ReportSyntaxError(QStringLiteral("Expression nested too deeply"));
    }
}
OP_Parse::NestingGuard::~NestingGuard() { --parser_.nesting_; }

// ---- Set-up and lexical rules ------------------------------------------------------------------------

OP_Parse::OP_Parse() { decimalSeparator_ = rt::Locale::current().decimalSeparator; }

const QX_FieldPtr& OP_Parse::genericNumber()
{
    // Made when a constant first stands alone in an expression: most enquiries have none.
    if (!genericNumber_) {
        genericNumber_ = QX_Field::create();
        genericNumber_->setName(QStringLiteral("Generic Number"));
        genericNumber_->setCaption(QStringLiteral("Generic Number"));
        // Data type 6 is one of the codes that Constant passes to numberConstant, so a constant
        // standing alone in an expression is read as a number.
        genericNumber_->setDataType(6);
        genericNumber_->setVisible(true);
    }
    return genericNumber_;
}

// The remembered token and the kept texts go together with the old text, since their views point
// into it. The name set as ErrField is not touched and stays in force for the new text.
void OP_Parse::Initialise(const QString& formula)
{
    expr_ = formula;
    pos_ = 1;
    lastToken_ = {};
    ownedTokens_.clear();
    lastNameField_.reset();
    decimalSeparator_ = rt::Locale::current().decimalSeparator;
}

// Tells whether a word would run on at the current position. A quote does not continue a word,
// because it opens a token of its own.
bool OP_Parse::atWordChar() const
{
    if (pos_ < 1 || pos_ > expr_.size())
        return false;
    const QChar c = expr_[pos_ - 1];
    return c != QLatin1Char('"') && !defaultStopChars().has(c);
}

// Looks at the next character that is not a blank without moving the position; 0 means the end of
// the text. ASCII capitals are lowered, so the rules compare with small letters. It lets them skip
// a keyword comparison that cannot succeed.
char16_t OP_Parse::peekChar() const
{
    qsizetype i = pos_ < 1 ? 0 : pos_ - 1;
    const qsizetype size = expr_.size();
    const QChar* t = expr_.constData();
    while (i < size && t[i] == QLatin1Char(' '))
        ++i;
    if (i >= size)
        return 0;
    char16_t c = t[i].unicode();
    if (c >= u'A' && c <= u'Z')
        c += u'a' - u'A';
    return c;
}

bool OP_Parse::NextItem(const QString& what)
{
    // Signs such as "(" or ">=" match whatever follows them; the test for a whole word below
    // applies to words that end in a letter or digit.
    if (pos_ < 1)
        pos_ = 1;
    const int start = pos_;
    if (!matchWordAt(expr_, pos_, what))
        return false;
    // Keywords are whole words: "get" does not match the start of "GetCount", nor "blank" of "Blanket".
    if (!what.isEmpty() && what.back().isLetterOrNumber() && atWordChar()) {
        // Going back to the start also gives back the blanks that the comparison skipped.
        pos_ = start;
        return false;
    }
    return true;
}

bool OP_Parse::NextStrItem(QString& item)
{
    // An empty stop set stands for the default one in readTokenView.
    static const QString defaultStops;
    return readToken(item, defaultStops);
}

bool OP_Parse::NextStrView(QStringView& item)
{
    static const QString defaultStops;
    return readTokenView(item, defaultStops);
}

bool OP_Parse::readToken(QString& token, const QString& stops)
{
    QStringView view;
    const bool found = readTokenView(view, stops);
    token = view.isEmpty() ? QString() : view.toString();
    return found;
}

bool OP_Parse::readTokenView(QStringView& token, const QString& stops)
{
    if (pos_ < 1)
        pos_ = 1;
    static const StopChars& defaultSet = defaultStopChars();
    static const StopChars constSet(kConstStops);
    static const StopChars globalSet(kGlobalStops);
    // The known stop sets are told by a number; any other set by its text.
    const StopChars* set = nullptr;
    // Number 0 marks a set that is not one of the three below; its text is then compared as well
    // before a remembered token is used again.
    int setId = 0;
    if (stops.isEmpty()) {
        // The static sets keep their tables between calls. For the other two the data pointers are
        // compared first, which usually settles the matter without comparing texts.
        set = &defaultSet;
        setId = 1;
    } else if (stops.constData() == kConstStops.constData() || stops == kConstStops) {
        set = &constSet;
        setId = 2;
    } else if (stops.constData() == kGlobalStops.constData() || stops == kGlobalStops) {
        set = &globalSet;
        setId = 3;
    }
    LastToken& last = lastToken_;
    // Several rules try the same position one after another, so the last result is used again, a
    // failure included. The stop set must agree too: "12.5" is one token for a constant, but ends
    // at the point under the default set.
    if (last.from == pos_ && last.setId == setId && (setId != 0 || last.stops == stops)) {
        token = last.token;
        if (last.found)
            pos_ = last.to;
        return last.found;
    }
    const int from = pos_;
    bool found;
    if (set) {
        found = scanToken(expr_, pos_, token, ownedTokens_, *set);
    } else {
        QString text;
        found = Proc::GetToken(expr_, pos_, text, stops);
        // GetToken returns a separate text, and the view needs an owner that outlives this call.
        // The list keeps it until Initialise clears it.
        ownedTokens_.append(text);
        token = ownedTokens_.constLast();
    }
    // The start is the position before the scan, since pos_ has moved by now if a token was found.
    last.from = from;
    last.to = pos_;
    last.found = found;
    last.setId = setId;
    if (setId == 0)
        last.stops = stops;
    last.token = token;
    return found;
}

// Raises in every case, so the rules go on after a call without a return of their own. With
// ErrField set, the message names that field and leaves out both the whole text and the rest of
// it.
void OP_Parse::ReportSyntaxError(const QString& text)
{
    // One past the last character is allowed: it means the end of the text, where the rest is
    // empty and the " before " part is dropped.
    const int from = std::clamp(pos_, 1, int(expr_.size()) + 1);
    const QString rest = expr_.mid(from - 1);
    const QString before = blank(rest) ? QString() : QX_Lib2::TranslateString(QStringLiteral(" before ")) + rest;
    QString message;
    if (blank(errField_))
        message = QX_Lib2::FormatString(QStringLiteral("Syntax error in '%s1' \r\n%s2 %s3"), {expr_, text, before});
    else
        message = QX_Lib2::FormatString(QStringLiteral("Error in field %s1: %s2"), {errField_, text});
    rt::raise(12000, QStringLiteral("OP_Parse"), message);
}

// ---- Enquiries ---------------------------------------------------------------------------------------

bool OP_Parse::Description(OP_ExpressionPtr& result)
{
    // False here means that nothing has been read, so callers can go on to try a plain expression
    // at the same position.
    if (!NextItem(QStringLiteral("get")))
        return false;
    NestingGuard guard(*this);
    // An enquiry nested in another starts with "@" allowed again; DataClause forbids it for data
    // written without brackets.
    ValueAtScope scope(*this, false);
    OP_ExpressionPtr data, fixed, breakBy, sort;
    DataClause(data);
    if (NextItem(QStringLiteral("@")) && !FixedClause(fixed))
        fixed.reset();
    if (NextItem(QStringLiteral("By")) && !BreakByClause(breakBy))
        breakBy.reset();
    if (NextItem(QStringLiteral("Sort"))) {
        // The result is ignored on purpose: "Sort" and "Sort By" mean the same.
        NextItem(QStringLiteral("By"));
        SortClause(sort);
    }
    // Without further clauses the data itself is the result, so "get X" gives the same node as X
    // and no description is wrapped around it.
    if (!fixed && !breakBy && !sort) {
        result = data;
        return true;
    }
    result = OP_Description::create(data, fixed, breakBy, sort);
    return true;
}

bool OP_Parse::DataClause(OP_ExpressionPtr& result)
{
    if (!NextItem(QStringLiteral("("))) {
        // Written without brackets, the data is one expression, and an "@" after it begins the
        // enquiry's fixed clause.
        ValueAtScope scope(*this, true);
        return Expression(result);
    }
    NestingGuard guard(*this);
    ValueAtScope scope(*this, false);
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    // Empty brackets are valid and give an empty list. The test comes first because the loop below
    // demands an item.
    if (NextItem(QStringLiteral(")"))) {
        result = list;
        return true;
    }
    do {
        OP_ExpressionPtr item;
        // An item may be a whole enquiry. Description is tried first, as "get" would otherwise be
        // read as the name of a variable.
        if (!Description(item) && !Expression(item))
            ReportSyntaxError(QString());
        listItems.AddFast(std::move(item));
    } while (NextItem(QStringLiteral(",")));
    if (!NextItem(QStringLiteral(")")))
        ReportSyntaxError(QStringLiteral("\")\" expected"));
    result = list;
    return true;
}

// Reads one filter item, or a bracketed list that may be empty, and returns a list in both cases.
// False is possible without brackets alone; inside them a missing item raises an error.
bool OP_Parse::FixedClause(OP_ExpressionPtr& result)
{
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    if (NextItem(QStringLiteral("("))) {
        NestingGuard guard(*this);
        if (!NextItem(QStringLiteral(")"))) {
            do {
                OP_ExpressionPtr item;
                if (!FixedItem(item))
                    ReportSyntaxError(QStringLiteral("Variable expected"));
                listItems.AddFast(std::move(item));
            } while (NextItem(QStringLiteral(",")));
            if (!NextItem(QStringLiteral(")")))
                ReportSyntaxError(QStringLiteral("\")\" expected"));
        }
        result = list;
        return true;
    }
    OP_ExpressionPtr item;
    if (!FixedItem(item))
        return false;
    listItems.Add(item, item->toString());
    result = list;
    return true;
}

bool OP_Parse::FixedItem(OP_ExpressionPtr& result)
{
    // A parameter in place of a whole filter item may name the field it asks for, as in ?(name).
    // That field must be in the dictionary and be an entity.
    if (mayBegin(peekChar(), u'?') && NextItem(QStringLiteral("?"))) {
        auto param = OP_Parameter::create();
        if (NextItem(QStringLiteral("("))) {
            QString name;
            if (!NextStrItem(name))
                ReportSyntaxError(QStringLiteral("Expected entity name"));
            auto fields = QX_LibGlobals::QX_Fields();
            auto field = fields ? fields->item(name) : nullptr;
            if (!field)
                ReportSyntaxError(name + QStringLiteral(" is not a valid field name"));
            if (!field->IsEntity())
                ReportSyntaxError(name + QStringLiteral(" is not an entity"));
            param->Properties()->Add(name);
            if (!NextItem(QStringLiteral(")")))
                ReportSyntaxError(QStringLiteral("')' expected"));
        }
        result = param;
        return true;
    }
    const int start = pos_;
    OP_ExpressionPtr node;
    if (!Variable(node)) {
        pos_ = start;
        return false;
    }
    auto var = std::static_pointer_cast<OP_Variable>(node);
    // Variable also accepts function names, ASC and DESC, which have no dictionary field. Such a
    // name cannot be filtered on and is refused here.
    if (!lastNameField_)
        ReportSyntaxError(var->Name() + QStringLiteral(" is not a known variable"));
    // Taken from the variable and not from lastNameField_, because a WITH clause may have given
    // the variable another field. The values after the sign are read by that field's data type.
    const QX_FieldPtr field = var->Field();
    OP_ExpressionPtr values;
    const int opPos = pos_;
    if (NextItem(QStringLiteral("="))) {
        if (!ListOfValues(field, values))
            ReportSyntaxError(QStringLiteral("constant, range or list expected"));
    } else if (NextItem(QStringLiteral(">=")) || NextItem(QStringLiteral("<="))) {
        // Range reads the comparison sign itself, so the position returns to it. The two-character
        // signs have to be tried before ">" and "<", which would match their first character.
        pos_ = opPos;
        if (!Range(field, values))
            ReportSyntaxError(QStringLiteral("constant expected"));
    } else if (NextItem(QStringLiteral(">"))) {
        ReportSyntaxError(QStringLiteral("Operation '>' is not supported - use '>=' instead"));
    } else if (NextItem(QStringLiteral("<"))) {
        ReportSyntaxError(QStringLiteral("Operation '<' is not supported - use '<=' instead"));
    } else {
        ReportSyntaxError(QStringLiteral("Comparison expected"));
    }
    // The operator is OP_Equals whichever sign was written; the direction lives in the value. X>=5
    // becomes Equals(X, Range(5, open)), the form that captionText prints with the range's own
    // sign.
    auto item = OP_Operation::create(OP_Equals);
    OP_Expressions& args = *item->Arguments();
    args.AddFast(std::move(var));
    args.AddFast(std::move(values));
    result = std::move(item);
    return true;
}

// Reads what may follow an equals sign: a parameter with attributes, a bracketed list, or a single
// constant or range. The field is handed down unchanged, so all values of a list are read by the
// same data type.
bool OP_Parse::ListOfValues(const QX_FieldPtr& fld, OP_ExpressionPtr& result)
{
    const char16_t next = peekChar();
    if (mayBegin(next, u'?') && NextItem(QStringLiteral("?"))) {
        auto param = OP_Parameter::create();
        if (NextItem(QStringLiteral("(")))
            parameterAttributes(fld, param);
        result = param;
        return true;
    }
    if (!mayBegin(next, u'(') || !NextItem(QStringLiteral("(")))
        return Range(fld, result);
    NestingGuard guard(*this);
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    if (NextItem(QStringLiteral(")"))) {
        result = list;
        return true;
    }
    do {
        OP_ExpressionPtr item;
        // A "?" inside the brackets arrives here through Constant and becomes a parameter without
        // attributes; the attribute list is read for a "?" outside brackets.
        if (!Range(fld, item))
            ReportSyntaxError(QStringLiteral("expected constant, parameter or range"));
        listItems.AddFast(std::move(item));
    } while (NextItem(QStringLiteral(",")));
    if (!NextItem(QStringLiteral(")")))
        ReportSyntaxError(QStringLiteral(") expected"));
    // Brackets around one value are dropped: (5) gives the constant itself, (5,6) a list of two.
    result = listItems.Count() == 1 ? listItems.item(1) : OP_ExpressionPtr(list);
    return true;
}

bool OP_Parse::parameterAttributes(const QX_FieldPtr& fld, const OP_ParameterPtr& param)
{
    NestingGuard guard(*this);
    const auto& props = param->Properties();
    // A flag is stored with its name as both text and key. The collection refuses a second entry
    // under one key, so writing an attribute twice fails.
    auto flag = [&](const QString& name) { props->Add(name, name); };
    for (;;) {
        // Attributes follow one another with blanks between them. A comma matches none of the
        // words below and ends in the error for an invalid attribute, as does the end of the text.
        if (NextItem(QStringLiteral(")")))
            return true;
        // The short and the long spelling are stored under the long name, so later look-ups need
        // one key.
        if (NextItem(QStringLiteral("MN")) || NextItem(QStringLiteral("Mandatory"))) {
            flag(QStringLiteral("Mandatory"));
        } else if (NextItem(QStringLiteral("SN")) || NextItem(QStringLiteral("Single"))) {
            flag(QStringLiteral("Single"));
        } else if (NextItem(QStringLiteral("Range"))) {
            flag(QStringLiteral("Range"));
        } else if (NextItem(QStringLiteral("Hidden"))) {
            flag(QStringLiteral("Hidden"));
        } else if (NextItem(QStringLiteral("Reference"))) {
            NextItem(QStringLiteral("="));
            QString name;
            if (!NextStrItem(name))
                ReportSyntaxError(QStringLiteral("Expected parameter name"));
            props->Add(rt::Variant(OP_Pair::create(QStringLiteral("Reference"), name)), QStringLiteral("Reference"));
        } else if (NextItem(QStringLiteral("Default"))) {
            NextItem(QStringLiteral("="));
            OP_ExpressionPtr value;
            if (!ListOfValues(fld, value))
                ReportSyntaxError(QStringLiteral("Expected a constant, range or list for default value"));
            // The default is kept as the printed text of the value and not as a node; OP_Parameter
            // writes it back from that text.
            props->Add(rt::Variant(OP_Pair::create(QStringLiteral("Default"), value->toString())),
                       QStringLiteral("Default"));
        } else {
            ReportSyntaxError(QStringLiteral("Invalid parameter attribute"));
        }
    }
}

bool OP_Parse::Range(const QX_FieldPtr& fld, OP_ExpressionPtr& result)
{
    const int start = pos_;
    OP_ExpressionPtr low, high;
    // The comparison signs are tried only where the next character can begin them.
    const char16_t next = peekChar();
    const bool less = mayBegin(next, u'<'), greater = mayBegin(next, u'>');
    if (less && NextItem(QStringLiteral("<="))) {
        if (!Constant(fld, high) || !isBound(high))
            ReportSyntaxError(QStringLiteral("constant expected"));
        // An open end is a constant without a value. "<=5" becomes a range from such a constant to
        // 5, and ">=5" the reverse.
        result = OP_Range::create(OP_Constant::create(), high);
        return true;
    }
    // "<=" has been tried above, so a match here is a bare "<".
    if (less && NextItem(QStringLiteral("<")))
        ReportSyntaxError(QStringLiteral("Operation '<' is not supported - use '<=' instead"));
    if (greater && NextItem(QStringLiteral(">="))) {
        if (!Constant(fld, low) || !isBound(low))
            ReportSyntaxError(QStringLiteral("constant expected"));
        result = OP_Range::create(low, OP_Constant::create());
        return true;
    }
    if (greater && NextItem(QStringLiteral(">")))
        ReportSyntaxError(QStringLiteral("Operation '>' is not supported - use '>=' instead"));
    if (!Constant(fld, low)) {
        // Constant may have consumed a sign before it failed, so the position is set back for the
        // caller's next attempt.
        pos_ = start;
        return false;
    }
    // A parameter or a marker stands alone: it is never a bound.
    if (!isBound(low)) {
        result = low;
        return true;
    }
    const char16_t after = peekChar();
    // A plus after the value leaves the upper end open: "5+" gives the same range as ">=5".
    if (mayBegin(after, u'+') && NextItem(QStringLiteral("+"))) {
        result = OP_Range::create(low, OP_Constant::create());
    } else if (mayBegin(after, u'-') && NextItem(QStringLiteral("-"))) {
        // The "-" is a stop character, so "1-5" yields 1 first and then arrives here for the 5. A
        // date written with hyphens has already been consumed whole by the date rule.
        if (!Constant(fld, high) || !isBound(high))
            ReportSyntaxError(QStringLiteral("constant expected"));
        auto cmp = OP_Values::compare(std::static_pointer_cast<OP_Constant>(low)->Value(),
                                      std::static_pointer_cast<OP_Constant>(high)->Value());
        // "5-1" is refused and "5-5" accepted. Values for which compare gives no result pass
        // without a check of their order.
        if (cmp && *cmp > 0)
            ReportSyntaxError(QStringLiteral("Left boundary of a range must be less or equal upper boundary"));
        result = OP_Range::create(low, high);
    } else {
        result = low;
    }
    return true;
}

// Reads the fields to group by, one alone or several in brackets, each a variable or a bare "?".
// Without brackets, false means that neither stands here; a name missing from the dictionary
// raises an error inside Variable.
bool OP_Parse::BreakByClause(OP_ExpressionPtr& result)
{
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    if (NextItem(QStringLiteral("("))) {
        NestingGuard guard(*this);
        if (!NextItem(QStringLiteral(")"))) {
            do {
                OP_ExpressionPtr var;
                if (Variable(var))
                    listItems.Add(var, var->toString());
                else if (NextItem(QStringLiteral("?")))  // as the clause prints a parameter
                    listItems.AddFast(OP_Parameter::create());
                else
                    ReportSyntaxError(QStringLiteral("Field name expected"));
            } while (NextItem(QStringLiteral(",")));
            if (!NextItem(QStringLiteral(")")))
                ReportSyntaxError(QStringLiteral("\")\" expected"));
        }
        result = list;
        return true;
    }
    OP_ExpressionPtr var;
    if (Variable(var)) {
        listItems.Add(var, var->toString());
    } else if (NextItem(QStringLiteral("?"))) {
        listItems.AddFast(OP_Parameter::create());
    } else {
        return false;
    }
    result = list;
    return true;
}

bool OP_Parse::SortClause(OP_ExpressionPtr& result)
{
    const bool bracketed = NextItem(QStringLiteral("("));
    auto items = OP_Expressions::create();
    do {
        OP_ExpressionPtr var;
        // At least one field is required, also inside brackets, unlike the other clauses, where
        // empty brackets are accepted.
        if (!Variable(var))
            ReportSyntaxError(QStringLiteral("Field name expected"));
        QString direction;
        if (NextItem(QStringLiteral("ASC")))
            direction = QStringLiteral("ASC");
        else if (NextItem(QStringLiteral("DESC")))
            direction = QStringLiteral("DESC");
        else
            ReportSyntaxError(QStringLiteral("expected ASC or DESC"));
        // The direction becomes the function name around the variable: "X DESC" is stored as a
        // function operation with the arguments DESC and X. A direction must be written, as none
        // is assumed.
        items->AddFast(OP_Operation::create(OP_Function, {modOPLib::OP_FormVariable(direction), var}));
    } while (NextItem(QStringLiteral(",")));
    if (bracketed && !NextItem(QStringLiteral(")")))
        ReportSyntaxError(QStringLiteral(") expected"));
    result = modOPLib::OP_FormList(items);
    return true;
}

bool OP_Parse::IsFunction(OP_ExpressionPtr& result)
{
    const int start = pos_;
    // "Aggr X by Y" becomes a function operation with three arguments: the name Aggr, the variable
    // X and the list holding Y. Once the word Aggr is read there is no way back, and a missing
    // part raises an error.
    if (NextItem(QStringLiteral("Aggr"))) {
        OP_ExpressionPtr var, clause;
        if (!Variable(var))
            ReportSyntaxError(QStringLiteral("Variable expected"));
        if (!NextItem(QStringLiteral("by")))
            ReportSyntaxError(QStringLiteral("'by' expected"));
        if (!BreakByClause(clause))
            ReportSyntaxError(QStringLiteral("Expected By clause"));
        result = OP_Operation::create(OP_Function, {modOPLib::OP_FormVariable(QStringLiteral("Aggr")), var, clause});
        return true;
    }
    pos_ = start;
    OP_ExpressionPtr var, fixed;
    if (Variable(var) && FixedClause(fixed)) {
        result = OP_Operation::create(OP_Function, {modOPLib::OP_FormVariable(QStringLiteral("@")), var, fixed});
        return true;
    }
    // The variable may have been read although no fixed clause followed, so the position returns
    // to before it.
    pos_ = start;
    return false;
}

// ---- Expressions -------------------------------------------------------------------------------------

bool OP_Parse::Expression(OP_ExpressionPtr& result) { return level(L_Additions, result, true); }

bool OP_Parse::OP_Expression(int oplevel, OP_ExpressionPtr& result) { return level(oplevel, result, true); }

// Reads one level of precedence, 2 for sums, 1 for products and 0 for a primary, with each operand
// taken from the level below. In "a+b*c" level 2 reads a, sees the plus and has level 1 read b*c
// as one operand. If no operand is found, required chooses between an error and a plain false.
bool OP_Parse::level(int oplevel, OP_ExpressionPtr& result, bool required, bool signed_)
{
    if (oplevel == 0)
        return primary(result);
    // Comparison, And and Or have level numbers too, but are not read here; asking for them is an
    // internal error.
    if (oplevel < 0 || oplevel > 2)
        rt::raise(13000, QStringLiteral("OP_Parse::OP_Expression"), QStringLiteral("Internal error"));
    const bool mult = oplevel == L_Multiplications;
    const QString inverseSign = mult ? QStringLiteral("/") : QStringLiteral("-");
    const QString plainSign = mult ? QStringLiteral("*") : QStringLiteral("+");
    // Operands are gathered apart and put into an operation only when there are several: a lone
    // operand, the usual case, makes no list.
    QVarLengthArray<OP_ExpressionPtr, 4> operands;
    const char16_t inverseChar = mult ? u'/' : u'-';
    const char16_t plainChar = mult ? u'*' : u'+';
    for (;;) {
        OP_ExpressionPtr operand;
        const char16_t next = peekChar();
        // A sign may open the expression if signed_ allows it, and may stand before any later
        // operand. After a sign the operand is read with signed_ off, so a product in "a+/b"
        // cannot begin with its own "/".
        const bool signAllowed = signed_ || !operands.isEmpty();
        if (signAllowed && mayBegin(next, inverseChar) && NextItem(inverseSign)) {
            if (!level(oplevel - 1, operand, false, false))
                ReportSyntaxError(QStringLiteral("Operand expected after \"") + inverseSign + QLatin1Char('"'));
            // Subtraction and division have no node with two sides. "a-b-c" becomes one flat sum
            // of a, Minus(b) and Minus(c), so the grouping from left to right needs no nesting.
            operands.append(OP_Operation::create(mult ? OP_Divide : OP_Minus, {operand}));
        } else if (signAllowed && mayBegin(next, plainChar) && NextItem(plainSign)) {
            if (!level(oplevel - 1, operand, false, false))
                ReportSyntaxError(QStringLiteral("Operand expected after \"") + plainSign + QLatin1Char('"'));
            // A plus or times sign leaves no trace on the operand: "+a" gives a itself.
            operands.append(std::move(operand));
        } else if (operands.isEmpty()) {
            if (!level(oplevel - 1, operand, false, signed_)) {
                if (required)
                    ReportSyntaxError(QString());
                return false;
            }
            operands.append(std::move(operand));
        } else {
            break;
        }
    }
    if (operands.size() == 1) {
        // For "-a" this single operand is the OP_Minus node, which therefore stands alone without
        // a sum around it. OP_Operation::printTo writes the sign in that case.
        result = std::move(operands[0]);
        return true;
    }
    auto args = OP_Expressions::create();
    for (OP_ExpressionPtr& operand : operands)
        args->AddFast(std::move(operand));
    result = OP_Operation::create(mult ? OP_Multiply : OP_Plus, args);
    return true;
}

// Remembers a variable found between two positions, so that primary need not read it twice. A null
// node with the starting position set records that no variable stands there.
void OP_Parse::keepVariable(int from, int to, const OP_ExpressionPtr& var) { kept_ = {from, to, var}; }

// Tries the readings in a fixed order: function call, variable, constant, brackets. Variable
// raises an error for an unknown name instead of returning false, so a misspelt field does not
// fall through to the constant rule.
bool OP_Parse::primary(OP_ExpressionPtr& result)
{
    NestingGuard guard(*this);
    const int start = pos_;
    // Cleared before the call, so that an entry left by an earlier or nested primary is not taken
    // for this one.
    kept_ = {};
    if (modFunctions::ParseFunctionCall(*this, result))
        return true;
    // The function-call reader has already read the variable here, or found that there is none.
    const bool variableTried = kept_.from == start;
    if (kept_.node && variableTried) {
        result = std::move(kept_.node);
        // The end that was kept includes a WITH clause if there was one, so reading goes on behind
        // the whole variable.
        pos_ = kept_.to;
        kept_ = {};
        return true;
    }
    kept_ = {};
    pos_ = start;
    // If the call reader has already looked and found no variable, a second attempt would only
    // fail again.
    if (!variableTried && Variable(result))
        return true;
    pos_ = start;
    if (Constant(genericNumber(), result))
        return true;
    // A sign the constant rule consumed without a number belongs to nothing here.
    pos_ = start;
    if (NextItem(QStringLiteral("("))) {
        ValueAtScope scope(*this, false);
        OP_ExpressionPtr inner;
        if (Expression(inner) && NextItem(QStringLiteral(")"))) {
            // Brackets leave no node of their own; the grouping is in the shape of the tree.
            // "(a+b)*c" is a product whose first operand is a sum, and OP_Operation prints the
            // brackets again from the priorities.
            result = inner;
            return true;
        }
    }
    pos_ = start;
    return false;
}

bool OP_Parse::ListOfExpr(OP_ExpressionPtr& result)
{
    NestingGuard guard(*this);
    const bool bracketed = NextItem(QStringLiteral("("));
    // Brackets make "@" available again. Without them the list is still part of the surrounding
    // text, so the outer setting has to hold.
    ValueAtScope scope(*this, bracketed ? false : noValueAt_);
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    for (;;) {
        // Tested before each item, so "()" gives an empty list and a comma directly before the
        // closing bracket is accepted.
        if (bracketed && NextItem(QStringLiteral(")")))
            break;
        OP_ExpressionPtr item;
        if (!Expression(item))
            ReportSyntaxError(QString());
        listItems.AddFast(std::move(item));
        if (NextItem(QStringLiteral(",")))
            continue;
        if (bracketed && !NextItem(QStringLiteral(")")))
            ReportSyntaxError(QStringLiteral(") expected"));
        break;
    }
    result = list;
    return true;
}

// A list without brackets whose items may be enquiries or expressions. At least one item is
// needed; the list ends where no comma follows.
bool OP_Parse::ListOfDescExpr(OP_ExpressionPtr& result)
{
    auto list = OP_List::create();
    OP_Expressions& listItems = *list->Arguments();
    do {
        OP_ExpressionPtr item;
        if (!Description(item) && !Expression(item))
            ReportSyntaxError(QString());
        listItems.AddFast(std::move(item));
    } while (NextItem(QStringLiteral(",")));
    result = list;
    return true;
}

bool OP_Parse::Variable(OP_ExpressionPtr& result)
{
    const int start = pos_;
    QStringView token;
    // The test of the first character leaves numbers such as 12 or .5 to the constant rule.
    if (!NextStrView(token) || token.isEmpty() || isNumberStart(token.front())) {
        pos_ = start;
        return false;
    }
    // The variable as OP_FormVariable makes it, with the dictionary looked up once; a name written as
    // the dictionary writes it shares the dictionary's text, and so does one written in another
    // spelling of the same characters (decomposed where the dictionary has it composed), since the
    // database knows the column by the dictionary's spelling only.
    const auto fields = QX_LibGlobals::QX_Fields();
    // The borrowed text points into the token and must not outlive the look-up. Names that are
    // kept are made with toString or taken from the field.
    QX_FieldPtr field = fields ? fields->item(borrowedText(token)) : nullptr;
    const auto otherSpelling = [&] {
        const QString name = field->Name();
        bool ascii = true;
        for (const QChar c : token)
            ascii = ascii && c.unicode() < 0x80;
        // An ASCII name has no second spelling under normalisation, so the costly comparison is
        // spared for it.
        return !ascii && name.normalized(QString::NormalizationForm_C) == token.toString().normalized(QString::NormalizationForm_C);
    };
    const bool dictionarySpelling = field && (field->Name() == token || otherSpelling());
    auto var = OP_Variable::create(dictionarySpelling ? field->Name() : token.toString());
    if (field) {
        var->setField(field);
        // The dictionary supplies the starting values; a WITH clause further down can replace
        // them.
        var->setFormat(field->Format());
        var->setAggrMethod(field->AggrMethod());
    } else {
        auto functions = QX_LibGlobals::OP_FunctionList();
        const bool function = functions && functions->Exists(borrowedText(token));
        // Names of functions and the two sort directions are allowed without a field. Anything
        // else raises an error at once, so callers get no chance to read the word in another way.
        if (!function && !is(token, "ASC") && !is(token, "DESC"))
            rt::raise(13100, QStringLiteral("OP_Parse::Variable"),
                      QStringLiteral("Field ") + token.toString() + QStringLiteral(" is not in data dictionary"));
    }
    // FixedItem reads this straight after its call, to tell a dictionary field from a function
    // name; it is null for the latter. The local pointer is empty after the move.
    lastNameField_ = std::move(field);
    if (mayBegin(peekChar(), u'w') && NextItem(QStringLiteral("WITH"))) {
        if (!NextItem(QStringLiteral("(")))
            ReportSyntaxError(QStringLiteral("\"(\" expected"));
        if (!NextItem(QStringLiteral(")"))) {
            for (;;) {
                QString name, value;
                if (!NextStrItem(name))
                    ReportSyntaxError(QStringLiteral("invalid variable attribute"));
                if (!NextItem(QStringLiteral("=")))
                    ReportSyntaxError(QStringLiteral("\"=\" expected"));
                if (!NextStrItem(value))
                    ReportSyntaxError(QStringLiteral("invalid value for attribute ") + name);
                // Names are compared without regard to case. An attribute that matches none of
                // these is read with its value and ignored. Expr is parsed into a tree at once,
                // while the others are stored as text, apart from Field, which is looked up in the
                // dictionary.
                if (is(name, "Expr")) {
                    var->setExpr(modOPLib::OP_ReadExpression(value));
                } else if (is(name, "Format")) {
                    var->setFormat(value);
                } else if (is(name, "ComputeExpr")) {
                    var->setComputeExpr(value);
                } else if (is(name, "Caption")) {
                    var->setCaption(value);
                } else if (is(name, "DBName")) {
                    var->setDBName(value);
                } else if (is(name, "AggrMethod")) {
                    var->setAggrMethod(value);
                } else if (is(name, "Field")) {
                    auto fields = QX_LibGlobals::QX_Fields();
                    var->setField(fields ? fields->item(value) : nullptr);
                }
                if (NextItem(QStringLiteral(")")))
                    break;
                if (!NextItem(QStringLiteral(",")))
                    ReportSyntaxError(QStringLiteral("\",\" expected"));
            }
        }
    }
    result = var;
    return true;
}

// ---- Command parameters ------------------------------------------------------------------------------

bool OP_Parse::InFiles(OP_ExpressionPtr& result)
{
    if (NextItem(QStringLiteral("?")) && NextItem(QStringLiteral("("))) {
        auto param = OP_Parameter::create();
        // The keys are given by position: ?(a, b) stores a under FileType and b under Directory.
        // The list may stop early, and then the remaining keys are simply absent.
        for (const char* key : {"FileType", "Directory", "Pattern", "Caption"}) {
            NextItem(QStringLiteral(","));
            QString token;
            if (!NextStrItem(token))
                break;
            param->Properties()->Add(token, QString::fromLatin1(key));
        }
        if (!NextItem(QStringLiteral(")")))
            ReportSyntaxError(QStringLiteral("\")\" expected"));
        result = param;
        return true;
    }
    if (!NextItem(QStringLiteral("(")))
        return false;
    auto files = OP_Expressions::create();
    // The loop cannot run past the end of the text: without a closing bracket no name is found
    // there, and the error is raised.
    while (!NextItem(QStringLiteral(")"))) {
        QString name;
        if (!NextStrItem(name))
            ReportSyntaxError(QStringLiteral("filename expected"));
        files->Add(modOPLib::OP_FormConstant(name, 10), name);
        // Names may be separated by a comma, a semicolon or just blanks, as neither sign is
        // required.
        NextItem(QStringLiteral(","));
        NextItem(QStringLiteral(";"));
    }
    auto spec = OP_FileSpec::create();
    spec->Initialise(files);
    result = spec;
    return true;
}

// Output files are written in the same way as input files, so the same rule serves both.
bool OP_Parse::OutFile(OP_ExpressionPtr& result) { return InFiles(result); }

bool OP_Parse::Form(OP_ExpressionPtr& result)
{
    if (NextItem(QStringLiteral("?"))) {
        result = OP_Parameter::create();
        return true;
    }
    QString token;
    if (!NextStrItem(token))
        return false;
    result = OP_ProgObject::create(token);
    return true;
}

bool OP_Parse::text(OP_ExpressionPtr& result)
{
    if (NextItem(QStringLiteral("?"))) {
        result = OP_Parameter::create();
        return true;
    }
    QString token;
    if (!NextStrItem(token))
        return false;
    // The constant is made without a field: the text is kept as written and not converted to any
    // data type.
    result = OP_Constant::create(token);
    return true;
}

// ---- Typed constants ---------------------------------------------------------------------------------

bool OP_Parse::Constant(const QX_FieldPtr& fld, OP_ExpressionPtr& result)
{
    // The forms that do not depend on the data type come first: a parameter, the blank and
    // non-blank markers and a program variable. The rest is one token, read by the field's type.
    char16_t next = peekChar();
    if (mayBegin(next, u'?') && NextItem(QStringLiteral("?"))) {
        result = OP_Parameter::create();
        return true;
    }
    QString sign;
    if (mayBegin(next, u'-') && NextItem(QStringLiteral("-")))
        sign = QStringLiteral("-");
    else if (mayBegin(next, u'+') && NextItem(QStringLiteral("+")))
        sign = QStringLiteral("+");
    // Reading the sign has moved the position, so the character used by the tests below must be
    // fetched again.
    if (!sign.isEmpty())
        next = peekChar();
    if (mayBegin(next, u'b') && NextItem(QStringLiteral("blank"))) {
        result = modOPLib::OP_FormConstantBlank(fld);
        return true;
    }
    if (mayBegin(next, u'n') && NextItem(QStringLiteral("Nonblank"))) {
        result = modOPLib::OP_FormConstantNonBlank(fld);
        return true;
    }

    const int beforeGlobal = pos_;
    if (mayBegin(next, u'%') && NextItem(QStringLiteral("%%"))) {
        QString name;
        // The name is read with the stop set that contains "%", because under the constant's own
        // set the closing signs would become part of the name.
        if (readToken(name, kGlobalStops) && NextItem(QStringLiteral("%%"))) {
            // Only values meant for enquiries: never an object that holds a secret or the command line.
            rt::ObjectPtr object;
            // A name that enquiries may not read leaves the object null and so ends in the same
            // error as a name that is not defined.
            if (QX_LibGlobals2::isReadableByEnquiries(name))
                object = QX_LibGlobals2::QX_GetGlobal(name);
            // A program variable has no kept form: a dictionary load that reads one keeps no result.
            QX_DependsCache::refuse();
            if (!object)
                rt::raise(12008, kConstantSource,
                          QX_Lib2::FormatString(QStringLiteral("Variable %s1 not defined in the program"), {name}));
            auto c = OP_Constant::create(rt::Variant(), fld);
            c->setGlobal(name, rt::Variant(object));
            result = c;
            return true;
        }
        // Without the closing %% this is not a program variable, and the text is read again as an
        // ordinary token from the first "%".
        pos_ = beforeGlobal;
    }

    QStringView token;
    if (!readTokenView(token, kConstStops))
        return false;
    QString upper;
    if (fld && fld->IsCapital()) {
        upper = token.toString().toUpper();
        // The view now points into upper, which is why that text is declared outside this block:
        // it has to live until the token has been used.
        token = upper;
    }
    // Without a field the token is taken as text, type 10. The error for an unknown type can thus
    // rely on fld not being null.
    const int type = fld ? fld->dataType() : 10;
    switch (type) {
    case 1:
        // The minus is put back in front because -1 is a valid way to write true.
        return booleanConstant(fld, sign == QLatin1String("-") ? sign + token.toString() : token.toString(), result);
    case 3:
    case 4:
    case 5:  // currency
    case 6:
    case 7:
        return numberConstant(fld, sign, token, result);
    case 8:
    case 25:
        return dateConstant(fld, token, result);
    case 10:
    case 12:  // memo
    case 18:
        result = OP_Constant::create(token.toString(), fld);
        return true;
    case 22:
        return timeConstant(fld, token.toString(), result);
    default:
        rt::raise(12334, kConstantSource,
                  QStringLiteral("Unknown datatype ") + QString::number(type) + QStringLiteral(" for variable ")
                      + fld->Name());
    }
}

bool OP_Parse::booleanConstant(const QX_FieldPtr& fld, const QString& token, OP_ExpressionPtr& result)
{
    std::optional<bool> value;
    if (auto n = rt::Locale::current().parseNumber(token); n && std::isfinite(*n)) {
        // Numbers are rounded first: 0.4 counts as false and 1.2 as true. 2 matches neither,
        // leaves value empty and ends in the error below.
        const double r = std::nearbyint(*n);
        if (r == 0)
            value = false;
        else if (r == 1 || r == -1)
            value = true;
    } else if (is(token, "False") || is(token, "No") || is(token, "N") || is(token, "F")) {
        value = false;
    } else if (is(token, "True") || is(token, "Yes") || is(token, "Y") || is(token, "T")) {
        value = true;
    }
    if (!value)
        rt::raise(12000, kConstantSource,
                  QStringLiteral("Error in field ") + fld->Caption() + QStringLiteral(": Boolean expected"));
    result = OP_Constant::create(*value, fld);
    return true;
}

bool OP_Parse::numberConstant(const QX_FieldPtr& fld, const QString& sign, QStringView token,
                              OP_ExpressionPtr& result)
{
    // The number's text is the token itself unless a sign, thousands groups or a decimal part join it.
    QString number;
    bool joined = false;
    auto join = [&] {
        if (!joined) {
            number = (sign == QLatin1String("-") ? sign : QString()) + token.toString();
            joined = true;
        }
    };
    if (sign == QLatin1String("-"))
        join();
    const QStringView text(expr_);
    const int size = int(text.size());
    // Thousands groups: a comma followed by exactly three digits and then no further digit.
    for (;;) {
        int p = pos_;
        while (p <= size && text[p - 1] == QLatin1Char(' '))
            ++p;
        // In "1,234,567" the token is "1", and two rounds add ",234" and ",567". A fourth digit
        // rules a group out, as in "1,2345". With a point as decimal separator, the list text
        // "1,234" is thus one number, while "1,23" stays two values.
        if (p + 3 <= size && text[p - 1] == QLatin1Char(',') && isDigits(text.mid(p, 3))
            && (p + 4 > size || !text[p + 3].isDigit())) {
            join();
            number += text.mid(p - 1, 4);
            pos_ = p + 4;
        } else {
            break;
        }
    }
    // Decimal part where the locale's separator stops tokens (a comma).
    if (pos_ + 1 <= size && text[pos_ - 1] == decimalSeparator_ && text[pos_].isDigit()) {
        int p = pos_ + 1;
        while (p <= size && text[p - 1].isDigit())
            ++p;
        join();
        number += text.mid(pos_ - 1, p - pos_);
        pos_ = p;
    }
    QStringView digits = joined ? QStringView(number) : token;
    bool percentage = false;
    // "%" is not a stop character, so in "50%" it is part of the token. After joined groups, as in
    // "1,234%", it is still unread in the text. Both are divided by 100, giving 0.5 and 12.34.
    if (digits.endsWith(QLatin1Char('%'))) {
        digits.chop(1);
        percentage = true;
    } else if (pos_ <= size && text[pos_ - 1] == QLatin1Char('%')) {
        ++pos_;
        percentage = true;
    }
    // Plain digits, the usual number, are read here; anything else as the locale reads it.
    std::optional<double> value;
    // Up to 15 digits fit a 64-bit integer and convert to a double without loss. Longer numbers,
    // signs, groups and decimals take the slower way.
    if (digits.size() <= 15 && isDigits(digits)) {
        std::int64_t whole = 0;
        for (QChar c : digits)
            whole = whole * 10 + (c.unicode() - u'0');
        value = double(whole);
    } else {
        value = rt::Locale::current().parseNumber(borrowedText(digits));
    }
    if (!value || !std::isfinite(*value))
        rt::raise(12000, kConstantSource,
                  QStringLiteral("Field ") + fld->Caption() + QStringLiteral(" must contain number"));
    result = OP_Constant::create(percentage ? *value / 100.0 : *value, fld);
    return true;
}

// Returns 1 for AM, 2 for PM and 0 when neither follows, in which case the hour is on the full
// scale.
int OP_Parse::readMeridiem()
{
    if (NextItem(QStringLiteral("AM")))
        return 1;
    if (NextItem(QStringLiteral("PM")))
        return 2;
    return 0;
}

bool OP_Parse::timeConstant(const QX_FieldPtr& fld, const QString& hourText, OP_ExpressionPtr& result)
{
    // Without a colon or a numeric hour this returns false instead of raising, and Range sets the
    // position back.
    if (!NextItem(QStringLiteral(":")) || !isDigits(hourText))
        return false;
    QString minutesText;
    if (!readToken(minutesText, kConstStops))
        return false;
    // The length is checked before the conversion, so toInt works on at most six digits and cannot
    // overflow.
    if (!isDigits(minutesText) || minutesText.size() > 6 || minutesText.toInt() >= 60)
        rt::raise(12003, kConstantSource, kTimeFormat);
    int seconds = 0;
    if (NextItem(QStringLiteral(":"))) {
        QString secondsText;
        if (!readToken(secondsText, kConstStops) || !isDigits(secondsText) || secondsText.size() > 6
            || secondsText.toInt() > 59)
            rt::raise(12004, kConstantSource, kTimeFormat);
        seconds = secondsText.toInt();
    }
    const int meridiem = readMeridiem();
    double hour = hourText.toDouble();
    if (meridiem != 0) {
        if (hour > 12)
            rt::raise(12004, kConstantSource, QStringLiteral("Please specify time in 12-hour scale"));
        // 12 PM stays 12, and the other afternoon hours gain 12: 2:30 PM becomes 14:30.
        if (meridiem == 2 && hour < 12)
            hour += 12;
        if (meridiem == 1 && hour == 12)  // 12:30 AM is half past midnight
            hour = 0;
    }
    double scale = 0;
    // The field's sub-type gives the limit for the hour, and a blank one means 24. If it is not
    // readable as a number the limit stays 0, and every hour is refused.
    const QString sub = fld->subType();
    if (blank(sub)) {
        scale = 24;
    } else if (auto n = rt::Locale::current().parseNumber(sub)) {
        scale = *n;
    }
    if (hour >= scale)
        rt::raise(12005, kConstantSource,
                  QStringLiteral("Please specify time in ") + OP_Values::numberText(scale) + QStringLiteral("-hour scale"));
    // The time is kept as a part of a day: 14:30 is 52200 / 86400, about 0.604. With a limit above
    // 24 the value can exceed one day, as 36:00 gives 1.5.
    const double fraction = (hour * 3600 + minutesText.toInt() * 60 + seconds) / 86400.0;
    result = OP_Constant::create(rt::Variant::date(fraction), fld);
    return true;
}

bool OP_Parse::dateConstant(const QX_FieldPtr& fld, QStringView first, OP_ExpressionPtr& result)
{
    const rt::Locale& locale = rt::Locale::current();
    const bool dayFirst = locale.dateOrder == rt::Locale::DateOrder::DMY;
    auto dateError = [&]() {
        rt::raise(12000, kConstantSource,
                  QStringLiteral("Please specify ") + fld->Caption()
                      + (dayFirst ? QStringLiteral(" as date in format dd/mm/yy or ddmmyy or ddmm")
                                  : QStringLiteral(" as date in format mm/dd/yy or mmddyy or mmdd")));
    };
    auto timeError = [&]() {
        rt::raise(12000, kConstantSource,
                  QStringLiteral("Please specify ") + fld->Caption()
                      + QStringLiteral(" as time in format hh:nn:ss or hh:nn"));
    };
    // Looks for a colon and always puts the position back, so the colon is still there for the
    // code that reads the time.
    auto peekColon = [&]() {
        const int p = pos_;
        const bool colon = NextItem(QStringLiteral(":"));
        pos_ = p;
        return colon;
    };

    // The date written with separators: first, separator, second, separator, third.
    using Parts = std::array<QStringView, 3>;
    Parts parts{first};
    bool separators = false;
    {
        const int p = pos_;
        // The separators count only if both are present. In "010124-050124" no second one follows,
        // so the position returns to the hyphen, which Range then reads as the sign between two
        // dates.
        if (NextItem(QStringLiteral("/")) || NextItem(QStringLiteral("-"))) {
            QStringView second, third;
            if (readTokenView(second, kConstStops) && (NextItem(QStringLiteral("/")) || NextItem(QStringLiteral("-")))
                && readTokenView(third, kConstStops)) {
                parts = {first, second, third};
                separators = true;
            } else {
                pos_ = p;
            }
        }
    }

    // The time of day: the first token itself when a ":" follows it; else, after the date, a following
    // number that a ":" follows.
    QStringView hourText;
    const bool timeOnly = !separators && peekColon();
    if (timeOnly) {
        hourText = first;
    } else {
        const int p = pos_;
        QStringView token;
        // A number after the date is taken as an hour if a colon follows it. Otherwise it is given
        // back, as it belongs to whatever comes next.
        if (readTokenView(token, kConstStops) && isDigits(token) && peekColon())
            hourText = token;
        else
            pos_ = p;
    }
    double fraction = 0;
    if (!hourText.isEmpty()) {
        // Consumes the colon that peekColon has seen but left in place.
        NextItem(QStringLiteral(":"));
        QStringView minutesText, secondsText;
        if (!readTokenView(minutesText, kConstStops) || !isDigits(minutesText))
            timeError();
        if (NextItem(QStringLiteral(":")) && (!readTokenView(secondsText, kConstStops) || !isDigits(secondsText)))
            timeError();
        const int meridiem = readMeridiem();
        // The hour is checked here because a token with a colon behind it was accepted as the time
        // without looking at its characters. The length limits keep the conversions below within
        // an int.
        if (!isDigits(hourText) || hourText.size() > 6 || minutesText.size() > 6 || secondsText.size() > 6)
            timeError();
        int hour = hourText.toInt();
        const int minutes = minutesText.toInt();
        const int seconds = secondsText.isEmpty() ? 0 : secondsText.toInt();
        if (meridiem != 0) {
            if (hour < 1 || hour > 12)
                timeError();
            if (meridiem == 2 && hour < 12)
                hour += 12;
            if (meridiem == 1 && hour == 12)
                hour = 0;
        }
        if (hour > 23 || minutes > 59 || seconds > 59)
            timeError();
        fraction = (hour * 3600 + minutes * 60 + seconds) / 86400.0;
    }

    // Builds a date from three parts in the locale's order (a four-digit first part is the year).
    auto build = [&](const Parts& p) -> std::optional<double> {
        if (isDigits(p[0]) && isDigits(p[1]) && isDigits(p[2]) && p[0].size() <= 4 && p[1].size() <= 4
            && p[2].size() <= 4) {
            const int a = digitsValue(p[0]), b = digitsValue(p[1]), c = digitsValue(p[2]);
            int y, m, d, yearIndex;
            // Four digits in front are a year in any locale: 2024-03-05 is 5 March. Otherwise
            // 05/03/24 is 5 March under DMY and 3 May under MDY.
            if (p[0].size() == 4 || locale.dateOrder == rt::Locale::DateOrder::YMD) {
                y = a, m = b, d = c, yearIndex = 0;
            } else if (locale.dateOrder == rt::Locale::DateOrder::MDY) {
                m = a, d = b, y = c, yearIndex = 2;
            } else {
                d = a, m = b, y = c, yearIndex = 2;
            }
            // Years of one or two digits are completed around 30: 29 becomes 2029 and 30 becomes
            // 1930.
            if (p[yearIndex].size() <= 2)
                y += y < 30 ? 2000 : 1900;
            const QDate date(y, m, d);
            if (!date.isValid() || y < 100)
                return std::nullopt;
            return serialOf(date);
        }
        // Parts that are not plain numbers, such as a month's name, are joined with slashes for
        // the locale to read: 1-Jan-24 is handed over as 1/Jan/24.
        QString joined = p[0].toString();
        joined += QLatin1Char('/');
        joined += p[1];
        joined += QLatin1Char('/');
        joined += p[2];
        if (auto d = locale.parseDate(joined))
            return d->serial;
        return std::nullopt;
    };

    // Stays 0 for a time without a date, so that the result is the part of the day alone.
    double days = 0;
    if (separators) {
        auto d = build(parts);
        if (!d)
            dateError();
        days = *d;
    } else if (!timeOnly) {
        const QDate today = QDate(1899, 12, 30).addDays(qint64(std::floor(rt::Today().serial)));
        const QString year = QString::number(today.year());
        std::optional<double> d;
        // The named days and the short digit forms apply to data type 8. A field of type 25 goes
        // straight to the locale's reading in the last branch.
        if (fld->dataType() == 8 && is(first, "Now")) {
            d = serialOf(today);
        } else if (fld->dataType() == 8 && is(first, "Now30")) {
            d = serialOf(today) - 30;
        } else if (fld->dataType() == 8 && is(first, "B_O_M")) {
            d = serialOf(QDate(today.year(), today.month(), 1));
        } else if (fld->dataType() == 8 && is(first, "B_O_Y")) {
            d = serialOf(QDate(today.year(), 1, 1));
        } else if (fld->dataType() == 8 && (is(first, "B_O_W") || is(first, "E_O_W"))) {
            // Qt counts Monday as 1 and Sunday as 7, and the remainder turns Sunday into 0. On a
            // Wednesday 3 days are taken off, which gives the Sunday before; the week ends 6 days
            // later, on Saturday.
            const double sunday = serialOf(today) - (today.dayOfWeek() % 7);
            d = is(first, "B_O_W") ? sunday : sunday + 6;
        } else if (fld->dataType() == 8 && first.size() == 2) {
            if (!isDigits(first))
                dateError();
            // Two digits are a day of the current month. If the month has no such day, d stays
            // empty and the date error follows.
            const QDate date(today.year(), today.month(), first.toInt());
            if (date.isValid())
                d = serialOf(date);
        } else if (fld->dataType() == 8 && first.size() == 4) {
            // The current year is supplied as the third part: under DMY "0503" is 5 March of this
            // year. The view needs the text in year, which is declared before the branches so that
            // it outlives the call.
            d = build({first.left(2), first.mid(2), QStringView(year)});
        } else if (fld->dataType() == 8 && (first.size() == 6 || first.size() == 8)) {
            // Six and eight digits are cut in the same way: "050324" gives 05, 03, 24 and
            // "05032024" gives 05, 03, 2024, both 5 March 2024 under DMY.
            d = build({first.left(2), first.mid(2, 2), first.mid(4)});
        } else if (auto parsed = locale.parseDate(first.toString())) {
            d = parsed->serial;
        }
        if (!d)
            dateError();
        days = *d;
    }
    // Date and time end up in one number: 5 March 2024 at 06:00 is 45356 + 0.25.
    result = OP_Constant::create(rt::Variant::date(withTime(days, fraction)), fld);
    return true;
}

// ---- Calls by name -----------------------------------------------------------------------------------

namespace {
using Rule = bool (OP_Parse::*)(OP_ExpressionPtr&);
using FieldRule = bool (OP_Parse::*)(const QX_FieldPtr&, OP_ExpressionPtr&);

// A missing node is passed on as an object reference to nothing, not as an empty value.
rt::Variant nodeValue(const OP_ExpressionPtr& node) { return node ? rt::Variant(node) : rt::Variant::nothing(); }

// A rule called by name writes its node back into the by-reference result argument.
std::function<rt::Variant(OP_Parse&, rt::Args&)> rule(Rule fn)
{
    // The argument list is lengthened if the caller left the result out. It is written after
    // success alone, so a failed rule leaves the caller's variable as it was.
    return [fn](OP_Parse& p, rt::Args& a) {
        OP_ExpressionPtr node;
        const bool ok = (p.*fn)(node);
        if (a.isEmpty())
            a.append(rt::Variant());
        if (ok)
            a[0] = nodeValue(node);
        return rt::Variant(ok);
    };
}

std::function<rt::Variant(OP_Parse&, rt::Args&)> fieldRule(FieldRule fn)
{
    return [fn](OP_Parse& p, rt::Args& a) {
        while (a.size() < 2)
            a.append(rt::Variant());
        // Anything but an object in the first argument counts as no field, and Constant then reads
        // its token as text. The node goes into the second argument.
        QX_FieldPtr fld = a[0].isObject() ? a[0].as<QX_Field>() : nullptr;
        OP_ExpressionPtr node;
        const bool ok = (p.*fn)(fld, node);
        if (ok)
            a[1] = nodeValue(node);
        return rt::Variant(ok);
    };
}
}  // namespace

const rt::MemberTable* OP_Parse::memberTable() const
{
    // One table, built at the first call, serves all parsers. The wrappers adapt the two common
    // shapes of a rule; the methods with other parameters are written out one by one.
    static const rt::MemberTable table = [] {
        rt::MemberTable t;
        using P = OP_Parse;
        t.property<P>("expr", [](P& s) { return rt::Variant(s.expr()); },
                      [](P& s, const rt::Variant& v) { s.setExpr(v.toString()); });
        t.property<P>("pos", [](P& s) { return rt::Variant(s.pos()); },
                      [](P& s, const rt::Variant& v) { s.setPos(int(v.toLong())); });
        t.property<P>("ErrField", [](P& s) { return rt::Variant(s.ErrField()); },
                      [](P& s, const rt::Variant& v) { s.setErrField(v.toString()); });
        t.method<P>("IsFunction", rule(&P::IsFunction));
        t.method<P>("OutFile", rule(&P::OutFile));
        t.method<P>("SortClause", rule(&P::SortClause));
        // The first argument is the level and the second receives the node, so neither wrapper
        // fits.
        t.method<P>("OP_Expression", [](P& p, rt::Args& a) {
            while (a.size() < 2)
                a.append(rt::Variant());
            OP_ExpressionPtr node;
            const bool ok = p.OP_Expression(int(a[0].toLong()), node);
            if (ok)
                a[1] = nodeValue(node);
            return rt::Variant(ok);
        });
        t.method<P>("ListOfExpr", rule(&P::ListOfExpr));
        t.method<P>("ListOfDescExpr", rule(&P::ListOfDescExpr));
        t.method<P>("Description", rule(&P::Description));
        t.method<P>("BreakByClause", rule(&P::BreakByClause));
        t.method<P>("FixedItem", rule(&P::FixedItem));
        t.method<P>("Initialise", [](P& p, rt::Args& a) {
            p.Initialise(a.value(0).toString());
            return rt::Variant();
        });
        t.method<P>("ListOfValues", fieldRule(&P::ListOfValues));
        t.method<P>("Range", fieldRule(&P::Range));
        t.method<P>("Constant", fieldRule(&P::Constant));
        t.method<P>("DataClause", rule(&P::DataClause));
        t.method<P>("Expression", rule(&P::Expression));
        t.method<P>("FixedClause", rule(&P::FixedClause));
        t.method<P>("InFiles", rule(&P::InFiles));
        t.method<P>("NextItem", [](P& p, rt::Args& a) { return rt::Variant(p.NextItem(a.value(0).toString())); });
        t.method<P>("NextStrItem", [](P& p, rt::Args& a) {
            if (a.isEmpty())
                a.append(rt::Variant());
            QString item;
            const bool ok = p.NextStrItem(item);
            if (ok)
                a[0] = item;
            return rt::Variant(ok);
        });
        t.method<P>("text", rule(&P::text));
        t.method<P>("Form", rule(&P::Form));
        t.method<P>("Variable", rule(&P::Variable));
        // The return type has to be written out, because the call raises and the body has no
        // return statement to deduce it from.
        t.method<P>("ReportSyntaxError", [](P& p, rt::Args& a) -> rt::Variant {
            p.ReportSyntaxError(a.value(0).toString());
        });
        return t;
    }();
    return &table;
}
