/*
 * Turns the raw bytes of a mail into an IncomingMail with GMime and judges its DMARC result.
 * ReadIncomingMail parses the bytes, copies out the headers it needs and has TakePart called for
 * each part to collect attachments and the first line of text. An oversized mail is parsed by its
 * headers only. DmarcPassed works later on the Authentication-Results values stored there, and
 * relies on their order. StartMime has to run before the first mail is parsed, and StopMime after
 * the last.
 */
#include "mail/mail_intake.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "cvutil/cvu_text.h"

namespace cv {
namespace {

std::string Trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

bool EndsWithIgnoreCase(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    // The length test comes first, because the subtraction would wrap for a string shorter than
    // the tail.
    return s.size() >= n && EqualsIgnoreCase(std::string_view(s).substr(s.size() - n), tail);
}

// GObject references, released at the end of a scope.
template <typename T>
struct Ref {
    T* p = nullptr;
    explicit Ref(T* q) : p(q) {}
    ~Ref() {
        if (p) g_object_unref(p);
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
};

// A missing header and an empty one both give an empty string; where presence matters, IsAutomatic
// asks GMime itself.
std::string HeaderOf(GMimeObject* object, const char* name) {
    const char* v = g_mime_object_get_header(object, name);
    return v ? std::string(v) : std::string();
}

bool IsAutomatic(GMimeMessage* message) {
    GMimeObject* o = GMIME_OBJECT(message);
    std::string autoSubmitted = ToLower(Trim(HeaderOf(o, "Auto-Submitted")));
    if (!autoSubmitted.empty() && autoSubmitted.rfind("no", 0) != 0) return true;
    std::string precedence = ToLower(Trim(HeaderOf(o, "Precedence")));
    if (precedence == "bulk" || precedence == "list" || precedence == "junk") return true;
    if (g_mime_object_get_header(o, "List-Id") || g_mime_object_get_header(o, "List-Unsubscribe"))
        return true;
    std::string returnPath = Trim(HeaderOf(o, "Return-Path"));
    // Bounces carry the empty return path "<>". A mail without this header gives an empty string
    // and is not automatic on that account.
    return returnPath == "<>";
}

std::string SingleFrom(GMimeMessage* message) {
    InternetAddressList* list = g_mime_message_get_from(message);
    if (!list || internet_address_list_length(list) != 1) return std::string();
    InternetAddress* a = internet_address_list_get_address(list, 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(a)) return std::string();
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a));
    return addr ? std::string(addr) : std::string();
}

// State that TakePart carries from part to part of one mail. The mail is borrowed from
// ReadIncomingMail, which fills it during the walk.
struct Walk {
    IncomingMail* mail;
    bool haveText = false;
};

// Blank lines are passed over and the result is cut to 200 bytes: "\r\n  Hi \r\nBob" gives "Hi".
// Text with only blank lines gives an empty string.
std::string FirstTextLine(const char* text) {
    std::string_view t(text);
    size_t at = 0;
    while (at < t.size()) {
        size_t end = t.find('\n', at);
        if (end == std::string_view::npos) end = t.size();
        std::string line = Trim(t.substr(at, end - at));
        if (!line.empty()) return line.substr(0, 200);
        at = end + 1;
    }
    return std::string();
}

void TakePart(GMimeObject* /*parent*/, GMimeObject* part, gpointer user) {
    Walk& w = *static_cast<Walk*>(user);
    // A multipart is only a container; the walk brings its children here one by one.
    if (GMIME_IS_MULTIPART(part)) return;
    GMimeContentType* type = g_mime_object_get_content_type(part);
    std::string media = type ? ToLower(std::string(g_mime_content_type_get_media_type(type)) + "/" +
                                       g_mime_content_type_get_media_subtype(type))
                             : "text/plain";
    if (GMIME_IS_MESSAGE_PART(part)) {
        // An attached mail is an attachment like any other, and never read.
        MailAttachment a;
        a.mediaType = media;
        w.mail->attachments.push_back(std::move(a));
        return;
    }
    if (!GMIME_IS_PART(part)) return;
    GMimePart* p = GMIME_PART(part);
    const char* name = g_mime_part_get_filename(p);
    // Any one of three signs is enough: the part is marked as an attachment, has a file name or is
    // not text. So a text/plain part named "a.txt" is an attachment, while an unnamed text/html
    // body is neither that nor a source for firstLine.
    bool attachment =
        g_mime_part_is_attachment(p) || (name && *name) || media.rfind("text/", 0) != 0;
    if (!attachment) {
        if (!w.haveText && GMIME_IS_TEXT_PART(part) && media == "text/plain") {
            char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(part));
            if (text) {
                w.mail->firstLine = FirstTextLine(text);
                g_free(text);
            }
            // Set even when the text was blank or could not be read, so a later text part does not
            // supply firstLine in its place.
            w.haveText = true;
        }
        return;
    }
    MailAttachment a;
    a.fileName = name ? name : "";
    a.mediaType = media;
    GMimeDataWrapper* content = g_mime_part_get_content(p);
    if (content) {
        Ref<GMimeStream> out(g_mime_stream_mem_new());
        // Writing the content out undoes its transfer encoding, base64 for instance, so the limit
        // below applies to the decoded size.
        g_mime_data_wrapper_write_to_stream(content, out.p);
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out.p));
        // The array belongs to the stream, so the bytes are copied before the stream is released
        // at the end of this block. An attachment over the limit is still listed, but without
        // bytes.
        if (bytes && bytes->len > kAttachmentMax)
            a.tooLarge = true;
        else if (bytes)
            a.bytes.assign(bytes->data, bytes->data + bytes->len);
    }
    w.mail->attachments.push_back(std::move(a));
}

