// The destination properties dialog's reading of its fields, the Server field's whole-address
// form in particular.
#include <gtest/gtest.h>

#include "Orvane/app/DestinationFields.h"

namespace {

FTPSettings Read(const DestinationFields& fields, unsigned expectedError = 0) {
    FTPSettings destination;
    destination.server = L"old.example";
    destination.userName = L"olduser";
    destination.password = L"oldpass";
    destination.port = 990;
    EXPECT_EQ(ReadDestinationFields(fields, destination), expectedError);
    return destination;
}

TEST(ServerField, WholeAddressSetsEveryPart) {
    const FTPSettings d = Read({L"Site", L"ftp://alice:s3cret@files.example:2121/pub/", L"", L"", L"/ignored/"});
    EXPECT_EQ(d.server, L"files.example");
    EXPECT_EQ(d.port, 2121);
    EXPECT_EQ(d.userName, L"alice");
    EXPECT_EQ(d.password, L"s3cret");
    EXPECT_EQ(d.directory, L"pub");
    EXPECT_EQ(d.displayName, L"Site");
}

TEST(ServerField, PartsNotGivenKeepWhatTheFieldsSaid) {
    // A user name and "@" alone: only the user changes; the server stays the destination's.
    FTPSettings d = Read({L"", L"bob@", L"typed", L"pw", L"/pub/"});
    EXPECT_EQ(d.userName, L"bob");
    EXPECT_EQ(d.password, L"pw");
    EXPECT_EQ(d.server, L"old.example");
    EXPECT_EQ(d.directory, L"/pub");
    // A port not written again is 21, whatever the destination had.
    d = Read({L"", L"host.example", L"u", L"p", L"/"});
    EXPECT_EQ(d.port, 21);
    EXPECT_EQ(d.server, L"host.example");
    EXPECT_EQ(d.directory, L"");
}

// The scheme says how the connection is protected, over the Encryption choice; implicit TLS has
// a port of its own when none is written.
TEST(ServerField, SchemeChoosesTheEncryptionAndImplicitTlsItsPort) {
    const struct {
        const wchar_t* server;
        FTPEncryption chosen;
        FTPEncryption encryption;
        std::uint16_t port;
    } rows[] = {
        {L"host", FTPEncryption::ExplicitIfOffered, FTPEncryption::ExplicitIfOffered, 21},
        {L"host", FTPEncryption::None, FTPEncryption::None, 21},
        {L"ftp://host", FTPEncryption::ExplicitRequired, FTPEncryption::ExplicitRequired, 21},
        {L"ftpes://host", FTPEncryption::None, FTPEncryption::ExplicitRequired, 21},
        {L"ftps://u:p@host/pub", FTPEncryption::ExplicitIfOffered, FTPEncryption::Implicit, 990},
        {L"ftps://host:2990", FTPEncryption::None, FTPEncryption::Implicit, 2990},
        {L"host", FTPEncryption::Implicit, FTPEncryption::Implicit, 990},
        {L"host:21", FTPEncryption::Implicit, FTPEncryption::Implicit, 21},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.server)));
        const FTPSettings d = Read({L"", row.server, L"u", L"p", L"", row.chosen});
        EXPECT_EQ(d.server, L"host");
        EXPECT_EQ(d.encryption, row.encryption);
        EXPECT_EQ(d.port, row.port);
    }
}

TEST(ServerField, SecondSeparatorsAreRefused) {
    Read({L"", L"a@b@host", L"", L"", L""}, kIncorrectAtUsage);
    Read({L"", L"host:21:22", L"", L"", L""}, kIncorrectColonUsage);
    Read({L"", L"u:p:q@host", L"", L"", L""}, kIncorrectColonUsage);
    // A ":" in the folder is no port: the host part ends at the first "/".
    EXPECT_EQ(Read({L"", L"host/a:b:c", L"", L"", L""}).directory, L"a:b:c");
}

TEST(ServerField, PortReadsLikeASignedDecimalCutTo16Bits) {
    ServerAddressParts parts;
    const auto port = [&](const wchar_t* text) {
        parts = {};
        EXPECT_EQ(ReadServerAddress(text, parts), 0u);
        return parts.port;
    };
    EXPECT_EQ(port(L"h: +2121x"), 2121);
    EXPECT_EQ(port(L"h:65537"), 1);
    EXPECT_EQ(port(L"h:-1"), 65535);
    EXPECT_EQ(port(L"h:ftp"), 0);
    EXPECT_EQ(port(L"h:99999999999"), 65535);  // clamps to 2^31 - 1 first, as wcstol does
    // Every "ftp://" goes, wherever it stands, but only in one pass.
    parts = {};
    ReadServerAddress(L"ftp://hoftp://st", parts);
    EXPECT_EQ(parts.host, L"host");
    parts = {};
    ReadServerAddress(L"ftpftp://://h", parts);
    EXPECT_EQ(parts.host, L"ftp");  // "ftp://h" is left: its "ftp:" is a host and a port
}

}  // namespace
