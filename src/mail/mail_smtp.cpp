// SMTP submission through libcurl.
#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#include "mail/mail_transport.h"

namespace cv {
namespace {

bool g_curlStarted = false;

struct Upload {
    const std::string* data;
    size_t sent;
};

size_t ReadUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* up = static_cast<Upload*>(user);
    size_t room = size * count;
    size_t n = std::min(room, up->data->size() - up->sent);
    std::memcpy(buffer, up->data->data() + up->sent, n);
    up->sent += n;
    return n;
}

// Called by libcurl while it connects and transfers: a non-zero result abandons it.
int CheckCancel(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

}  // namespace

bool SmtpLibraryStart() {
    if (g_curlStarted) return true;
    g_curlStarted = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return g_curlStarted;
}

void SmtpLibraryStop() {
    if (!g_curlStarted) return;
    curl_global_cleanup();
    g_curlStarted = false;
}

bool DeliverSmtp(const SmtpOptions& o, const std::string& from, const std::string& to,
                 const std::string& message, std::string& detail) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        detail = "libcurl could not start a transfer";
        return false;
    }
    char error[CURL_ERROR_SIZE] = {0};
    Upload up{&message, 0};
    std::string mailFrom = "<" + from + ">";
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + to + ">").c_str());

    curl_easy_setopt(curl, CURLOPT_URL, o.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &up);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // smtp:// upgrades with STARTTLS whenever the server offers it; smtps:// is TLS from
    // the start. A login never travels in the clear unless the settings allow it.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, o.requireTls ? CURLUSESSL_ALL : CURLUSESSL_TRY);
    if (!o.user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, o.password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, std::max(1L, std::min(o.timeoutSeconds, 60L)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, std::max(1L, o.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    if (o.cancel) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckCancel);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(o.cancel));
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }

    CURLcode rc = curl_easy_perform(curl);
    long response = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);

    if (rc == CURLE_ABORTED_BY_CALLBACK) {
        detail = "cancelled";
        return false;
    }
    if (rc != CURLE_OK) {
        detail = std::string("SMTP failed: ") + (error[0] ? error : curl_easy_strerror(rc));
        return false;
    }
    if (up.sent != message.size()) {
        detail = "SMTP took only part of the message";
        return false;
    }
    detail = "accepted by the SMTP server (" + std::to_string(response) + ")";
    return true;
}

}  // namespace cv
