/*
 * Fills a database with made-up customers, contacts, communications, sales, equipment and list
 * memberships through prepared SQLite statements, drawing its choices from seeded random streams.
 * Staff, products and lists are read first; the customers made next also stay in memory, and the
 * communications, sales and list memberships are built from them. Dates are laid out as whole day
 * numbers around a fixed day, kToday; on writing, onDay moves them by workdays to lie around the
 * build day and turns them into text. Within a stream the order of the draws decides the result,
 * so an added or moved draw changes the rows that follow it.
 */
#include "DemoData.h"

#include "Random.h"
#include "Statement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace {

// ---- Dates: whole days since 1970-01-01, written as the database layer stores them ----------------

int daysFromCivil(int y, int m, int d)
{
    // The year is counted from March, so that a leap day is the last day of its year and needs no
    // special case. January and February therefore belong to the year before: 1970-01-01 is worked
    // out as month 10 of 1969.
    y -= m <= 2;
    // Division in C++ rounds toward zero, so a negative year is shifted by 399 first to round
    // down; yoe then stays within 0 to 399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 is the number of days before that month: 31 for
    // April, 61 for May, 306 for January.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. The constant taken off makes 1970-01-01 day 0: 4 * 146097 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, with the same March-based years. Both must keep the same day zero,
// or every written date shifts.
void civilFromDays(int z, int& y, int& m, int& d)
{
    z += 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // The three corrections take the leap days out before the division by 365; without them the
    // last days of a long era would count into the next year.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March, 0 to 11. Day 0 gives doy 306, so mp is 1532 / 153 = 10 and d is
    // 306 - 306 + 1 = 1: the first of January.
    const int mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    // January and February go back to the calendar year they open, undoing the shift made in
    // daysFromCivil.
    y = yoe + era * 400 + (m <= 2);
}

// The minutes count from midnight and are not carried into the date, so they must stay within 0 to
// 1439; 1440 would print as 24:00 of the same day.
std::string isoDate(int days, int minutes = 0)
{
    int y, m, d;
    civilFromDays(days, y, m, d);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:00", y, m, d, minutes / 60, minutes % 60);
    return buffer;
}

// A time of day alone sits on the old engine's day zero.
std::string isoTime(int minutes)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "1899-12-30 %02d:%02d:00", minutes / 60, minutes % 60);
    return buffer;
}

// Saturday and Sunday move to the next Monday: the firm works on weekdays.
int workday(int days)
{
    // The remainder of a negative day is negative, down to -6; adding 11 makes it positive before
    // the second remainder. Day 0 gives 4, Thursday; day 2 gives 13 % 7 = 6, Saturday.
    const int weekday = ((days % 7) + 11) % 7;  // 0 Sunday ... 6 Saturday (1970-01-01 was a Thursday)
    if (weekday == 6)
        return days + 2;
    if (weekday == 0)
        return days + 1;
    return days;
}

// A sum of amounts as the runtime's Currency keeps it: four decimals.
double fourDecimals(double value) { return std::nearbyint(value * 10000.0) / 10000.0; }

// An amount to the cent as the sale editor rounds it: the value to four decimals first (the runtime's
// Currency), then a half cent to the even neighbour, so that 2.675 gives 2.68 and 0.125 gives 0.12.
double centsHalfEven(double value)
{
    // Going through whole ten-thousandths makes the test for a half cent exact: 2.675 has no exact
    // binary form, but becomes 26750, which is 267 cents and a rest of 50.
    const long long scaled = static_cast<long long>(std::nearbyint(value * 10000.0));
    long long cents = scaled / 100;
    // The rest carries the sign of the value, so a refund rounds as the mirror image of a sale:
    // -2.675 gives -267 and -50, and the odd cent moves away from zero to -2.68.
    const long long rest = scaled % 100;
    const long long half = rest < 0 ? -rest : rest;
    if (half > 50 || (half == 50 && cents % 2 != 0))
        cents += rest < 0 ? -1 : 1;
    return static_cast<double>(cents) / 100.0;
}

// ---- Word lists -------------------------------------------------------------------------------------

const std::vector<std::string> kMaleNames = {
    "Alaric", "Ambrose", "Barnaby", "Caspian", "Evander", "Gideon", "Ignatius", "Jasper", "Lysander",
    "Magnus", "Orrin", "Piers", "Quentin", "Silas", "Tobias", "Ulric", "Wystan", "Yorick", "Cedric", "Fitzroy"};
// The entries of these lists and their order take part in the result: adding or moving one changes
// which names a given seed produces.
const std::vector<std::string> kFemaleNames = {
    "Briony", "Clemency", "Delphine", "Fenella", "Honora", "Isolde", "Juniper", "Kestrel", "Linnet",
    "Marigold", "Nerys", "Ottilie", "Perpetua", "Rosalind", "Sabine", "Tamsin", "Verity", "Winifred",
    "Xanthe", "Zinnia"};
