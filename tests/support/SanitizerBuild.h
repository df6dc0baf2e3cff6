#pragma once

// Whether this program is built with a sanitizer: its resident set then holds the sanitizer's shadow memory
// and the freed blocks it keeps in quarantine, and it runs several times slower, so that neither memory
// nor time says anything about the program's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizerBuild = true;
#else
constexpr bool sanitizerBuild = false;
#endif
#else
constexpr bool sanitizerBuild = false;
#endif
