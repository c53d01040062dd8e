#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cvutil/cvu_text.h"
#include "mail/mail_intake.h"
#include "mail/mail_mime.h"
#include "support/mail_test_util.h"
#include "support/run_game.h"

namespace cv {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

TEST(Mime, Base64MatchesTheStandardVectors) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        std::string in = c.in;
        EXPECT_EQ(Base64Encode(reinterpret_cast<const uint8_t*>(in.data()), in.size(), true), c.out)
            << in;
    }
    // 114 bytes: 152 characters on two lines of 76.
    std::vector<uint8_t> bytes(114, 0xFF);
    std::string wrapped = Base64Encode(bytes.data(), bytes.size(), true);
    EXPECT_EQ(wrapped, std::string(76, '/') + "\r\n" + std::string(76, '/'));
}

TEST(Mime, QuotedPrintableKeepsLinesShortAndEscapesWhatItMust) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"a=b", "a=3Db"},
        {"trailing \r\nnext\t", "trailing=20\r\nnext=09"},
        {"Zo\xC3\xAB", "Zo=C3=AB"},
        {".dot\r\n.", "=2Edot\r\n=2E"},
        {"tab\tinside", "tab\tinside"},
    };
    for (const auto& c : cases) EXPECT_EQ(QuotedPrintable(c.in), c.out) << c.in;

    std::string longLine(200, 'x');
    std::string qp = QuotedPrintable(longLine);
    std::string joined;
    for (const std::string& line : Lines(qp)) {
        EXPECT_LE(line.size(), 76u);
        joined += line.back() == '=' ? line.substr(0, line.size() - 1) : line;
    }
    EXPECT_EQ(joined, longLine);
}

TEST(Mime, HeaderTextIsAlwaysOneLogicalLine) {
    // Control characters can never end the header and start another.
    std::string injected = "Eve\r\nBcc: victim@example.com\nX-Evil: 1\r";
    std::string encoded = EncodeHeaderText(injected, 9);
    EXPECT_EQ(encoded, "Eve  Bcc: victim@example.com X-Evil: 1 ");

    // Non-ASCII text and lookalike encoded words become encoded words, folded short.
    std::string latin1 = "Zo\xEB " + std::string(120, 'a') + " =?x?";
    encoded = EncodeHeaderText(latin1, 9);
    std::vector<std::string> lines = Lines(encoded);
    ASSERT_GT(lines.size(), 2u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size() + (i == 0 ? 9 : 0), 78u) << lines[i];
        if (i > 0) {
            EXPECT_EQ(lines[i][0], ' ');
        }
        EXPECT_EQ(lines[i].find('\r'), std::string::npos);
    }
    EXPECT_EQ(encoded.rfind("=?UTF-8?B?", 0), 0u);

    // A long plain subject folds before blanks.
    std::string words;
    for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
    for (const std::string& line : Lines(EncodeHeaderText(words, 9))) EXPECT_LE(line.size(), 78u);
}

TEST(Mime, SafeAddresses) {
    struct Case {
        const char* address;
        bool safe;
    } cases[] = {
        {"scheduler@tiltmatch.corvane.example", true},
        {"a.b+c_d@x-y.example", true},
        {"o'neil@example.com", true},
        {"", false},
        {"noat", false},
        {"two@@example.com", false},
        {"a@b@c", false},
        {"-option@example.com", false},
        {".lead@example.com", false},
        {"dots..here@example.com", false},
        {"spa ce@example.com", false},
        {"new\nline@example.com", false},
        {"a@example.com\r\nBcc: b@example.com", false},
        {"<a@example.com>", false},
        {"a,b@example.com", false},
        {"quote\"@example.com", false},
        {"a@-example.com", false},
        {"a@example.com.", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsSafeMailAddress(c.address), c.safe) << c.address;
}

TEST(Mime, DateFormat) {
    EXPECT_EQ(FormatMailDate(2026, 12, 30, 4, 56, 14, 3, 0), "Wed, 30 Dec 2026 04:56:14 +0000");
    EXPECT_EQ(FormatMailDate(2027, 1, 2, 23, 5, 9, 6, 90), "Sat, 2 Jan 2027 23:05:09 +0130");
    EXPECT_EQ(FormatMailDate(2026, 7, 1, 0, 0, 0, 3, -300), "Wed, 1 Jul 2026 00:00:00 -0500");
}

// The whole message as Python's e-mail package reads it: headers decoded, text and
// every byte value of the attachment intact, no defects.
TEST(Mime, MessageParsesBackExactly) {
    MimeMessage m;
    m.fromAddress = "eve@example.com";
    m.fromName = "Zo\xEB \"the\" Knight";
    m.to = "scheduler@tiltmatch.corvane.example";
    m.subject = "Corvane Tiltmatch challenge from Zo\xEB";
    m.body = "\nCorvane Tiltmatch\nFrom: Zo\xEB\n\nCreated: 04:56:14 on 12/30/26\n";
    m.date = FormatMailDate(2026, 12, 30, 4, 56, 14, 3, 0);
    m.messageId = "<20261230045614.abc@example.com>";
    m.hasAttachment = true;
    m.attachment.fileName = "challenge.cvdft";
    m.attachment.mediaType = "application/x-cvdf";
    for (int i = 0; i < 600; ++i) m.attachment.bytes.push_back(static_cast<uint8_t>(i * 7));
    std::string dir = cvtest::TempDir("mailer_mime");
    cvtest::WriteFile(dir + "m.eml", BuildMimeMessage(m));

    mailtest::ParsedMail p = mailtest::ParseMail(dir + "m.eml");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.defects, 0);
    EXPECT_EQ(p.Header("Subject"), "Corvane Tiltmatch challenge from Zo\xC3\xAB");
    EXPECT_EQ(p.Header("From"), "\"Zo\xC3\xAB \\\"the\\\" Knight\" <eve@example.com>");
    EXPECT_EQ(p.Header("To"), m.to);
    EXPECT_EQ(p.Header("Date"), "Wed, 30 Dec 2026 04:56:14 +0000");
    EXPECT_EQ(p.Header("Message-ID"), m.messageId);
    EXPECT_EQ(p.text, "\nCorvane Tiltmatch\nFrom: Zo\xC3\xAB\n\nCreated: 04:56:14 on 12/30/26\n");
    ASSERT_EQ(p.attachments.size(), 1u);
    EXPECT_EQ(p.attachments[0].name, "challenge.cvdft");
    EXPECT_EQ(p.attachments[0].type, "application/x-cvdf");
    EXPECT_EQ(p.attachments[0].bytes, m.attachment.bytes);
}

