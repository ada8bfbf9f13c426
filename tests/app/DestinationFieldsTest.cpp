// The destination properties dialog's reading of its fields, the Server field's whole-address
// form in particular.
#include <gtest/gtest.h>

#include <tuple>

#include "Orvane/app/DestinationFields.h"

namespace {

// What the fields say beside the Server field: user "u", password "p", folder "/f/", the
// destination's Encryption choice; the destination had other values for each. Read back as
// "host user password folder port".
TEST(ServerField, PartsGivenOverrideTheFieldsAndTheSchemeTheEncryption) {
    using enum FTPEncryption;
    const std::tuple<const wchar_t*, FTPEncryption, const wchar_t*, FTPEncryption> rows[] = {
        {L"ftp://alice:s3cret@files.example:2121/pub/", ExplicitRequired, L"files.example alice s3cret pub 2121",
         ExplicitRequired},
        {L"host/a:b:c", None, L"host u p a:b:c 21", None},
        {L"host", ExplicitIfOffered, L"host u p /f 21", ExplicitIfOffered},
        {L"ftpes://host", None, L"host u p /f 21", ExplicitRequired},
        {L"ftps://host", ExplicitIfOffered, L"host u p /f 990", Implicit},
        {L"ftps://host:2990", None, L"host u p /f 2990", Implicit},
        {L"host", Implicit, L"host u p /f 990", Implicit},
        {L"host:21", Implicit, L"host u p /f 21", Implicit},
    };
    for (const auto& [server, chosen, read, encryption] : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(server)));
        FTPSettings d;
        d.server = L"old.example";
        d.userName = L"olduser";
        d.password = L"oldpass";
        d.port = 990;
        ASSERT_EQ(ReadDestinationFields({L"Site", server, L"u", L"p", L"/f/", chosen}, d), 0u);
        EXPECT_EQ(d.displayName, L"Site");
        EXPECT_EQ(d.server + L" " + d.userName + L" " + d.password + L" " + d.directory + L" " + std::to_wstring(d.port),
                  read);
        EXPECT_EQ(d.encryption, encryption);
    }
    FTPSettings d;
    EXPECT_EQ(ReadDestinationFields({L"", L"host:21:22", L"", L"", L""}, d), kIncorrectColonUsage);
    EXPECT_EQ(ReadDestinationFields({L"", L"u:p:q@host", L"", L"", L""}, d), kIncorrectColonUsage);
}

// Editing a destination and pressing OK, or picking its folder with Browse..., reads the Server
// field back: a port that is not the scheme's own must survive that.
TEST(ServerField, ShowsThePortOnlyWhereReadingItBackNeedsIt) {
    using enum FTPEncryption;
    const std::tuple<FTPEncryption, std::uint16_t, const wchar_t*> rows[] = {
        {ExplicitIfOffered, 21, L"host"},
        {None, 2121, L"host:2121"},
        {Implicit, 990, L"host"},
        {Implicit, 21, L"host:21"},
        {ExplicitRequired, 990, L"host:990"},
    };
    for (const auto& [encryption, port, shown] : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(shown)));
        FTPSettings d;
        d.server = L"host";
        d.port = port;
        d.encryption = encryption;
        EXPECT_EQ(HostAndPort(d), shown);
        ASSERT_EQ(ReadDestinationFields({L"Site", HostAndPort(d), L"u", L"p", L"", encryption}, d), 0u);
        EXPECT_EQ(d.port, port);
    }
}

}  // namespace
