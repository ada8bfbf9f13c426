// The destination properties dialog's reading of its fields, the Server field's whole-address
// form in particular.
#include <gtest/gtest.h>

#include "Orvane/app/DestinationFields.h"

namespace {

// What the fields say beside the Server field: user "u", password "p", folder "/f/", the
// destination's Encryption choice; the destination had other values for each.
TEST(ServerField, PartsGivenOverrideTheFieldsAndTheSchemeTheEncryption) {
    const struct {
        const wchar_t* server;
        FTPEncryption chosen;
        const wchar_t *host, *user, *password, *folder;
        std::uint16_t port;
        FTPEncryption encryption;
    } rows[] = {
        {L"ftp://alice:s3cret@files.example:2121/pub/", FTPEncryption::ExplicitRequired, L"files.example", L"alice",
         L"s3cret", L"pub", 2121, FTPEncryption::ExplicitRequired},
        {L"bob@", FTPEncryption::None, L"old.example", L"bob", L"p", L"/f", 21, FTPEncryption::None},
        {L"host/a:b:c", FTPEncryption::None, L"host", L"u", L"p", L"a:b:c", 21, FTPEncryption::None},
        {L"host", FTPEncryption::ExplicitIfOffered, L"host", L"u", L"p", L"/f", 21, FTPEncryption::ExplicitIfOffered},
        {L"ftpes://host", FTPEncryption::None, L"host", L"u", L"p", L"/f", 21, FTPEncryption::ExplicitRequired},
        {L"ftps://host", FTPEncryption::ExplicitIfOffered, L"host", L"u", L"p", L"/f", 990, FTPEncryption::Implicit},
        {L"ftps://host:2990", FTPEncryption::None, L"host", L"u", L"p", L"/f", 2990, FTPEncryption::Implicit},
        {L"host", FTPEncryption::Implicit, L"host", L"u", L"p", L"/f", 990, FTPEncryption::Implicit},
        {L"host:21", FTPEncryption::Implicit, L"host", L"u", L"p", L"/f", 21, FTPEncryption::Implicit},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.server)));
        FTPSettings d;
        d.server = L"old.example";
        d.userName = L"olduser";
        d.password = L"oldpass";
        d.port = 990;
        ASSERT_EQ(ReadDestinationFields({L"Site", row.server, L"u", L"p", L"/f/", row.chosen}, d), 0u);
        EXPECT_EQ(d.displayName, L"Site");
        EXPECT_EQ(d.server, row.host);
        EXPECT_EQ(d.userName, row.user);
        EXPECT_EQ(d.password, row.password);
        EXPECT_EQ(d.directory, row.folder);
        EXPECT_EQ(d.port, row.port);
        EXPECT_EQ(d.encryption, row.encryption);
    }
    FTPSettings d;
    EXPECT_EQ(ReadDestinationFields({L"", L"a@b@host", L"", L"", L""}, d), kIncorrectAtUsage);
    EXPECT_EQ(ReadDestinationFields({L"", L"host:21:22", L"", L"", L""}, d), kIncorrectColonUsage);
    EXPECT_EQ(ReadDestinationFields({L"", L"u:p:q@host", L"", L"", L""}, d), kIncorrectColonUsage);
}

}  // namespace