const std::vector<std::string> kLastNames = {
    "Ashcombe", "Blackthorn", "Cindermoor", "Dunhollow", "Elderbrook", "Fernsby", "Gallowmere", "Hawksridge",
    "Inglethorpe", "Kettlewell", "Larkmoor", "Merriweather", "Nettlebed", "Oakenshaw", "Pendleworth",
    "Quarrington", "Rookwood", "Saltmarsh", "Thistledown", "Underhill", "Vintercombe", "Yarrowby",
    "Applegarth", "Bramblecote", "Dewhurst", "Foxglove", "Hollowell", "Marchbank", "Ravensworth", "Stonecrop",
    "Wrenfield", "Quillby", "Tallowmere", "Emberley", "Gorsebrook", "Hazeldene"};
const std::vector<std::string> kFirmNames = {
    "Bramblewick", "Copperleaf", "Duskmoor", "Emberline", "Foxhollow", "Glimmerby", "Hazelcroft", "Ivyreach",
    "Kingsfoil", "Lanternfield", "Millbrook", "Northwick", "Oakhaven", "Pebblecombe", "Riverbend",
    "Silverbirch", "Tanglewood", "Umberton", "Violetmere", "Willowmere", "Ashgrove", "Bluebell Lane",
    "Cobblestone", "Driftwood", "Harebell", "Moonpenny", "Starling Court", "Twelve Oaks"};
const std::vector<std::string> kTrades = {
    "Joinery", "Bakery", "Garden Centre", "Interiors", "Hardware", "Florists", "Hotel", "Tea Rooms",
    "Ironworks", "Pottery", "Bookshop", "Outfitters", "Builders", "Nurseries", "Kitchens", "Removals",
    "Print Works", "Cycle Shop", "Antiques", "Landscaping"};
// "Ltd" stands here twice to take two of the seven places.
const std::vector<std::string> kFirmForms = {"Ltd", "Ltd", "& Sons", "Partners", "Trading", "Co-operative", ""};
const std::vector<std::string> kPositions = {
    "Director", "Owner", "Purchasing Manager", "Office Manager", "Accounts", "Shop Manager", "Buyer",
    "Head Gardener", "Head Chef", "Secretary"};
const std::vector<std::string> kStreets = {
    "Mill Lane", "Kestrel Road", "Orchard Row", "Tanner Street", "Lantern Way", "Harbour Walk", "Chapel Hill",
    "Meadow Close", "Foundry Yard", "Willow Crescent", "Beacon Street", "Quarry Lane", "Bellfounder Road",
    "Ropewalk", "Weavers Court", "Thimble Street", "Coopers Row", "Ferry Steps"};

// Town, region and country are drawn as one row, so that an address never mixes a town with a
// region it does not belong to.
struct Place {
    const char* city;
    const char* region;
    const char* country;
};
const std::vector<Place> kPlaces = {
    {"Eastmere", "Lowfold", "Westmarch"},       {"Kingsholt", "Lowfold", "Westmarch"},
    {"Marrowby", "Lowfold", "Westmarch"},       {"Duncaster Vale", "Lowfold", "Westmarch"},
    {"Brackenford", "Highwold", "Westmarch"},   {"Thornwick", "Highwold", "Westmarch"},
    {"Oldmoor", "Highwold", "Westmarch"},       {"Gullhaven", "Coastreach", "Westmarch"},
    {"Saltcombe Bay", "Coastreach", "Westmarch"}, {"Penhallow", "Coastreach", "Westmarch"},
    {"Fennick", "Marshland", "Westmarch"},      {"Wyvernstead", "Marshland", "Westmarch"},
    {"Skallholm", "Outer Isles", "Norvik Isles"}, {"Varnby", "Central March", "Eastholm"}};

const std::vector<std::string> kNotes = {
    "Prefers deliveries on Tuesday mornings.", "Invoices by post only.", "Interested in the garden range.",
    "Closed for the whole of August.", "Pays promptly; offer the trade discount.",
    "Ask at the side entrance for goods in.", "Wants to hear about new lighting first.",
    "Met at the spring trade fair."};

// A kind of communication with the subjects that suit it, so that the subject can be drawn after
// the kind.
struct ComKind {
    const char* type;
    std::vector<std::string> subjects;
};
// The order is fixed: communications() picks an entry by its index, 0 for calls up to 4 for
// reminders. It also compares the type texts "Meeting", "E-mail" and "REMINDER", so a renamed type
// has to be changed there too.
const std::vector<ComKind> kComKinds = {
    {"Call", {"Follow-up call about the last order", "Call about delivery dates", "Returned call about an invoice",
              "Introductory call", "Call to arrange a visit", "Call about the new catalogue"}},
    {"Letter", {"Catalogue sent", "Letter with the price list", "Order confirmation", "Thank-you letter"}},
    {"E-mail", {"Quote sent by e-mail", "E-mail about an order", "Reply to the newsletter",
                "Question about a product"}},
    {"Meeting", {"Visit at the customer's premises", "Meeting at the trade fair", "Product demonstration"}},
    {"REMINDER", {"Send the new catalogue", "Renew the service plan", "Check the payment",
                  "Invite to the spring open day"}}};

const std::vector<std::string> kDetails = {
    "Asked for a quote for a larger quantity.", "Would like samples before ordering.",
    "Delivery to the second address this time.", "Happy with the last order; will order again in spring.",
    "Wants the invoice split between two departments.", "Price list of the outdoor range requested."};

