#include "mail/mail_mime.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

constexpr size_t kFoldWidth = 78;
constexpr char kHex[] = "0123456789ABCDEF";

bool IsPlainAscii(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return s.find("=?") == std::string_view::npos;
}

// Plain text folded before blanks so that no line passes the fold width.
std::string FoldPlain(const std::string& text, size_t used) {
    std::string out;
    size_t lineLength = used;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t next = text.find(' ', pos + 1);
        if (next == std::string::npos) next = text.size();
        std::string_view word(text.data() + pos, next - pos);  // starts with its blank
        if (lineLength + word.size() > kFoldWidth && lineLength > 1 && word[0] == ' ' &&
            !out.empty()) {
            out += "\r\n";
            lineLength = 0;
        }
        out += word;
        lineLength += word.size();
        pos = next;
    }
    return out;
}

// The longest line of folded header text, the first counted from `used`.
size_t LongestLine(std::string_view folded, size_t used) {
    size_t longest = 0, line = used;
    for (size_t i = 0; i < folded.size(); ++i) {
        if (folded[i] == '\r' && i + 1 < folded.size() && folded[i + 1] == '\n') {
            longest = std::max(longest, line);
            line = 0;
            ++i;
            continue;
        }
        ++line;
    }
    return std::max(longest, line);
}

