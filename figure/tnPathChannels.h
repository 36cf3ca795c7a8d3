#pragma once
// Translation and quaternion: a path's interpolation always runs on these seven channels.

namespace {

constexpr int kChannels = 7;

}  // namespace