// The rows are laid out around a day of their own (kToday: earlier items mostly done, later ones still
// to do) and written around the day the database is built (DemoData::onBuildDay), so that the same seed
// gives the same rows, only their dates moving with the build day.
const int kToday = daysFromCivil(2025, 7, 1);
// Customers are spread evenly between these two days. Rounding to a workday and the small random
// shift can carry the last one to 2025-06-30, which is still before kToday.
const int kFirstCustomer = daysFromCivil(2019, 1, 7);
const int kLastCustomer = daysFromCivil(2025, 6, 27);
// A Tuesday, so that moving a weekend to the next Monday cannot push a communication past it.
const int kLastCommunication = daysFromCivil(2026, 6, 30);
const double kTaxRate = 0.1;

// Workdays numbered from Monday 1970-01-05: a day's number (a Saturday or Sunday takes the next
// Monday's), and the workday of a number.
constexpr int kFirstMonday = 4;

// Division rounding down, for a positive b: -1 over 7 gives -1, where plain division would give 0
// and put days before the first Monday into the wrong week.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int workdayNumber(int days)
{
    const int weeks = floorDiv(days - kFirstMonday, 7);
    // The cap of 5 gives the weekend the next Monday's number: Saturday, day 9, gives 0 * 5 + 5,
    // and Monday, day 11, gives 1 * 5 + 0.
    return weeks * 5 + std::min(days - kFirstMonday - weeks * 7, 5);
}

// Gives back a weekday for any number, also a negative one: 5 is Monday, day 11, and -1 is Friday,
// day 1. A weekend put through both functions comes out as the Monday after it.
int workdayOfNumber(int number)
{
    const int weeks = floorDiv(number, 5);
    return kFirstMonday + weeks * 7 + (number - weeks * 5);
}

// Keeps ASCII letters, in lower case, and digits, and drops the rest, blanks and signs included:
// "Oakhaven Bakery & Sons" becomes "oakhavenbakerysons", which can stand in a domain name or
// before the @.
std::string slug(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out += c;
        else if (c >= 'A' && c <= 'Z')
            out += static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Both number ranges are set aside in the United Kingdom for use in fiction, so no real subscriber
// is shown. Each has 1000 numbers, so repeats are to be expected.
std::string fictionalPhone(Random& random, bool mobile)
{
    char buffer[32];
    if (mobile)
        std::snprintf(buffer, sizeof buffer, "07700 900%03d", random.below(1000));
    else
        std::snprintf(buffer, sizeof buffer, "01632 960%03d", random.below(1000));
    return buffer;
}

std::string postcode(Random& random)
{
    char buffer[16];
    // Runs from WM1 1AA to WM48 9ZZ, at most eight characters.
    std::snprintf(buffer, sizeof buffer, "WM%d %d%c%c", random.between(1, 48), random.between(1, 9),
                  static_cast<char>('A' + random.below(26)), static_cast<char>('A' + random.below(26)));
    return buffer;
}

std::string joinName(const std::string& salutation, const std::string& first, const std::string& last)
{
    return salutation + " " + first + " " + last;
}

}  // namespace

// Stores the arguments and writes nothing yet. With customers at 0 the customer loop does not run,
// so the division by customerCount_ in it is not reached either.
DemoData::DemoData(sqlite3* db, std::uint64_t seed, int customers, int buildDay)
    : db_(db), seed_(seed), customerCount_(customers), buildDay_(buildDay)
{
}

// Gives callers the day numbering that buildDay is expected in.
int DemoData::DaysFromCivil(int year, int month, int day) { return daysFromCivil(year, month, day); }

// A workday of the layout as many workdays from the build day as it lies from the layout's today;
// the layout's today itself is the build day, whatever day of the week that is. The order of the days
// stays as it was.
int DemoData::onBuildDay(int layoutDay) const
{
    // The distance is counted in workdays, so a weekday of the layout lands on a weekday whatever
    // the build day is.
    const int offset = workdayNumber(layoutDay) - workdayNumber(kToday);
    if (offset == 0)
        return buildDay_;
    // The build day's number, or the next Monday's when it falls on a weekend.
    const int base = workdayNumber(buildDay_);
    // On a weekend the base is already next Monday, which is the first workday after the build day
    // and so has to be offset 1. Built on Saturday 2025-07-05, offset 1 gives Monday the 7th and
    // offset -1 Friday the 4th; without the step back, Monday would stay empty.
    const bool weekend = workday(buildDay_) != buildDay_;
    return workdayOfNumber(offset > 0 && weekend ? base - 1 + offset : base + offset);
}

// Runs the steps in the order they depend on each other: the reference rows feed the draws,
// customersAndContacts fills customers_ for the later steps, and preferredTypes updates rows that
// must already be in the tables. Meant for one call per object, since the vectors are appended to
// and the keys start at 1. No transaction is opened here, so keeping all rows or none is up to the
// caller.
DemoData::Counts DemoData::generate()
{
    loadReferenceRows();
    customersAndContacts();
    preferredTypes();
    communications();
    sales();
    listMembers();
    // The day the rows were made around, for whoever needs to know the demonstration's today.
    Statement day(db_, "INSERT INTO ZuRez_Parameters (ParamName, ParamValue) VALUES ('DemoDay', ?1)");
    // The first ten characters are the date without the time, as in "2025-07-01".
    day.bind(1, isoDate(buildDay_).substr(0, 10));
    day.run();
    return counts_;
}

