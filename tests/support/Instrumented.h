#pragma once
// Whether the tests run under AddressSanitizer: timing bounds are then too noisy to hold.

constexpr bool instrumentedBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}
