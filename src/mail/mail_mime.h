// Building the RFC 5322 / MIME message that every transport sends: header encoding that
// no text can break out of, base64 and quoted-printable bodies, the Date and Message-ID.
//
// Game texts are single-byte; they are taken as ISO-8859-1 and sent as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

// Control characters would end a header line or an argument: they become blanks.
std::string WithoutControls(std::string_view s);

// Base64 with CRLF after every 76 characters (and none at the end) when wrap is set.
std::string Base64Encode(const uint8_t* data, size_t size, bool wrap);

// Quoted-printable of UTF-8 text whose line ends are already CRLF.
std::string QuotedPrintable(std::string_view text);

// Every line end (CR LF, lone CR, lone LF) becomes CR LF.
std::string NormaliseLineEnds(std::string_view text);

// A header value from outside text: control characters become blanks, so the value is
// always one logical line; non-ASCII text (or text that looks like an encoded word)
// becomes RFC 2047 encoded words. Long values are folded; `used` is how many characters
// of the first line the header name already takes.
std::string EncodeHeaderText(std::string_view latin1, size_t used);

// A display name for From: a quoted string, or encoded words when it needs them.
std::string EncodeDisplayName(std::string_view latin1);

// A plain address (local@domain) of printable characters that can safely stand in a
// header and an argument vector: no blanks, brackets, quotes, commas or control
// characters, no leading '-'.
bool IsSafeMailAddress(std::string_view address);

// "Wed, 30 Dec 2026 04:56:14 +0100" from local calendar fields and the local offset.
std::string FormatMailDate(int year, int month, int day, int hour, int minute, int second,
                           int weekday, int offsetMinutes);

// Random lower-case hex digits from the system's random source.
std::string RandomHex(size_t digits);

struct MimeAttachment {
    std::string fileName;
    std::string mediaType;
    std::vector<uint8_t> bytes;
};

struct MimeMessage {
    std::string fromAddress;
    std::string fromName;  // may be empty
    std::string to;
    std::string subject;
    std::string body;       // single-byte text, any line ends
    std::string date;       // FormatMailDate
    std::string messageId;  // "<...@...>"
    bool hasAttachment = false;
    MimeAttachment attachment;
};

// The whole message with CRLF line ends. Addresses must have passed IsSafeMailAddress.
std::string BuildMimeMessage(const MimeMessage& m);

}  // namespace cv
