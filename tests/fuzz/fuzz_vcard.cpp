// The address book: a vCard file parsed as the mail picker reads it, with the entry
// limits that hold for any input.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_env.h"
#include "mail/mail_vcard.h"

namespace cvfuzz {

int RunVcard(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto entries = cv::ParseVCards(text);
    FUZZ_CHECK(entries.size() <= cv::kAddressBookMaxEntries);
    size_t total = 0;
    for (const auto& e : entries) total += e.name.size() + e.address.size();
    volatile size_t sink = total;
    (void)sink;
    return 0;
}

}  // namespace cvfuzz

CVFUZZ_ENTRY(cvfuzz::RunVcard)
