// What a message box shows of an error whose description carries enquiry or SQL text.
#include "framework/core/KGUI_ErrorText.h"
#include <gtest/gtest.h>

// Each row pairs an error number and its description with the exact text expected. The number
// alone does not settle the result: 15205 gives a fixed sentence, but keeps the filter when the
// description names one. With 3000, real SQL is replaced, while "Please select one customer"
// passes unchanged although it contains the word select.
TEST(ErrorText, TheBoxShowsTheWordsAroundTheEnquiryNeverTheEnquiry)
{
    struct Case {
        int number;
        const char* description;
        const char* shown;
    } const cases[] = {
        {18700, "Please enter values in mandatory field Name", "Please enter values in mandatory field Name"},
        {12000, "Error parsing parameter 3 after get (Customer) @(City=?)", "Error parsing parameter 3"},
        {15205, "Cannot report get (Qty) by (Customer)", "The data asked for cannot be reported"},
        {15205, "Cannot report get (Ttl_Amount) by (Customer) within the user's filter (City=\"Leeds\")",
         "The data asked for cannot be reported within your filter (City=\"Leeds\")"},
        {13237, "get (Customer_Name) @(), (), (Com_Type=\"Auto\") is not a Details enquiry",
         "The enquiry is not a Details enquiry"},
        {3000, "SELECT * FROM Customer WHERE 1=", "The command could not be carried out"},
        {3000, "Please select one customer", "Please select one customer"},
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and the streamed description names
    // the row that failed.
    for (const Case& c : cases)
        EXPECT_EQ(KGUI_ErrorText::ForUser(c.number, QString::fromUtf8(c.description)), QString::fromUtf8(c.shown)) << c.description;
}
