// rate_limit.cpp: token buckets, refilled by the time passed since each address's last request.

#include "rate_limit.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// An IPv6 network gives each machine a /64 of its own and lets it take any address in it, so the /64 is
// what is counted; an IPv4 address (also one mapped into IPv6) counts alone.
std::string AddressKey(const std::string &address)
{
    unsigned char bytes[16];
    if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), bytes) != 1)
        return address;
    static const unsigned char MAPPED_IPV4[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (std::memcmp(bytes, MAPPED_IPV4, sizeof MAPPED_IPV4) == 0)
        return address;
    std::memset(bytes + 8, 0, 8);
    char network[INET6_ADDRSTRLEN];
    inet_ntop(AF_INET6, bytes, network, sizeof network);
    return std::string(network) + "/64";
}

} // namespace

bool RateLimit::Allow(const std::string &peer, int64_t nowMs)
{
    if (perMinute <= 0)
        return true;
    const std::string address = AddressKey(peer);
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