GMimeMessage* Parse(std::span<const uint8_t> bytes) {
    // The memory stream reads the caller's bytes without copying them.
    GByteArray* array = g_byte_array_new();
    // The append copies the input into the array. The length fits because ReadIncomingMail cuts
    // the input to kMessageMax beforehand.
    g_byte_array_append(array, bytes.data(), static_cast<guint>(bytes.size()));
    Ref<GMimeStream> stream(g_mime_stream_mem_new_with_byte_array(array));
    Ref<GMimeParser> parser(g_mime_parser_new_with_stream(stream.p));
    // The caller gets the reference and has to release it; a null result means that no message
    // could be built.
    return g_mime_parser_construct_message(parser.p, nullptr);
}

// The header block of a mail: up to its first empty line, at most kHeaderMax bytes.
std::span<const uint8_t> HeaderBlock(std::span<const uint8_t> bytes) {
    size_t limit = std::min(bytes.size(), kHeaderMax);
    for (size_t i = 0; i + 1 < limit; ++i) {
        // The empty line is part of the result: "A: b\n\nbody" gives the first 6 bytes. The second
        // test does the same for CRLF line ends.
        if (bytes[i] == '\n' && bytes[i + 1] == '\n') return bytes.first(i + 2);
        if (bytes[i] == '\n' && bytes[i + 1] == '\r' && i + 2 < limit && bytes[i + 2] == '\n')
            return bytes.first(i + 3);
    }
    return bytes.first(limit);
}

// NotOurs sends the search on to the next record, while Pass and Fail both end it.
enum class Verdict { NotOurs, Pass, Fail };