// Reads the rows that the draws pick from. The ORDER BY in each query fixes the order of the
// vectors; otherwise the same seed could pick other staff or products when the rows are stored
// differently.
void DemoData::loadReferenceRows()
{
    Statement staff(db_, "SELECT Staff FROM Staff ORDER BY Staff");
    while (staff.step())
        staff_.push_back(staff.columnText(0));
    // A missing second or third price falls back to the first, so that each of the three levels
    // has a price.
    Statement products(db_, "SELECT Product, Price1, COALESCE(Price2, Price1), COALESCE(Price3, Price1), Taxable "
                            "FROM Product ORDER BY Product");
    while (products.step())
        products_.push_back({products.columnInt(0), products.columnDouble(1),
                             {products.columnDouble(1), products.columnDouble(2), products.columnDouble(3)},
                             products.columnInt(4) != 0});
    // Lists may be missing altogether: listMembers then does nothing.
    Statement lists(db_, "SELECT List FROM List ORDER BY List");
    while (lists.step())
        lists_.push_back(lists.columnInt(0));
    // Checked before the first row is written, as salespeople and sale lines are picked from these
    // two vectors.
    if (staff_.empty() || products_.empty())
        throw std::runtime_error("the demonstration data needs the staff and products of demo.sql first");
}

void DemoData::customersAndContacts()
{
    // Each table's step mixes a different constant into the seed and so gets a stream of its own:
    // a further draw in one step does not shift the draws of another.
    Random random(seed_ ^ 0xC0570E5ull);
    Statement customer(db_,
                       "INSERT INTO Customer (Customer, Customer_Name, CNSalutation, CNFirstName, CNLastName, Company, "
                       "CAddress, City, Region, CPostCode, Country, Phone, Mphone, Fax, email, CRDate, Salesperson, "
                       "CreatedBy, PriceLevel, Notes, User_Modified, When_Modified) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, "
                       "?20, ?21, ?22)");
    Statement contact(db_,
                      "INSERT INTO Contact (Contact, Contact_Name, Customer, CNSalutation, CNFirstName, CNLastName, "
                      "Position, Phone, Mphone, email, CRDate, CreatedBy, User_Modified, When_Modified) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");

    int nextContact = 1;
    std::vector<std::string> usedFirms;
    for (int id = 1; id <= customerCount_; ++id) {
        Customer c;
        c.id = id;
        // Customers arrive in key order over the years.
        const int span = kLastCustomer - kFirstCustomer;
        // Spreads the customers by key: the span is 2363 days, so of 100 customers the 51st starts
        // 2363 * 50 / 100 = 1181 days in, plus 0 to 2 days. The product is an int, which holds for
        // up to about 900,000 customers.
        c.created = workday(kFirstCustomer + (span * (id - 1)) / customerCount_ + random.below(3));
        c.salesperson = random.pick(staff_);
        // Seven in ten pay the first price; the others get level 2 or 3, which sales() uses to
        // choose the unit price.
        c.priceLevel = random.chance(0.7) ? 1 : random.between(2, 3);
        const std::string createdBy = random.chance(0.8) ? c.salesperson : random.pick(staff_);
        const int createdAt = random.between(8 * 60, 17 * 60);

        const bool male = random.chance(0.5);
        const std::string first = male ? random.pick(kMaleNames) : random.pick(kFemaleNames);
        const std::string last = random.pick(kLastNames);
        const std::string salutation = random.chance(0.08) ? "Dr" : (male ? "Mr" : "Ms");
        const bool firm = random.chance(0.65);
        std::string firmName;
        if (firm) {
            // Firm names stay unique: a repeat gets the town's name in front (see below).
            firmName = random.pick(kFirmNames) + " " + random.pick(kTrades);
            const std::string& form = random.pick(kFirmForms);
            if (!form.empty())
                firmName += " " + form;
        }
        const Place& place = random.pick(kPlaces);
        if (firm) {
            // Searches all firm names given so far, so the work grows with the square of the
            // number of firms.
            auto used = [&](const std::string& name) {
                return std::find(usedFirms.begin(), usedFirms.end(), name) != usedFirms.end();
            };
            if (used(firmName))
                firmName = std::string(place.city) + " " + firmName;
            for (int n = 2; used(firmName); ++n)
                firmName = std::string(place.city) + " " + std::to_string(n) + " " + firmName.substr(firmName.find(' ') + 1);
            usedFirms.push_back(firmName);
        }

        const std::string address = std::to_string(random.between(1, 180)) + " " + random.pick(kStreets);
        // The ending .example is reserved and belongs to nobody, so mail sent to these addresses
        // by mistake reaches no one.
        const std::string domain = firm ? slug(firmName) + ".example" : "mail.example";
        const std::string email = firm ? (random.chance(0.5) ? "info@" + domain : slug(first) + "." + slug(last) + "@" + domain)
                                       : slug(first) + "." + slug(last) + std::to_string(random.below(100)) + "@" + domain;

        customer.bind(1, id)
            .bind(2, firm ? firmName : joinName(salutation, first, last))
            .bind(3, salutation)
            .bind(4, first)
            .bind(5, last);
        // The statement is used again for each customer, so every optional column is bound on both
        // branches, to a value or to null; a column left out could keep the value of the customer
        // before.
        if (firm)
            customer.bind(6, firmName);
        else
            customer.bindNull(6);
        customer.bind(7, address).bind(8, std::string(place.city)).bind(9, std::string(place.region));
        customer.bind(10, postcode(random)).bind(11, std::string(place.country));
        customer.bind(12, fictionalPhone(random, false));
        if (random.chance(firm ? 0.4 : 0.8))
            customer.bind(13, fictionalPhone(random, true));
        else
            customer.bindNull(13);
        if (firm && random.chance(0.25))
            customer.bind(14, fictionalPhone(random, false));
        else
            customer.bindNull(14);
        customer.bind(15, email).bind(16, onDay(c.created)).bind(17, c.salesperson).bind(18, createdBy);
        customer.bind(19, c.priceLevel);
        if (random.chance(0.2))
            customer.bind(20, random.pick(kNotes));
        else
            customer.bindNull(20);
        // The modification stamp is the day of creation with its time of day, while CRDate above
        // is written at midnight.
        customer.bind(21, createdBy).bind(22, onDay(c.created, createdAt));
        customer.run();
        ++counts_.customers;

        // A private customer is his own contact; a firm has one to four people.
        const int people = firm ? random.between(1, 4) : 1;
        for (int p = 0; p < people; ++p) {
            // The first contact is the person named on the customer's own row, so name and
            // salutation are copied without a draw; the others are drawn afresh.
            const bool pMale = p == 0 ? male : random.chance(0.5);
            const std::string pFirst = p == 0 ? first : (pMale ? random.pick(kMaleNames) : random.pick(kFemaleNames));
            const std::string pLast = p == 0 ? last : random.pick(kLastNames);
            const std::string pSalutation = p == 0 ? salutation : (pMale ? "Mr" : "Ms");
            contact.bind(1, nextContact)
                .bind(2, joinName(pSalutation, pFirst, pLast))
                .bind(3, id)
                .bind(4, pSalutation)
                .bind(5, pFirst)
                .bind(6, pLast);
            // The first person of a firm is its owner. The list of positions has "Owner" too, so a
            // firm can show a second one.
            if (firm)
                contact.bind(7, p == 0 ? std::string("Owner") : random.pick(kPositions));
            else
                contact.bindNull(7);
            contact.bind(8, fictionalPhone(random, false));
            if (random.chance(0.6))
                contact.bind(9, fictionalPhone(random, true));
            else
                contact.bindNull(9);
            contact.bind(10, slug(pFirst) + "." + slug(pLast) + "@" + domain);
            // Further contacts join up to 399 days after the customer; the cap below keeps them
            // from running past kLastCustomer.
            const int contactCreated = p == 0 ? c.created : workday(c.created + random.below(400));
            contact.bind(11, onDay(std::min(contactCreated, kLastCustomer)))
                .bind(12, createdBy)
                .bind(13, createdBy)
                .bind(14, onDay(std::min(contactCreated, kLastCustomer), createdAt));
            contact.run();
            c.contacts.push_back(nextContact);
            ++nextContact;
            ++counts_.contacts;
        }
        // Keys start at 1 without gaps, so the customer with key id sits at customers_[id - 1].
        // communications() and sales() look customers up that way; skipping or sorting customers
        // would break it.
        customers_.push_back(std::move(c));
    }
}

