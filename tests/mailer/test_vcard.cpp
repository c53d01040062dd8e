#include <gtest/gtest.h>

#include "mail/mail_vcard.h"
#include "support/run_game.h"

namespace cv {
namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

Entries Flat(const std::vector<AddressEntry>& entries) {
    Entries out;
    for (const auto& e : entries) out.emplace_back(e.name, e.address);
    return out;
}

TEST(VCard, ReadsTheVersionsAndTheirQuirks) {
    struct Case {
        const char* what;
        std::string text;
        Entries expected;
    } cases[] = {
        {"4.0 with two addresses",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Alice Archer\r\nEMAIL;TYPE=work:alice@example.com\r\n"
         "EMAIL;TYPE=home:SMTP:alice@home.example\r\nEND:VCARD\r\n",
         {{"Alice Archer", "alice@example.com"}, {"Alice Archer", "SMTP:alice@home.example"}}},
        {"3.0 folded, escaped, grouped, lower case",
         "begin:vcard\nversion:3.0\nfn:Bob\\, the\n  Brave\nitem1.email;type=INTERNET:bob@\n "
         "example.com\nend:vcard\n",
         {{"Bob, the Brave", "bob@example.com"}}},
        {"2.1 quoted-printable name, N only",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:M=C3=BCller;Cl="
         "\r\n"
         "ara\r\nEMAIL;INTERNET:clara@example.com\r\nEND:VCARD\r\n",
         {{"Clara M\xC3\xBCller", "clara@example.com"}}},
        {"no address, then a card outside BEGIN",
         "BEGIN:VCARD\nFN:Nobody\nEND:VCARD\nEMAIL:stray@example.com\nBEGIN:VCARD\nEMAIL:d@example."
         "com\nEND:VCARD\n",
         {{"", "d@example.com"}}},
        {"a card cut off by the end of the file",
         "BEGIN:VCARD\nFN:Eve\nEMAIL:eve@example.com\n",
         {}},
        {"quoted parameter holding a colon",
         "BEGIN:VCARD\nFN:Fay\nEMAIL;X-LABEL=\"a:b\":fay@example.com\nEND:VCARD\n",
         {{"Fay", "fay@example.com"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Flat(ParseVCards(c.text)), c.expected) << c.what;
}

TEST(VCard, MalformedTextGivesNoEntries) {
    const std::string cases[] = {
        "",
        "\n\n\r\r\n",
        "BEGIN:VCARD",
        "BEGIN:VCARD\nEMAIL;ENCODING=QUOTED-PRINTABLE:a=\n=\n=",
        " folded first\n\tand again",
        "BEGIN:VCARD\nno colon here\n:\n;;;\nEND:VCARD\n",
        std::string("BEGIN:VCARD\nEMAIL:\0\xFF\nEND:VCARD", 30),
        "END:VCARD\nEND:VCARD\n",
    };
    for (const std::string& c : cases) {
        for (const AddressEntry& e : ParseVCards(c)) EXPECT_FALSE(e.address.empty()) << c;
    }
    EXPECT_TRUE(ParseVCards("BEGIN:VCARD\nEMAIL;ENCODING=QUOTED-PRINTABLE:a=\n=\n=").empty());
}

TEST(VCard, OutsideDataIsBounded) {
    std::string many;
    for (size_t i = 0; i < kAddressBookMaxEntries + 10; ++i)
        many += "BEGIN:VCARD\nEMAIL:a" + std::to_string(i) + "@example.com\nEND:VCARD\n";
    EXPECT_EQ(ParseVCards(many).size(), kAddressBookMaxEntries);

    std::string huge =
        "BEGIN:VCARD\nFN:" + std::string(100000, 'x') + "\nEMAIL:x@example.com\nEND:VCARD\n";
    auto entries = ParseVCards(huge);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_LE(entries[0].name.size(), 1024u);

    std::string dir = cvtest::TempDir("mailer_vcard");
    std::vector<AddressEntry> loaded;
    std::string error;
    EXPECT_FALSE(LoadAddressBook(dir + "missing.vcf", loaded, error));
    cvtest::WriteFile(dir + "big.vcf", std::string(kAddressBookMaxBytes + 1, ' '));
    EXPECT_FALSE(LoadAddressBook(dir + "big.vcf", loaded, error));
    cvtest::WriteFile(dir + "ok.vcf", "BEGIN:VCARD\nEMAIL:g@example.com\nEND:VCARD\n");
    EXPECT_TRUE(LoadAddressBook(dir + "ok.vcf", loaded, error));
    EXPECT_EQ(loaded.size(), 1u);
}

}  // namespace
}  // namespace cv
