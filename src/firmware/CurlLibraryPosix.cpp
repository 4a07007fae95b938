// The libcurl functions the file-server client calls, loaded from the library on first use.
//
// Linking libcurl pulls some thirty shared libraries (TLS, LDAP, Kerberos...) into every start of
// mt6402util, about 17 ms of the processor's time before main, although only `fetch` ever talks to
// a server: `check`, `load` and `test` paid it on every run. These definitions stand in for the
// library's own: each finds its function in libcurl.so.4, loaded once when the first is called,
// and fails as libcurl does on an initialisation failure when the library cannot be loaded.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct CurlFunctions {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    void (*easyReset)(CURL*) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    char* (*easyEscape)(CURL*, const char*, int) = nullptr;
    void (*free)(void*) = nullptr;
    bool loaded = false;
};

template <typename Function> bool Find(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const CurlFunctions& Curl()
{
    static CurlFunctions functions;
    static std::once_flag once;
    std::call_once(once, [] {
        // Kept loaded for the rest of the process, as a linked library would be.
        void* library = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        CurlFunctions found;
        found.loaded = Find(library, "curl_global_init", found.globalInit) &&
                       Find(library, "curl_easy_init", found.easyInit) &&
                       Find(library, "curl_easy_cleanup", found.easyCleanup) &&
                       Find(library, "curl_easy_reset", found.easyReset) &&
                       Find(library, "curl_easy_perform", found.easyPerform) &&
                       Find(library, "curl_easy_setopt", found.easySetopt) &&
                       Find(library, "curl_easy_getinfo", found.easyGetinfo) &&
                       Find(library, "curl_easy_escape", found.easyEscape) && Find(library, "curl_free", found.free);
        if (found.loaded)
            functions = found;
    });
    return functions;
}

} // namespace

// The headers' type-checking macros stand between the names and these definitions.
#undef curl_easy_setopt
#undef curl_easy_getinfo

extern "C" {

CURLcode curl_global_init(long flags) { return Curl().loaded ? Curl().globalInit(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return Curl().loaded ? Curl().easyInit() : nullptr; }

void curl_easy_cleanup(CURL* handle)
{
    if (Curl().loaded)
        Curl().easyCleanup(handle);
}

void curl_easy_reset(CURL* handle)
{
    if (Curl().loaded)
        Curl().easyReset(handle);
}

CURLcode curl_easy_perform(CURL* handle) { return Curl().loaded ? Curl().easyPerform(handle) : CURLE_FAILED_INIT; }

// An option takes one argument whose type the option's number range tells.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = Curl().easySetopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = Curl().easySetopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = Curl().easySetopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = Curl().easySetopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = Curl().easySetopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every information item is returned through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    if (!Curl().loaded)
        return CURLE_FAILED_INIT;
    va_list arguments;
    va_start(arguments, info);
    void* out = va_arg(arguments, void*);
    va_end(arguments);
    return Curl().easyGetinfo(handle, info, out);
}

char* curl_easy_escape(CURL* handle, const char* text, int length)
{
    return Curl().loaded ? Curl().easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer)
{
    if (Curl().loaded)
        Curl().free(pointer);
}

} // extern "C"