// The display name of From as a reader gets it: the header unfolded (each line break
// before a blank taken out), then read by GMime, the project's own mail reader.
std::string DisplayName(const std::string& eml) {
    const size_t at = eml.find("\r\nFrom: ");
    if (at == std::string::npos) return "?";
    std::string value;
    for (size_t i = at + 8; i < eml.size(); ++i) {
        if (eml.compare(i, 2, "\r\n") == 0) {
            if (i + 2 >= eml.size() || (eml[i + 2] != ' ' && eml[i + 2] != '\t')) break;
            ++i;
            continue;
        }
        value += eml[i];
    }
    StartMime();
    std::string name = "?";
    InternetAddressList* from = internet_address_list_parse(nullptr, value.c_str());
    if (from && internet_address_list_length(from) == 1) {
        const char* n = internet_address_get_name(internet_address_list_get_address(from, 0));
        name = n ? n : "";
    }
    if (from) g_object_unref(from);
    return name;
}

// Names and subjects longer than a header line allows are folded or encoded: no line of
// the message passes 998 characters, nor the 78 a header should keep to, and the reader
// gets the name and the subject back whole.
TEST(Mime, LongNamesAndSubjectsAreFoldedWithinTheLineLimit) {
    std::string blanks;
    for (int i = 0; i < 150; ++i) blanks += (i ? " Sir" : "Sir") + std::to_string(i);
    const struct {
        std::string name, subject;
    } cases[] = {
        {std::string(2000, 'K'), "Corvane Tiltmatch challenge from " + std::string(1200, 'K')},
        {blanks, "Corvane Tiltmatch challenge from " + blanks},
        {"Zo\xEB " + std::string(1500, 'e'), std::string(999, 's')},
    };
    std::string dir = cvtest::TempDir("mailer_mime_long");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20));
        MimeMessage m;
        m.fromAddress = "eve@example.com";
        m.fromName = c.name;
        m.to = "scheduler@tiltmatch.corvane.example";
        m.subject = c.subject;
        m.body = "Corvane Tiltmatch\n";
        m.date = FormatMailDate(2026, 12, 30, 4, 56, 14, 3, 0);
        m.messageId = "<long@example.com>";
        const std::string eml = BuildMimeMessage(m);
        const std::string headers = eml.substr(0, eml.find("\r\n\r\n"));
        for (const std::string& line : Lines(headers)) EXPECT_LE(line.size(), 78u) << line;
        cvtest::WriteFile(dir + "m.eml", eml);
        mailtest::ParsedMail p = mailtest::ParseMail(dir + "m.eml");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.defects, 0);
        // Python's reader keeps the blanks between encoded words of a display name, which
        // RFC 2047 has readers drop; the name is compared as DisplayName reads it.
        EXPECT_EQ(DisplayName(eml), Latin1ToUtf8(c.name));
        const std::string from = p.Header("From");
        EXPECT_EQ(from.substr(from.rfind(' ') + 1), "<eve@example.com>") << from;
        EXPECT_EQ(p.Header("Subject"), c.subject);
    }
}

}  // namespace
}  // namespace cv
