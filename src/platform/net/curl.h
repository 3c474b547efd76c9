// libcurl, opened on the first outbound request instead of at start-up. Its library chain
// (TLS stacks, Kerberos, LDAP, ...) would otherwise be most of an idle program's resident
// memory, and the service spends most of its life without going out.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "platform/error.h"

namespace platform::net::curl {

// The calls this program makes, resolved from the loaded library.
struct Api {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

struct EasyDeleter {
    void operator()(CURL* c) const;
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

// The library, loaded and initialised once; afterwards it stays for the life of the process.
// Fails with "curl initialisation failed" (and the loader's reason) when it cannot be opened.
Result<const Api*> api();

// A fresh easy handle of the loaded library.
Result<Easy> newEasy();

}  // namespace platform::net::curl