void DemoData::preferredTypes()
{
    // A source of its own, so that the rows made before and after stay as they were: most prefer letters
    // by post; about a fifth of those with an e-mail address prefer e-mail, mostly HTML.
    Random random(seed_ ^ 0x9EFC0ull);
    // Each name serves both as the table and as its key column. Names cannot be bound as
    // parameters, so they are put into the SQL text from this fixed list.
    for (const char* table : {"Customer", "Contact"}) {
        std::vector<std::pair<int, bool>> rows;
        Statement read(db_, std::string("SELECT ") + table + ", email IS NOT NULL AND TRIM(email) <> '' FROM " + table +
                                " ORDER BY " + table);
        // The keys are read to the end before the first update, so that the query does not walk a
        // table while its rows are being changed.
        while (read.step())
            rows.emplace_back(read.columnInt(0), read.columnInt(1) != 0);
        Statement update(db_, std::string("UPDATE ") + table + " SET Pref_Com_Type = ?1 WHERE " + table + " = ?2");
        for (const auto& [key, hasAddress] : rows) {
            std::string type = "Mail-Out";
            // Of the rows with an address, 0.2 * 0.75 = 15 percent get HTML and 5 percent plain
            // text. Rows without one take no draw at all.
            if (hasAddress && random.chance(0.2))
                type = random.chance(0.75) ? "HTML Email" : "Plain-text Email";
            update.bind(1, type).bind(2, key).run();
        }
    }
}