// "dmarc=pass" among the results of one Authentication-Results value, for the domain
// of the From address when the result names one.
Verdict DmarcIn(const std::string& value, const std::string& authServId,
                const std::string& fromDomain) {
    // Comments in parentheses carry nothing we rely on.
    std::string text;
    // Counts nested parentheses, so "dmarc=pass (p=none (x)) header.from=b.org" loses the whole
    // comment. An unclosed one drops the rest of the value, and a stray ')' outside a comment is
    // kept.
    int depth = 0;
    for (char c : value) {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            text += c;
    }
    std::vector<std::string> parts;
    size_t at = 0;
    // With "<=" even an empty value gives one empty part, so parts[0] below exists.
    while (at <= text.size()) {
        size_t end = text.find(';', at);
        if (end == std::string::npos) end = text.size();
        parts.push_back(Trim(std::string_view(text).substr(at, end - at)));
        at = end + 1;
    }
    // The authserv-id may be followed by a version number.
    std::string id = parts[0].substr(0, parts[0].find_first_of(" \t"));
    if (!authServId.empty() && !EqualsIgnoreCase(id, authServId)) return Verdict::NotOurs;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string p = ToLower(parts[i]);
        if (p.rfind("dmarc=", 0) != 0) continue;
        // The first dmarc result decides. "dmarc=pass header.from=b.org" has its first blank at
        // 10, and 10 - 6 = 4 characters give "pass". Without a blank the count is huge and substr
        // stops at the end.
        std::string result = p.substr(6, p.find_first_of(" \t", 6) - 6);
        if (result != "pass") return Verdict::Fail;
        size_t hf = p.find("header.from=");
        if (hf == std::string::npos) return Verdict::Pass;
        std::string domain = p.substr(hf + 12, p.find_first_of(" \t;", hf + 12) - (hf + 12));
        // Apart from case the domains must be equal: "mail.b.org" does not pass for "b.org".
        return EqualsIgnoreCase(domain, fromDomain) ? Verdict::Pass : Verdict::Fail;
    }
    // A record of our server without any dmarc result counts as a failure, not as one to skip.
    return Verdict::Fail;
}

}  // namespace

bool MailAttachment::IsDataFile() const {
    // Either sign is enough. TakePart stores the media type in lower case, so a plain comparison
    // does for it, while a file name may come as "GAME.CVDFT".
    return EndsWithIgnoreCase(fileName, ".cvdft") || mediaType == "application/x-cvdf";
}

void StartMime() {
    g_mime_init();
}

void StopMime() {
    g_mime_shutdown();
}

IncomingMail ReadIncomingMail(std::span<const uint8_t> message, size_t totalSize) {
    IncomingMail mail;
    mail.size = totalSize;
    // Judged by totalSize, because the caller may pass only the beginning of a large mail.
    mail.tooLarge = totalSize > kMessageMax;
    std::span<const uint8_t> input = mail.tooLarge ? HeaderBlock(message) : message;
    // Holds the input to the limit even when message is longer than totalSize says.
    if (input.size() > kMessageMax) input = input.first(kMessageMax);
    GMimeMessage* parsed = Parse(input);
    if (!parsed) return mail;
    Ref<GMimeMessage> m(parsed);
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(m.p));
    int count = headers ? g_mime_header_list_get_count(headers) : 0;
    bool anyHeader = false;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
        const char* name = g_mime_header_get_name(h);
        if (!name) continue;
        anyHeader = true;
        // Values are kept in header order, from the top. Servers add their records above those
        // already there, so the first is the most recent.
        if (EqualsIgnoreCase(name, "Authentication-Results")) {
            const char* v = g_mime_header_get_value(h);
            mail.authenticationResults.push_back(v ? v : "");
        }
    }
    // Text without a single header line is not mail.
    if (!anyHeader) return mail;
    mail.isMail = true;
    mail.from = SingleFrom(m.p);
    const char* id = g_mime_message_get_message_id(m.p);
    mail.messageId = id ? Trim(id).substr(0, 998) : "";
    const char* subject = g_mime_message_get_subject(m.p);
    mail.subject = subject ? Trim(subject).substr(0, 998) : "";
    mail.automatic = IsAutomatic(m.p);
    // Only the header block of an oversized mail was parsed, so there are no parts to walk, and
    // attachments and firstLine stay empty.
    if (!mail.tooLarge) {
        Walk w{&mail};
        g_mime_message_foreach(m.p, TakePart, &w);
    }
    return mail;
}

// Without a From address, or without a record that counts as ours, the answer is false.
bool DmarcPassed(const IncomingMail& mail, const std::string& authServId) {
    size_t at = mail.from.rfind('@');
    if (at == std::string::npos) return false;
    std::string domain = mail.from.substr(at + 1);
    // Only the nearest record of our own server counts: one further down may have come
    // with the mail from anywhere.
    for (const std::string& value : mail.authenticationResults) {
        Verdict v = DmarcIn(value, authServId, domain);
        if (v != Verdict::NotOurs) return v == Verdict::Pass;
    }
    return false;
}

}  // namespace cv
