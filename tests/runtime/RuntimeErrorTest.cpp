// Numbered errors, their standard texts and the step-wise ignore helper.
#include "platform/runtime/RuntimeError.h"
#include "runtime/Printers.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <stdexcept>

using namespace rt;

// Pins the text that belongs to each error number, what an error keeps when it is given a new
// source, and the helpers that swallow failures. A number without a standard text, such as 18000,
// gives an empty description instead of failing.
TEST(RuntimeErrorTest, StandardDescriptions)
{
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {5, "Invalid procedure call or argument"},
        {6, "Overflow"},
        {7, "Out of memory"},
        {9, "Subscript out of range"},
        {11, "Division by zero"},
        {13, "Type mismatch"},
        {48, "Error in loading DLL"},
        {53, "File not found"},
        {91, "Object variable or With block variable not set"},
        {94, "Invalid use of Null"},
        {429, "ActiveX component can't create object"},
        {438, "Object doesn't support this property or method"},
        {450, "Wrong number of arguments or invalid property assignment"},
        {453, "Can't find DLL entry point"},
        {457, "This key is already associated with an element of this collection"},
        {18000, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuntimeError::standardDescription(c.number), c.text) << c.number;
}

TEST(RuntimeErrorTest, RaiseAndReRaise)
{
    try {
        // The rt:: prefix keeps this call apart from the C library's own raise, which takes a
        // signal number.
        rt::raise(13, "DB_Object::Initialise");
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.source(), "DB_Object::Initialise");
        EXPECT_EQ(e.description(), "Type mismatch");
        EXPECT_STREQ(e.what(), "Error 13 in DB_Object::Initialise: Type mismatch");
        // An empty source leaves the existing one in place, while a non-empty one replaces it.
        // Number and description carry over in both cases.
        const RuntimeError kept = e.withSource(QString());
        EXPECT_EQ(kept.source(), "DB_Object::Initialise");
        const RuntimeError moved = e.withSource("QX_Lib::Run");
        EXPECT_EQ(moved.number(), 13);
        EXPECT_EQ(moved.source(), "QX_Lib::Run");
        EXPECT_EQ(moved.description(), "Type mismatch");
    }
    try {
        // A description passed by the caller is used instead of the standard text.
        rt::raise(18500, "clsApp::Find", "No data found");
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.description(), "No data found");
    }
    EXPECT_TRUE(isSilentCancel(errCancelled));
    EXPECT_TRUE(isSilentCancel(errDialogCancel));
    EXPECT_FALSE(isSilentCancel(18500));
}

TEST(RuntimeErrorTest, StepsIgnoreTheirOwnFailures)
{
    // Each step writes its mark before it throws, so the list shows which steps were started, not
    // which succeeded.
    QStringList ran;
    // The first step throws a RuntimeError and the second a plain standard exception; neither may
    // stop the third. The last entry holds no function at all and must not let an error out
    // either.
    runIgnoringErrors({
        [&] { ran << "1"; rt::raise(5); },
        [&] { ran << "2"; throw std::runtime_error("platform fault"); },
        [&] { ran << "3"; },
        {},
    });
    EXPECT_EQ(ran, QStringList({"1", "2", "3"}));
    EXPECT_FALSE(tryRun([] { rt::raise(91); }));
    EXPECT_TRUE(tryRun([] {}));
}
