#include "platform/curl_library.h"

#include <mutex>

#include <dlfcn.h>

namespace kl::platform {

namespace {

// The run-time name of the library the headers describe (its ABI has been 4 since 2006).
constexpr const char* LibcurlFile = "libcurl.so.4";

CurlLibrary loaded{};
QString loadFailure;

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function)
        loadFailure = QStringLiteral("libcurl has no %1").arg(QLatin1String(name));
    return function != nullptr;
}

void load() {
    void* library = ::dlopen(LibcurlFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loadFailure = QStringLiteral("libcurl could not be loaded: %1")
                          .arg(QString::fromLocal8Bit(::dlerror()));
        return;
    }
    CurlLibrary found{};
    CURLcode (*globalInit)(long) = nullptr;
    if (!resolve(library, "curl_global_init", globalInit) ||
        !resolve(library, "curl_easy_init", found.easyInit) ||
        !resolve(library, "curl_easy_setopt", found.easySetopt) ||
        !resolve(library, "curl_easy_perform", found.easyPerform) ||
        !resolve(library, "curl_easy_getinfo", found.easyGetinfo) ||
        !resolve(library, "curl_easy_cleanup", found.easyCleanup) ||
        !resolve(library, "curl_easy_strerror", found.easyStrerror) ||
        !resolve(library, "curl_slist_append", found.slistAppend) ||
        !resolve(library, "curl_slist_free_all", found.slistFreeAll))
        return;
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loadFailure = QStringLiteral("libcurl could not be initialised");
        return;
    }
    loaded = found;
}

} // namespace

bool loadLibcurl(QString& failure) {
    static std::once_flag once;
    std::call_once(once, load);
    failure = loadFailure;
    return loaded.easyInit != nullptr;
}

const CurlLibrary& libcurl() {
    return loaded;
}

} // namespace kl::platform
