// Mends made when a database opens, so that a database made by an earlier version keeps working: each
// mend changes only rows that still hold what the earlier version wrote, and an opening with nothing to
// mend writes nothing. Failures are passed over (a read-only database opens as it is).
#pragma once

namespace Clientbook {

class modMendDatabase {
public:
    // Every mend below, on the open database (called once its dictionary is loaded).
    static void MendOnOpen();
    // The sale's discount and the tax rate are fractions ("10%" is 0.1): the dictionary rows still
    // without a subtype get "Fraction", in the table and in the loaded dictionary.
    static void MendFractionFields();
    // Long texts are read to their field's width: the dictionary rows that earlier versions gave a
    // text type of the designer's width (Notes, Com_Details: 200), or a width of 8 (the long-text
    // columns of the system tables), get the long-text type and the longest width, in the table and in
    // the loaded dictionary.
    static void MendLongTextFields();
    // The user table registered by password protection is a system object, which a structure run
    // leaves alone (it has no designed fields): a row written as a business table is marked so.
    static void MendUsersObject();
    // The equipment table answers for customers only where nothing else can (a sale reaches its
    // customer by its own key): its query rule without a cost of its own gets the shipped one, in the
    // table and in the loaded rule.
    static void MendEquipmentRule();
};

}  // namespace Clientbook
