// Whether this build runs under AddressSanitizer or ThreadSanitizer: GCC and clang say it
// differently.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TV_SANITIZED 1
#endif
#endif
#ifndef TV_SANITIZED
#define TV_SANITIZED 0
#endif
