/*
 * Loads libcurl at run time once per process, resolves its easy and slist entry points into a
 * CurlLibrary, and runs curl_global_init once before publishing them. loadLibcurl() guards load()
 * with call_once; libcurl() hands out the published table, whose pointers stay null if loading
 * failed.
 */
#include "platform/curl_library.h"

#include <mutex>

#include "platform/late_library.h"

namespace kl::platform {

namespace {

// The run-time name of the library the headers describe (its ABI has been 4 since 2006).
constexpr const char* LibcurlFile = "libcurl.so.4";

CurlLibrary loaded{};
QString loadFailure;

void load() {
    LateLibrary library;
    CurlLibrary found{};
    CURLcode (*globalInit)(long) = nullptr;
    // Any missing symbol stops here with its reason in loadFailure, leaving loaded all null;
    // curl_global_init is resolved only to be called below, not kept.
    if (!library.open(LibcurlFile, QStringLiteral("libcurl"), loadFailure) ||
        !library.resolve("curl_global_init", globalInit, loadFailure) ||
        !library.resolve("curl_easy_init", found.easyInit, loadFailure) ||
        !library.resolve("curl_easy_setopt", found.easySetopt, loadFailure) ||
        !library.resolve("curl_easy_perform", found.easyPerform, loadFailure) ||
        !library.resolve("curl_easy_getinfo", found.easyGetinfo, loadFailure) ||
        !library.resolve("curl_easy_cleanup", found.easyCleanup, loadFailure) ||
        !library.resolve("curl_easy_strerror", found.easyStrerror, loadFailure) ||
        !library.resolve("curl_slist_append", found.slistAppend, loadFailure) ||
        !library.resolve("curl_slist_free_all", found.slistFreeAll, loadFailure))
        return;
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        loadFailure = QStringLiteral("libcurl could not be initialised");
        return;
    }
    // Published last, so a non-null easyInit means every symbol resolved and global init
    // succeeded.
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
