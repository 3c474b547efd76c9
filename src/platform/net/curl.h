// libcurl, opened on the first outbound request instead of at start-up. Its library chain
// (TLS stacks, Kerberos, LDAP, ...) would otherwise be most of an idle program's resident
// memory, and the service spends most of its life without going out.
#pragma once

#include <curl/curl.h>

#include <memory>

#include "platform/context.h"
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

// One transfer handle, with the calls of the library it came from. The library is loaded
// and initialised by the first open() and stays for the life of the process.
class Easy {
public:
    // Fails with "curl initialisation failed" (and the loader's reason) when libcurl cannot
    // be opened. The handle's time limits and stopWhenDone() also cut short a name lookup.
    static Result<Easy> open();

    const Api& api() const { return *api_; }
    CURL* get() const { return handle_.get(); }
    // The transfer ends with CURLE_ABORTED_BY_CALLBACK once `ctx` is done; `ctx` must
    // outlive the transfer.
    void stopWhenDone(const Context& ctx) const;

private:
    struct Cleanup {
        const Api* api;
        void operator()(CURL* c) const { api->easy_cleanup(c); }
    };
    Easy(const Api* api, CURL* handle) : api_(api), handle_(handle, Cleanup{api}) {}

    const Api* api_;
    std::unique_ptr<CURL, Cleanup> handle_;
};

}  // namespace platform::net::curl