// Works in two passes: it draws who, when and which kind for all customers, sorts these rows by
// time, then numbers and writes them with the remaining columns drawn on the way.
void DemoData::communications()
{
    Random random(seed_ ^ 0xC033ull);
    // Some parameters fill several columns: ?6 both dates, ?7 the time and the start, ?12 the
    // staff member, the creator and the last user. Numbers 16 and 17 stand out of order in the
    // column list, so go by number and not by position.
    Statement insert(db_,
                     "INSERT INTO Communication (Communication, Customer, Contact, Com_Type, Com_Status, Com_Plan, "
                     "Com_Date, SDate, Com_Time, Com_Start, Com_End, TimeSlot, Recurrence, Subject, Com_Details, "
                     "Staff, Salesperson, CreatedBy, WithAttachment, User_Modified, When_Modified) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?16, ?6, ?6, ?7, ?7, ?8, ?9, ?17, ?10, ?11, ?12, ?13, ?12, ?14, "
                     "?12, ?15)");
    // Recurrences and plan items from a stream of their own: the other columns stay as they were.
    Random recurring(seed_ ^ 0x2EC0ull);
    // What has to be known before sorting. A contact of 0 means none and is written as null; kind
    // is an index into kComKinds.
    struct Row {
        int customer;
        int contact;
        int date;
        int minutes;
        int kind;
    };
    std::vector<Row> rows;
    for (const Customer& c : customers_) {
        const int count = random.between(2, 11);
        for (int i = 0; i < count; ++i) {
            Row row;
            row.customer = c.id;
            row.contact = c.contacts.empty() ? 0 : c.contacts[static_cast<std::size_t>(random.below(static_cast<int>(c.contacts.size())))];
            // The + 1 lets the last day itself be drawn.
            row.date = workday(c.created + random.below(kLastCommunication - c.created + 1));
            row.minutes = random.between(32, 71) * 15;  // 08:00 to 17:45
            const int roll = random.below(100);
            // Out of 100: 40 calls, 15 letters, 25 e-mails, 10 meetings and 10 reminders. A roll
            // of 79 is still an e-mail, 80 a meeting.
            row.kind = roll < 40 ? 0 : roll < 55 ? 1 : roll < 80 ? 2 : roll < 90 ? 3 : 4;
            rows.push_back(row);
        }
    }
    // Keys follow the order of the dates, as they would have been entered.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        // Rows with the same day and time keep the order of their customers, as the sort is
        // stable, so the keys come out the same for the same draws.
        return a.date != b.date ? a.date < b.date : a.minutes < b.minutes;
    });

    int id = 0;
    for (const Row& row : rows) {
        const Customer& c = customers_[static_cast<std::size_t>(row.customer - 1)];
        const ComKind& kind = kComKinds[static_cast<std::size_t>(row.kind)];
        // The layout's today counts as still to come.
        const bool future = row.date >= kToday;
        const bool reminder = std::string(kind.type) == "REMINDER";
        // The whole condition stands before the question mark. Open are all items from kToday on,
        // reminders of the 29 days before it, and 6 percent of the rest; the draw is made just for
        // that rest.
        const std::string status = future || (reminder && row.date > kToday - 30) || random.chance(0.06) ? "TO DO" : "DONE";
        const std::string staff = random.chance(0.7) ? c.salesperson : random.pick(staff_);
        const int length = std::string(kind.type) == "Meeting" ? 60 : random.between(1, 3) * 15;
        // Slots count from 1 at midnight: 08:00 and 08:15 both give 17, and 17:45 gives 1065 / 30
        // + 1 = 36.
        const int slot = row.minutes / 30 + 1;  // the half hour the communication starts in

        insert.bind(1, ++id).bind(2, c.id);
        if (row.contact)
            insert.bind(3, row.contact);
        else
            insert.bindNull(3);
        insert.bind(4, std::string(kind.type)).bind(5, status).bind(6, onDay(row.date));
        // The latest start is 17:45 and the longest item an hour, so the end stays on the same
        // day, 18:45 at the latest, as isoTime needs.
        insert.bind(7, isoTime(row.minutes)).bind(8, isoTime(row.minutes + length)).bind(9, slot);
        insert.bind(10, random.pick(kind.subjects));
        if (random.chance(0.3))
            insert.bind(11, random.pick(kDetails));
        else
            insert.bindNull(11);
        insert.bind(12, staff).bind(13, c.salesperson);
        // A yes is stored as -1, a no as 0.
        insert.bind(14, std::string(kind.type) == "E-mail" && random.chance(0.25) ? -1 : 0);
        // An item that lies ahead must have been entered already, so its stamp is held at the day
        // before kToday; otherwise rows would claim a change in the future.
        insert.bind(15, onDay(future ? std::min(row.date, kToday - 1) : row.date, row.minutes));
        // Some to-do items recur (codes 1 to 7); some items belong to the follow-up plan.
        if (status == "TO DO" && recurring.chance(0.35))
            insert.bind(17, recurring.between(1, 7));
        else
            insert.bindNull(17);
        if (!reminder && recurring.chance(0.06))
            insert.bind(16, 1);
        else
            insert.bindNull(16);
        insert.run();
    }
    counts_.communications = id;
}

