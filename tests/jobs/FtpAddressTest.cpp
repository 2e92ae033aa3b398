// Upload addresses: the valid forms, the anonymous form with one token, the errors 9001 to 9004, the
// refusal of control characters, and the password masked in every error text.
#include "framework/core/FtpAddress.h"
#include "platform/runtime/RuntimeError.h"
#include "support/QStringPrinter.h"
#include <gtest/gtest.h>

namespace {

TEST(FtpAddressTest, ValidFormsAreRead)
{
    struct Case {
        const char* address;
        const char* user;
        const char* password;
        bool anonymous;
        const char* host;
        const char* hostName;
        int port;
        const char* folder;
    } cases[] = {
        {"ftp://joe:s3cret@files.example/in/area", "joe", "s3cret", false, "files.example", "files.example", 0, "in/area"},
        {"ftp://joe:s3cret@files.example", "joe", "s3cret", false, "files.example", "files.example", 0, ""},
        {"ftp://joe:s3cret@files.example:2121/in", "joe", "s3cret", false, "files.example:2121", "files.example", 2121, "in"},
        {"FTP : //joe:pw@10.0.0.1\\in\\x", "joe", "pw", false, "10.0.0.1", "10.0.0.1", 0, "in\\x"},
        {"ftp://joe:pw@[::1]:21/", "joe", "pw", false, "[::1]:21", "[::1]", 21, ""},
        // One token before "@": the anonymous login, the token not used.
        {"ftp://whoever@files.example/in", "", "", true, "files.example", "files.example", 0, "in"},
        // The folder is the whole rest, "@" and ":" included.
        {"ftp://u:p@h/a@b:c/d", "u", "p", false, "h", "h", 0, "a@b:c/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        FtpAddress a;
        ASSERT_TRUE(FtpAddress::Parse(c.address, a));
        EXPECT_EQ(a.user, c.user);
        EXPECT_EQ(a.password, c.password);
        EXPECT_EQ(a.anonymous, c.anonymous);
        EXPECT_EQ(a.host, c.host);
        EXPECT_EQ(a.hostName, c.hostName);
        EXPECT_EQ(a.port, c.port);
        EXPECT_EQ(a.folder, c.folder);
    }
    FtpAddress a;
    ASSERT_TRUE(FtpAddress::Parse("ftp://u:p@h/in\\sub//Job7/", a));
    EXPECT_EQ(a.FolderParts(), QStringList({"in", "sub", "Job7"}));
}

TEST(FtpAddressTest, OtherAddressesAreNoFtpAddresses)
{
    for (const char* address : {"", "http://u:p@h/x", "ftp:/u:p@h", "/srv/jobs", "ftpx://u:p@h", "ftp//u:p@h"}) {
        FtpAddress a;
        EXPECT_FALSE(FtpAddress::Parse(address, a)) << address;
    }
}

TEST(FtpAddressTest, BadAddressesRaiseTheirErrorWithThePasswordMasked)
{
    struct Case {
        QString address;
        int error;
        QString shown;  // the address as the error text shows it
    } cases[] = {
        {"ftp://@h/x", 9001, "ftp://@h/x"},
        {"ftp://:pw@h/x", 9001, "ftp://:****@h/x"},
        {"ftp://u:p@/x", 9002, "ftp://u:****@/x"},
        {"ftp://u:p@h:abc/x", 9002, "ftp://u:****@h:abc/x"},
        {"ftp://u:p@h:0", 9002, "ftp://u:****@h:0"},
        {"ftp://u:p@h:65536", 9002, "ftp://u:****@h:65536"},
        {"ftp://u:p@h#frag/x", 9002, "ftp://u:****@h#frag/x"},
        {"ftp://u:p@a b/x", 9002, "ftp://u:****@a b/x"},
        {"ftp://u:p@[::1/x", 9002, "ftp://u:****@[::1/x"},
        {"ftp://u:p@h@i/x", 9002, "ftp://u:****@h@i/x"},
        {"ftp://u:@h/x", 9003, "ftp://u:@h/x"},
        // The algorithm's numbers hold: without "@" it is 9004.
        {"ftp://h/x", 9004, "ftp://h/x"},
        {"ftp://u:secret/x", 9004, "ftp://u:****/x"},
        {"ftp://u:secret", 9004, "ftp://u:****"},
        {"ftp://u:secret:more@h", 9004, "ftp://u:****:more@h"},
        // Control characters: nothing of them reaches the server as a command.
        {"ftp://u\r\nDELE x:p@h/f", 9001, "ftp://u\r\nDELE x:****@h/f"},
        {"ftp://u:p\nw@h/f", 9003, "ftp://u:****@h/f"},
        {QStringLiteral("ftp://u:p@h\x7F/f"), 9002, QStringLiteral("ftp://u:****@h\x7F/f")},
        {"ftp://x@h\t/f", 9002, "ftp://x@h\t/f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        FtpAddress a;
        try {
            FtpAddress::Parse(c.address, a);
            ADD_FAILURE() << "no error";
        } catch (const rt::RuntimeError& e) {
            EXPECT_EQ(e.number(), c.error);
            EXPECT_EQ(e.description(), "Invalid syntax of upload URL " + c.shown);
            EXPECT_EQ(e.source(), "modFTP::FtpUpload");
        }
    }
}

TEST(FtpAddressTest, MaskingHidesOnlyThePassword)
{
    EXPECT_EQ(FtpAddress::Masked("ftp://joe:s3cret@h/in"), "ftp://joe:****@h/in");
    EXPECT_EQ(FtpAddress::Masked("ftp://joe@h:21/in:x"), "ftp://joe@h:21/in:x");
    EXPECT_EQ(FtpAddress::Masked("/srv/area"), "/srv/area");
    // The same text in the folder is the folder's own.
    EXPECT_EQ(FtpAddress::Masked("ftp://a x:p@h/a x:p@h/f"), "ftp://a x:****@h/a x:p@h/f");
}

TEST(FtpAddressTest, StoredWithoutThePasswordTheAddressKeepsItsLoginName)
{
    const struct {
        const char* address;
        const char* stored;
    } cases[] = {
        {"ftp://joe:s3cret@h:2121/in", "ftp://joe@h:2121/in"},
        {"ftp://a x:p@h/a x:p@h/f", "ftp://a x@h/a x:p@h/f"},
        {"ftp://joe@h/in", "ftp://joe@h/in"},
        {"/srv/area", "/srv/area"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FtpAddress::WithoutPassword(c.address), c.stored) << c.address;
        FtpAddress read;
        if (QString(c.stored).startsWith("ftp")) {
            ASSERT_TRUE(FtpAddress::Parse(c.stored, read)) << c.stored;
            EXPECT_TRUE(read.anonymous);
            EXPECT_TRUE(read.user.isEmpty() && read.password.isEmpty());
            EXPECT_EQ(read.login, QString(c.stored).mid(6).section('@', 0, 0)) << c.stored;
        }
    }
}

}  // namespace
