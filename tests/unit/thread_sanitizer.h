#pragma once

// Whether this build runs under ThreadSanitizer, which starts no thread in
// a child forked from a threaded process: the tests of forked children skip
// there.

namespace declsift {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kThreadSanitizer = __has_feature(thread_sanitizer);
#else
inline constexpr bool kThreadSanitizer = false;
#endif

}  // namespace declsift
