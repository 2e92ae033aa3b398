#include "platform/office/MailContact.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <functional>
#include <vector>

namespace office {

namespace {

using ContactReader = std::function<QString(const VCard&)>;

// Telephone numbers of version 4.0 may be "tel:" addresses.
QString contactTelText(const VCardProperty* p)
{
    if (!p)
        return {};
    QString v = p->value().trimmed();
    if (v.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
        v = v.mid(4);
    return v;
}

// The n-th (from 0) telephone number whose types pass the test.
QString contactTel(const VCard& card, int n, const std::function<bool(const VCardProperty&)>& test)
{
    for (const VCardProperty* p : card.all(QStringLiteral("TEL")))
        if (test(*p) && n-- == 0)
            return contactTelText(p);
    return {};
}

bool contactIsCell(const VCardProperty& p) { return p.hasType(QStringLiteral("CELL")) || p.hasType(QStringLiteral("MOBILE")); }
bool contactIsFax(const VCardProperty& p) { return p.hasType(QStringLiteral("FAX")); }
bool contactIsOther(const VCardProperty& p) { return contactIsCell(p) || contactIsFax(p) || p.hasType(QStringLiteral("PAGER")); }

QString contactFirst(const VCard& card, const char* name, int component)
{
    const VCardProperty* p = card.first(QLatin1String(name));
    return p ? p->component(component, card.hasLists()) : QString();
}

QString contactEmail(const VCard& card, int n)
{
    const auto all = card.all(QStringLiteral("EMAIL"));
    return n < all.size() ? all[n]->value().trimmed() : QString();
}

// The street lines of the first address: post office box, extended address and street, those given.
QString contactStreet(const VCard& card)
{
    const VCardProperty* adr = card.first(QStringLiteral("ADR"));
    if (!adr)
        return {};
    QStringList lines;
    for (int i = 0; i <= 2; ++i)
        if (const QString line = adr->component(i, card.hasLists()); !line.isEmpty())
            lines << line;
    return lines.join(QLatin1Char('\n'));
}

// The name a contact is filed as: its formatted name, else "Last, First", else its company.
QString contactFileAs(const VCard& card)
{
    if (const VCardProperty* fn = card.first(QStringLiteral("FN")); fn && !fn->value().trimmed().isEmpty())
        return fn->value().trimmed();
    const QString last = contactFirst(card, "N", 0), first = contactFirst(card, "N", 1);
    if (!last.isEmpty() || !first.isEmpty())
        return last.isEmpty() ? first : first.isEmpty() ? last : last + QStringLiteral(", ") + first;
    return contactFirst(card, "ORG", 0);
}

struct ContactPropertyRow {
    QString name;
    ContactReader read;
};

const std::vector<ContactPropertyRow>& contactTable()
{
    static const std::vector<ContactPropertyRow> rows = {
        {QStringLiteral("FirstName"), [](const VCard& c) { return contactFirst(c, "N", 1); }},
        {QStringLiteral("LastName"), [](const VCard& c) { return contactFirst(c, "N", 0); }},
        {QStringLiteral("CompanyName"), [](const VCard& c) { return contactFirst(c, "ORG", 0); }},
        {QStringLiteral("FileAs"), contactFileAs},
        {QStringLiteral("Email1Address"), [](const VCard& c) { return contactEmail(c, 0); }},
        {QStringLiteral("Email2Address"), [](const VCard& c) { return contactEmail(c, 1); }},
        {QStringLiteral("Email3Address"), [](const VCard& c) { return contactEmail(c, 2); }},
        {QStringLiteral("MobileTelephoneNumber"), [](const VCard& c) { return contactTel(c, 0, contactIsCell); }},
        {QStringLiteral("BusinessTelephoneNumber"),
         [](const VCard& c) { return contactTel(c, 0, [](const VCardProperty& p) { return p.hasType(QStringLiteral("WORK")) && !contactIsOther(p); }); }},
        {QStringLiteral("Business2TelephoneNumber"),
         [](const VCard& c) { return contactTel(c, 1, [](const VCardProperty& p) { return p.hasType(QStringLiteral("WORK")) && !contactIsOther(p); }); }},
        {QStringLiteral("BusinessFaxNumber"),
         [](const VCard& c) { return contactTel(c, 0, [](const VCardProperty& p) { return contactIsFax(p) && !p.hasType(QStringLiteral("HOME")); }); }},
        {QStringLiteral("HomeTelephoneNumber"),
         [](const VCard& c) { return contactTel(c, 0, [](const VCardProperty& p) { return p.hasType(QStringLiteral("HOME")) && !contactIsOther(p); }); }},
        {QStringLiteral("MailingAddress"), contactStreet},
        {QStringLiteral("MailingAddressCity"), [](const VCard& c) { return contactFirst(c, "ADR", 3); }},
        {QStringLiteral("MailingAddressCountry"), [](const VCard& c) { return contactFirst(c, "ADR", 6); }},
        {QStringLiteral("MailingAddressPostalCode"), [](const VCard& c) { return contactFirst(c, "ADR", 5); }},
        {QStringLiteral("MailingAddressState"), [](const VCard& c) { return contactFirst(c, "ADR", 4); }},
        {QStringLiteral("CreationTime"),
         [](const VCard& c) {
             const QDateTime t = MailContact(c).CreationTime();
             return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
         }},
    };
    return rows;
}

}  // namespace

MailContact::MailContact(VCard card) : card_(std::move(card)) {}

bool MailContact::IsDistributionList() const
{
    for (const char* name : {"KIND", "X-ADDRESSBOOKSERVER-KIND"})
        if (const VCardProperty* p = card_.first(QLatin1String(name)); p && p->value().trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString MailContact::TypeName() const { return IsDistributionList() ? QStringLiteral("DistListItem") : QStringLiteral("ContactItem"); }

QString MailContact::Property(const QString& name) const
{
    for (const ContactPropertyRow& row : contactTable())
        if (row.name.compare(name, Qt::CaseInsensitive) == 0)
            return row.read(card_);
    return {};
}

QDateTime MailContact::CreationTime() const
{
    const VCardProperty* rev = card_.first(QStringLiteral("REV"));
    return rev ? ParseTimestamp(rev->value()) : QDateTime();
}

const QStringList& MailContact::PropertyNames()
{
    static const QStringList names = [] {
        QStringList n;
        for (const ContactPropertyRow& row : contactTable())
            n << row.name;
        return n;
    }();
    return names;
}

QDateTime MailContact::ParseTimestamp(const QString& text)
{
    // A date of four digits for the year and two each for the month and the day, with hyphens between
    // them or none; a time after "T" of hours, minutes and seconds (the later ones may be left out, colons
    // or none), fractions of a second; "Z" for UTC or an offset. Anything else (a sign before the
    // year, a year of other than four digits) is no timestamp.
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})(-?)([0-9]{2})\\2([0-9]{2})"
                                                        "(?:T([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,][0-9]+)?)?)?)?"
                                                        "(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    const auto number = [&m](int group) { return m.capturedView(group).isEmpty() ? 0 : m.capturedView(group).toInt(); };
    const QDate date(number(1), number(3), number(4));
    const QTime time(number(5), number(6), number(7));
    if (!date.isValid() || !time.isValid())
        return {};
    QDateTime result(date, time);
    // An offset such as "+0100" after the time: taken as given, the clock time kept.
    if (m.capturedView(8).compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        result = QDateTime(date, time, QTimeZone::utc()).toLocalTime();
    // Only the years a stored date holds (100 to 9999) are read: a year before 100 would be taken for
    // a two-digit one of this century or the last.
    if (!result.isValid() || result.date().year() < 100 || result.date().year() > 9999)
        return {};
    return result;
}

}  // namespace office
