// libcurl, loaded when the first transfer starts: a program that never downloads does not load it
// and the two dozen libraries it pulls in (its start stays as quick as its window allows).
#pragma once

#include <curl/curl.h>

#include <string>

namespace plat::curl {

struct Api {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    void (*free)(void*);
    CURLU* (*url)();
    void (*url_cleanup)(CURLU*);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
};

// Loads and sets libcurl up once; false (and why in `error`) when it cannot be loaded. The calls
// below are for after a true answer.
bool Load(std::string* error = nullptr);
const Api& Functions();

inline CURL* easy_init() { return Functions().easy_init(); }
// Each option's value goes on with its own type, as the variadic call takes it.
template <class T>
CURLcode easy_setopt(CURL* c, CURLoption option, T value) {
    return Functions().easy_setopt(c, option, value);
}
inline CURLcode easy_perform(CURL* c) { return Functions().easy_perform(c); }
template <class T>
CURLcode easy_getinfo(CURL* c, CURLINFO info, T* out) {
    return Functions().easy_getinfo(c, info, out);
}
inline void easy_cleanup(CURL* c) { Functions().easy_cleanup(c); }
inline const char* easy_strerror(CURLcode code) { return Functions().easy_strerror(code); }
inline curl_slist* slist_append(curl_slist* list, const char* text) { return Functions().slist_append(list, text); }
inline void slist_free_all(curl_slist* list) { Functions().slist_free_all(list); }
inline void free(void* p) { Functions().free(p); }
inline CURLU* url() { return Functions().url(); }
inline void url_cleanup(CURLU* u) { Functions().url_cleanup(u); }
inline CURLUcode url_get(const CURLU* u, CURLUPart part, char** out, unsigned int flags) {
    return Functions().url_get(u, part, out, flags);
}
inline CURLUcode url_set(CURLU* u, CURLUPart part, const char* text, unsigned int flags) {
    return Functions().url_set(u, part, text, flags);
}

} // namespace plat::curl