// Draws the equipment first, then the sales of all customers, sorts those by time and writes them.
// The lines of a sale go in before the sale, whose totals they make, and the equipment goes in
// last, when its latest inspection is known. A foreign key checked at once would refuse this
// order.
void DemoData::sales()
{
    Random random(seed_ ^ 0x5A1Eull);
    Statement sale(db_,
                   "INSERT INTO Sale (Sale, Sale_Date, Sale_Time, Sale_Status, Customer, Equipment, Equip_Name, "
                   "Next_Inspection, Itm_Amount, Itm_Tax_Amount, DiscLevel, Disc_Amount, Amount, TaxSubject, Tax_Amount, "
                   "Ttl_Amount, Salesperson, Staff, User_Modified, When_Modified) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?17, ?18, ?19, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15, ?16)");
    // Pieces of equipment that some customers own, from a stream of their own: the sales' other columns
    // stay as they were. A sale may service one of them and sets its next inspection a year on.
    Random kit(seed_ ^ 0xE0E0ull);
    static const std::vector<std::string> kEquipment = {"Ride-on Mower", "Greenhouse Heater", "Irrigation Pump",
                                                        "Patio Heater", "Garden Shredder"};
    struct Piece {
        int id;
        int customer;
        std::string name;
        int nextInspection;  // days around the build day; 0 when no sale set it
    };
    std::vector<Piece> pieces;
    // The pieces of each customer, by key less one, held as positions in pieces: a pointer would
    // not survive the vector growing.
    std::vector<std::vector<std::size_t>> owned(customers_.size());
    for (const Customer& c : customers_) {
        if (!kit.chance(0.2))
            continue;
        const int count = kit.between(1, 2);
        // A second piece takes the next kind, wrapping round at the end, so that a customer's two
        // pieces differ: from position 4 the second is 5 % 5 = 0.
        const std::size_t first = static_cast<std::size_t>(kit.below(static_cast<int>(kEquipment.size())));
        for (int k = 0; k < count; ++k) {
            pieces.push_back({static_cast<int>(pieces.size()) + 1, c.id, kEquipment[(first + static_cast<std::size_t>(k)) % kEquipment.size()], 0});
            owned[static_cast<std::size_t>(c.id - 1)].push_back(pieces.size() - 1);
        }
    }
    Statement item(db_,
                   "INSERT INTO SaleItem (SaleItem, Sale, Product, Qty, Unit_Price, Itm_Amount, Taxable, "
                   "Itm_Tax_Amount, Amount, StockItem, User_Modified, When_Modified) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, NULL, ?10, ?11)");
    struct Row {
        int customer;
        int date;
        int minutes;
    };
    std::vector<Row> rows;
    for (const Customer& c : customers_) {
        // More than one contact proves a firm, since a private customer has exactly one. With a
        // single contact it can be either, so a coin decides which upper limit applies.
        const bool firm = c.contacts.size() > 1 || random.chance(0.5);
        const int count = random.between(0, firm ? 7 : 3);
        // Sales lie between the customer's creation and the day before kToday, so none is in the
        // future. The max keeps the range at one day or more for a customer created on that last
        // day. Times run from 09:00 to 17:30.
        for (int i = 0; i < count; ++i)
            rows.push_back({c.id, workday(c.created + random.below(std::max(1, kToday - 1 - c.created))),
                            random.between(36, 70) * 15});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.date != b.date ? a.date < b.date : a.minutes < b.minutes;
    });

    int saleId = 0;
    int itemId = 0;
    for (const Row& row : rows) {
        const Customer& c = customers_[static_cast<std::size_t>(row.customer - 1)];
        // A refund has one line and a negative quantity; amounts and taxes take their sign from
        // it, with no discount and no equipment.
        const bool refund = random.chance(0.04);
        const double sign = refund ? -1.0 : 1.0;
        const std::string staff = random.pick(staff_);
        const std::string stamp = onDay(row.date, row.minutes);
        ++saleId;

        double goods = 0;
        double goodsTax = 0;
        const int lines = refund ? 1 : random.between(1, 4);
        std::vector<int> chosen;
        for (int l = 0; l < lines; ++l) {
            const Product* product = &random.pick(products_);
            // Draws again until the product is not yet on this sale. With up to four lines, the
            // Product table has to hold at least four products for this to end.
            while (std::find(chosen.begin(), chosen.end(), product->id) != chosen.end())
                product = &random.pick(products_);
            chosen.push_back(product->id);
            // Dear goods, above 100 at the first price, sell in ones and twos.
            const double qty = sign * (product->price > 100 ? random.between(1, 2) : random.between(1, 10));
            // The product's price of the customer's level, as the sale item editor takes it.
            const double price = product->levels[std::min(std::max(c.priceLevel, 1), 3) - 1];
            // As the sale item editor computes them: not rounded.
            const double amount = qty * price;
            const double tax = product->taxable ? amount * kTaxRate : 0.0;
            // The sums take the unrounded line amounts and are rounded once after the loop, so
            // that rounding does not add up over the lines.
            goods += amount;
            goodsTax += tax;
            item.bind(1, ++itemId).bind(2, saleId).bind(3, product->id).bind(4, qty).bind(5, price);
            item.bind(6, amount).bind(7, product->taxable ? -1 : 0).bind(8, tax).bind(9, amount + tax);
            item.bind(10, c.salesperson).bind(11, stamp);
            item.run();
        }
        // The sale's goods and goods tax are the sums over its lines, as a line written in its window
        // makes them.
        goods = fourDecimals(goods);
        goodsTax = fourDecimals(goodsTax);
        const int discountRoll = random.below(100);
        // Of the sales that are not refunds, 70 percent have no discount, 12 percent 5, another 12
        // percent 10, and 6 percent 15. The roll is drawn for refunds too.
        const double discount = refund || discountRoll < 70 ? 0.0 : discountRoll < 82 ? 0.05 : discountRoll < 94 ? 0.1 : 0.15;
        // The sale editor's chain from the discount level, each amount to the cent half to even: the
        // amount, the discount as the rest of the goods, the tax the goods' tax in the amount's share
        // of the goods, the total the amount and its tax.
        const double amount = centsHalfEven((1 - discount) * goods);
        // For goods of 99.99, all taxable, at 10 percent: the amount is 89.991, so 89.99; the
        // discount 10.00; the tax 9.999 * 89.99 / 99.99 = 8.999, so 9.00; the total 98.99.
        const double discountAmount = centsHalfEven(goods - amount);
        // The goods can come to 0 when the products cost nothing; the test avoids dividing by it.
        const double saleTax = goods != 0 ? centsHalfEven(goodsTax * amount / goods) : 0.0;
        // One sale in twenty is free of tax: its tax is null and its total the bare amount, while
        // the goods tax of its lines is still written.
        const bool taxed = !random.chance(0.05);

        sale.bind(1, saleId).bind(2, onDay(row.date)).bind(3, isoTime(row.minutes));
        sale.bind(4, std::string(refund ? "Refund" : "Sale")).bind(5, c.id);
        sale.bind(6, goods).bind(7, goodsTax).bind(8, discount).bind(9, discountAmount).bind(10, amount);
        sale.bind(11, taxed ? 1 : 0);
        if (taxed)
            sale.bind(12, saleTax);
        else
            sale.bindNull(12);
        sale.bind(13, taxed ? centsHalfEven(saleTax + amount) : amount);
        sale.bind(14, c.salesperson).bind(15, staff).bind(16, stamp);
        const auto& mine = owned[static_cast<std::size_t>(c.id - 1)];
        if (!refund && !mine.empty() && kit.chance(0.5)) {
            Piece& piece = pieces[mine[static_cast<std::size_t>(kit.below(static_cast<int>(mine.size())))]];
            // Already a day around the build day, so it is written with isoDate; onDay would move
            // it a second time. The sales come in date order, so the last one to set a piece is
            // its latest.
            piece.nextInspection = onBuildDay(row.date) + 365;
            sale.bind(17, piece.id).bind(18, piece.name).bind(19, isoDate(piece.nextInspection));
        } else {
            sale.bindNull(17).bindNull(18).bindNull(19);
        }
        sale.run();
    }
    counts_.sales = saleId;
    counts_.saleItems = itemId;

    // The equipment carries the next inspection of its latest sale.
    Statement equipment(db_,
                        "INSERT INTO Equipment (Equipment, Equip_Name, Customer, Next_Inspection, User_Modified, When_Modified) "
                        "VALUES (?1, ?2, ?3, ?4, NULL, NULL)");
    for (const Piece& piece : pieces) {
        equipment.bind(1, piece.id).bind(2, piece.name).bind(3, piece.customer);
        // Pieces no sale has touched get a date 30 to 229 days after the build day, spread by
        // their key.
        if (piece.nextInspection)
            equipment.bind(4, isoDate(piece.nextInspection));
        else
            equipment.bind(4, isoDate(buildDay_ + 30 + piece.id % 200));
        equipment.run();
    }
}

