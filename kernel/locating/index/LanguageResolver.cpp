/*
 * Falls back to kUndefinedLanguage for a code the resolver does not know, logging one warning for
 * each such call.
 */
#include "kernel/locating/index/LanguageResolver.h"

#include "common/log/LogClient.h"

int16_t ResolveRowLanguage(const LanguageResolver& languages, const Utf8String& code) {
    if (const std::optional<int16_t> id = languages.LanguageId(code)) {
        return *id;
    }
    LogFormat("ZudoradaZev", loglevel::Warning, "Language %s not supported", code.CStr());
    return kUndefinedLanguage;
}
