// Generates the demonstration database's business rows: customers (firms and private persons) with
// addresses and telephone numbers and the way each prefers mail, their contact persons, communications with dates and to-do states,
// sales with their items, and memberships of contact lists. Every name, address, number and text is
// made up from fixed word lists; telephone numbers come from ranges reserved for fiction and e-mail
// addresses use the reserved ".example" domain. The same seed always gives the same rows; their dates
// lie around the build day given (the past years, today and the year ahead), the same for the same day.
//
// Reads the staff and the products that the demonstration script inserted before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

class DemoData {
public:
    struct Counts {
        int customers = 0;
        int contacts = 0;
        int communications = 0;
        int sales = 0;
        int saleItems = 0;
        int listMembers = 0;
    };

    // buildDay: the day the data is made around, in days since 1970-01-01.
    DemoData(sqlite3* db, std::uint64_t seed, int customers, int buildDay);
    Counts generate();

    // Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
    static int DaysFromCivil(int year, int month, int day);

private:
    struct Product {
        int id;
        double price;       // the catalogue price (level 1)
        double levels[3];   // the prices of levels 1 to 3
        bool taxable;
    };
    struct Customer {
        int id;
        int created;  // days since 1970-01-01
        std::string salesperson;
        int priceLevel;
        std::vector<int> contacts;
    };

    void loadReferenceRows();
    void customersAndContacts();
    void preferredTypes();
    void communications();
    void sales();
    void listMembers();
    // The day of the layout moved around the build day, and as the database layer stores it.
    int onBuildDay(int layoutDay) const;
    std::string onDay(int layoutDay, int minutes = 0) const;

    sqlite3* db_;
    std::uint64_t seed_;
    int customerCount_;
    int buildDay_;
    std::vector<std::string> staff_;
    std::vector<Product> products_;
    std::vector<int> lists_;
    std::vector<Customer> customers_;
    Counts counts_;
};