// Puts about four in ten customers on one or two lists. Without lists it returns at once and
// leaves the count as it was.
void DemoData::listMembers()
{
    if (lists_.empty())
        return;
    Random random(seed_ ^ 0x1157ull);
    // A list holds the main entity's records: its Contact column takes customer keys, as "Add to
    // lists..." and the merge of customers write and read it.
    Statement insert(db_,
                     "INSERT OR IGNORE INTO ListToContact (List, Contact, User_Modified, When_Modified) "
                     "VALUES (?1, ?2, ?3, ?4)");
    for (const Customer& c : customers_) {
        if (!random.chance(0.4))
            continue;
        const int memberships = random.between(1, 2);
        for (int m = 0; m < memberships; ++m) {
            // The second draw can hit the same list again; such a repeat is what OR IGNORE is
            // there to pass over.
            insert.bind(1, random.pick(lists_)).bind(2, c.id).bind(3, c.salesperson);
            insert.bind(4, onDay(c.created, 9 * 60));
            insert.run();
        }
    }
    // Counted in the table, since the loop cannot tell an ignored row from an inserted one. Rows
    // that were there before are counted too.
    Statement count(db_, "SELECT COUNT(*) FROM ListToContact");
    count.step();
    counts_.listMembers = count.columnInt(0);
}

// Layout days pass through here on their way into a row. Days already counted around the build day
// go to isoDate directly.
std::string DemoData::onDay(int layoutDay, int minutes) const { return isoDate(onBuildDay(layoutDay), minutes); }
