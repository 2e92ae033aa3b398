// Generates the demonstration database's business rows: customers (firms and private persons) with
// addresses and telephone numbers, their contact persons, communications with dates and to-do states,
// sales with their items, and memberships of contact lists. Every name, address, number and text is
// made up from fixed word lists; telephone numbers come from ranges reserved for fiction and e-mail
// addresses use the reserved ".example" domain. The same seed and day always give the same rows; the
// dates lie around the given day (to-dos due in its week and the weeks ahead, the history before it).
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

    // today: whole days since 1970-01-01.
    DemoData(sqlite3* db, std::uint64_t seed, int customers, int today);
    // The day of a "YYYY-MM-DD" text as days since 1970-01-01; throws std::runtime_error otherwise.
    static int DayOfDate(const std::string& iso);
    Counts generate();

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
    void communications();
    void sales();
    void listMembers();

    sqlite3* db_;
    std::uint64_t seed_;
    int customerCount_;
    int today_;
    int firstCustomer_;
    int lastCustomer_;
    int lastCommunication_;
    std::vector<std::string> staff_;
    std::vector<Product> products_;
    std::vector<int> lists_;
    std::vector<Customer> customers_;
    Counts counts_;
};
