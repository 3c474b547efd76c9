#include "platform/net/curl.h"

#include <dlfcn.h>

namespace platform::net::curl {
namespace {

struct Loaded {
    Api api{};
    std::string error;  // empty when the library is ready
};

template <class Fn>
bool resolve(void* lib, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(::dlsym(lib, name));
    return fn != nullptr;
}

Loaded load() {
    Loaded l;
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = ::dlerror();
        l.error = std::string("curl initialisation failed: ") + (why ? why : "libcurl.so.4 not found");
        return l;
    }
    CURLcode (*globalInit)(long) = nullptr;
    Api& a = l.api;
    bool ok = resolve(lib, "curl_global_init", globalInit) && resolve(lib, "curl_easy_init", a.easy_init) &&
              resolve(lib, "curl_easy_setopt", a.easy_setopt) && resolve(lib, "curl_easy_perform", a.easy_perform) &&
              resolve(lib, "curl_easy_getinfo", a.easy_getinfo) && resolve(lib, "curl_easy_cleanup", a.easy_cleanup) &&
              resolve(lib, "curl_easy_strerror", a.easy_strerror) &&
              resolve(lib, "curl_slist_append", a.slist_append) &&
              resolve(lib, "curl_slist_free_all", a.slist_free_all);
    if (!ok || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) l.error = "curl initialisation failed";
    // Never closed: the TLS libraries it pulls in keep process-wide state.
    return l;
}

const Loaded& loaded() {
    static const Loaded l = load();
    return l;
}

int onProgress(void* ctx, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const Context*>(ctx)->done() ? 1 : 0;
}

}  // namespace

Result<Easy> Easy::open() {
    const Loaded& l = loaded();
    if (!l.error.empty()) return fail(l.error);
    CURL* handle = l.api.easy_init();
    if (!handle) return fail("curl initialisation failed");
    // A transfer's time limits then hold while a name server stays silent: the threaded
    // resolver's lookup is left to end by itself instead of being waited for at the
    // transfer's end, which took as long as the resolver's own time-outs (20 s and more).
    // The thread belongs to the library, which stays for the life of the process.
    l.api.easy_setopt(handle, CURLOPT_QUICK_EXIT, 1L);
    return Easy(&l.api, handle);
}

void Easy::stopWhenDone(const Context& ctx) const {
    api_->easy_setopt(get(), CURLOPT_NOPROGRESS, 0L);
    api_->easy_setopt(get(), CURLOPT_XFERINFOFUNCTION, onProgress);
    api_->easy_setopt(get(), CURLOPT_XFERINFODATA, &ctx);
}

}  // namespace platform::net::curl
