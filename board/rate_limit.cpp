// rate_limit.cpp: token buckets, refilled by the time passed since each address's last request.

#include "rate_limit.h"

#include <algorithm>
#include <vector>

bool RateLimit::Allow(const std::string &address, int64_t nowMs)
{
    if (perMinute <= 0)
        return true;
    std::lock_guard<std::mutex> lock(mutex);
    if (buckets.size() >= MAX_ADDRESSES && buckets.find(address) == buckets.end())
        Forget(nowMs);
    Bucket &bucket = buckets.try_emplace(address, Bucket{burst, nowMs}).first->second;
    const double minutes = (double)std::max<int64_t>(0, nowMs - bucket.updatedMs) / 60000.0;
    bucket.tokens = std::min(burst, bucket.tokens + minutes * perMinute);
    bucket.updatedMs = nowMs;
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

// Drops every address whose bucket has refilled; if that frees nothing, the half least recently seen.
void RateLimit::Forget(int64_t nowMs)
{
    const int64_t refillMs = (int64_t)(burst / perMinute * 60000.0) + 1;
    std::erase_if(buckets, [&](const auto &entry) { return nowMs - entry.second.updatedMs >= refillMs; });
    if (buckets.size() < MAX_ADDRESSES)
        return;
    std::vector<int64_t> times;
    times.reserve(buckets.size());
    for (const auto &entry : buckets)
        times.push_back(entry.second.updatedMs);
    std::nth_element(times.begin(), times.begin() + (long)times.size() / 2, times.end());
    const int64_t median = times[times.size() / 2];
    std::erase_if(buckets, [&](const auto &entry) { return entry.second.updatedMs <= median; });
}
