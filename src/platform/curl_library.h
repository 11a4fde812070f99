#pragma once

#include <curl/curl.h>

#include <QString>

namespace kl::platform {

// libcurl's entry points that the HTTP and FTP clients use. The library is loaded the first
// time a transfer needs it, not when the program starts: it brings three dozen libraries with
// it, and loading those took a fifth of the start of a command-line run that never speaks HTTP
// or FTP.
struct CurlLibrary {
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// Loads and initialises libcurl, once per process. False, with the reason in `failure`, when
// it cannot be loaded; every later call gives the same answer.
bool loadLibcurl(QString& failure);

// The loaded library: only after loadLibcurl() returned true.
const CurlLibrary& libcurl();

} // namespace kl::platform