// UTF-8 text as "=?UTF-8?B?...?=" words split on character boundaries.
std::string EncodedWords(const std::string& utf8, size_t used) {
    constexpr size_t kOverhead = 12;  // "=?UTF-8?B?" and "?="
    std::string out;
    size_t pos = 0;
    bool first = true;
    while (pos < utf8.size() || first) {
        size_t room = kFoldWidth - (first ? used : 1);
        size_t maxBytes = room > kOverhead + 4 ? (room - kOverhead) / 4 * 3 : 3;
        size_t end = std::min(utf8.size(), pos + maxBytes);
        // Never split a multi-byte character between two words.
        while (end < utf8.size() && end > pos &&
               (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (end == pos && pos < utf8.size()) end = std::min(utf8.size(), pos + maxBytes);
        if (!first) out += "\r\n ";
        out += "=?UTF-8?B?";
        out += Base64Encode(reinterpret_cast<const uint8_t*>(utf8.data()) + pos, end - pos, false);
        out += "?=";
        pos = end;
        first = false;
    }
    return out;
}

bool IsAtext(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    static const char kExtra[] = "!#$%&'*+/=?^_`{|}~-";
    for (const char* p = kExtra; *p; ++p)
        if (c == static_cast<unsigned char>(*p)) return true;
    return false;
}

// A file name or media type token that can stand in a quoted parameter.
std::string SafeToken(std::string_view s, const char* fallback, bool allowSlash) {
    std::string out;
    for (unsigned char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '_' || c == '-' || c == '+' || (allowSlash && c == '/');
        out += ok ? static_cast<char>(c) : '_';
    }
    return out.empty() ? std::string(fallback) : out;
}

bool NeedsQuotedPrintable(std::string_view crlfText) {
    size_t lineLength = 0;
    for (size_t i = 0; i < crlfText.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(crlfText[i]);
        if (c == '\r' && i + 1 < crlfText.size() && crlfText[i + 1] == '\n') {
            lineLength = 0;
            ++i;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c > 0x7E) return true;
        if (++lineLength > 998) return true;
    }
    return false;
}

}  // namespace

std::string WithoutControls(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

std::string Base64Encode(const uint8_t* data, size_t size, bool wrap) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve(size * 4 / 3 + size / 57 * 2 + 4);
    size_t lineLength = 0;
    for (size_t i = 0; i < size; i += 3) {
        uint32_t v = static_cast<uint32_t>(data[i]) << 16;
        if (i + 1 < size) v |= static_cast<uint32_t>(data[i + 1]) << 8;
        if (i + 2 < size) v |= data[i + 2];
        if (wrap && lineLength == 76) {
            out += "\r\n";
            lineLength = 0;
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[v & 63] : '=';
        lineLength += 4;
    }
    return out;
}

std::string NormaliseLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string QuotedPrintable(std::string_view text) {
    std::string out;
    size_t lineLength = 0;
    auto put = [&](const std::string& token) {
        if (lineLength + token.size() > 75) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += token;
        lineLength += token.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\r\n";
            lineLength = 0;
            ++i;
            continue;
        }
        bool lineEndsHere = i + 1 == text.size() || text[i + 1] == '\r';
        bool literal =
            (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEndsHere);
        // A dot opening a line could end an SMTP message early on a careless relay.
        if (c == '.' && lineLength == 0) literal = false;
        if (literal) {
            put(std::string(1, static_cast<char>(c)));
        } else {
            put(std::string{'=', kHex[c >> 4], kHex[c & 15]});
        }
    }
    return out;
}

std::string EncodeHeaderText(std::string_view latin1, size_t used) {
    std::string clean = WithoutControls(latin1);
    if (IsPlainAscii(clean)) {
        // Plain text folds only at its blanks: a word too long for a line goes encoded,
        // which splits anywhere.
        std::string folded = FoldPlain(clean, used);
        if (LongestLine(folded, used) <= kFoldWidth) return folded;
    }
    return EncodedWords(Latin1ToUtf8(clean), used);
}

std::string EncodeDisplayName(std::string_view latin1) {
    constexpr size_t kFromUsed = 6;  // "From: "
    std::string clean = WithoutControls(latin1);
    if (IsPlainAscii(clean)) {
        std::string quoted = "\"";
        for (char c : clean) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += "\"";
        // A quoted string folds at its blanks, which unfolding keeps; a run without blanks
        // too long for a line goes encoded, which splits anywhere.
        std::string folded = FoldPlain(quoted, kFromUsed);
        if (LongestLine(folded, kFromUsed) <= kFoldWidth) return folded;
    }
    return EncodedWords(Latin1ToUtf8(clean), kFromUsed);
}

bool IsSafeMailAddress(std::string_view a) {
    if (a.size() < 3 || a.size() > 254 || a[0] == '-') return false;
    size_t at = a.find('@');
    if (at == std::string_view::npos || at == 0 || at + 1 >= a.size()) return false;
    if (a.find('@', at + 1) != std::string_view::npos) return false;
    std::string_view local = a.substr(0, at);
    std::string_view domain = a.substr(at + 1);
    if (local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
    if (local.find("..") != std::string_view::npos) return false;
    for (unsigned char c : local)
        if (!IsAtext(c) && c != '.') return false;
    if (domain.front() == '.' || domain.back() == '.' || domain.front() == '-') return false;
    if (domain.find("..") != std::string_view::npos) return false;
    for (unsigned char c : domain) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string FormatMailDate(int year, int month, int day, int hour, int minute, int second,
                           int weekday, int offsetMinutes) {
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* dayName = kDays[(weekday % 7 + 7) % 7];
    const char* monthName = kMonths[std::clamp(month, 1, 12) - 1];
    char sign = offsetMinutes < 0 ? '-' : '+';
    int off = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", dayName, day,
                  monthName, year, hour, minute, second, sign, (off / 60) % 100, off % 60);
    return buf;
}

std::string RandomHex(size_t digits) {
    std::random_device rd;
    std::string out;
    while (out.size() < digits) {
        uint32_t v = rd();
        for (int i = 0; i < 8 && out.size() < digits; ++i, v >>= 4)
            out += "0123456789abcdef"[v & 15];
    }
    return out;
}

std::string BuildMimeMessage(const MimeMessage& m) {
    std::string h;
    h += "Date: " + m.date + "\r\n";
    if (m.fromName.empty()) {
        h += "From: " + m.fromAddress + "\r\n";
    } else {
        const std::string name = EncodeDisplayName(m.fromName);
        const std::string address = "<" + m.fromAddress + ">";
        const size_t nameEnd = name.rfind('\n');
        const size_t lastLine =
            nameEnd == std::string::npos ? 6 + name.size() : name.size() - nameEnd - 1;
        // The address goes on a line of its own when the name's last has no room for it.
        const bool ownLine = lastLine + 1 + address.size() > kFoldWidth;
        h += "From: " + name + (ownLine ? "\r\n " : " ") + address + "\r\n";
    }
    h += "To: " + m.to + "\r\n";
    h += "Subject: " + EncodeHeaderText(m.subject, 9) + "\r\n";
    h += "Message-ID: " + m.messageId + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    h += "X-Mailer: Corvane Tiltmatch!\r\n";

    std::string text = NormaliseLineEnds(Latin1ToUtf8(m.body));
    bool qp = NeedsQuotedPrintable(text);
    std::string textHeaders = "Content-Type: text/plain; charset=utf-8\r\n";
    textHeaders += qp ? "Content-Transfer-Encoding: quoted-printable\r\n"
                      : "Content-Transfer-Encoding: 7bit\r\n";
    std::string encodedText = qp ? QuotedPrintable(text) : text;

    if (!m.hasAttachment) return h + textHeaders + "\r\n" + encodedText;

    // "=_" can never occur in quoted-printable or base64 text; a 7-bit body is checked.
    std::string boundary;
    do {
        boundary = "=_tiltmatch_" + RandomHex(24);
    } while (encodedText.find(boundary) != std::string::npos);

    std::string name = SafeToken(m.attachment.fileName, "attachment", false);
    std::string type = SafeToken(m.attachment.mediaType, "application/octet-stream", true);
    std::string out = h;
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textHeaders + "\r\n" + encodedText + "\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: " + type + "; name=\"" + name + "\"\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
    out += Base64Encode(m.attachment.bytes.data(), m.attachment.bytes.size(), true);
    out += "\r\n--" + boundary + "--\r\n";
    return out;
}

}  // namespace cv
