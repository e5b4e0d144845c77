// rate_limit.h: how often one address may ask for tickets or send games.
//
// A token bucket per address (per /64 network for IPv6): `perMinute` requests a minute on average, up to
// `burst` at once. Addresses
// whose bucket is full again are forgotten, and the table never holds more than MAX_ADDRESSES (under a
// flood of addresses the oldest are dropped first), so memory stays bounded.

#ifndef KORVANDEL_BOARD_RATE_LIMIT_H
#define KORVANDEL_BOARD_RATE_LIMIT_H

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class RateLimit
{
  public:
    static constexpr size_t MAX_ADDRESSES = 100000;

    // perMinute 0: no limit.
    RateLimit(double requestsPerMinute, double burstSize) : perMinute(requestsPerMinute), burst(burstSize) {}
    // True if `peer` (an IP address as text) may make one more request at `nowMs`; counts it.
    bool Allow(const std::string &peer, int64_t nowMs);

  private:
    struct Bucket
    {
        double tokens;
        int64_t updatedMs;
    };
    void Forget(int64_t nowMs);

    double perMinute;
    double burst;
    std::mutex mutex;
    std::unordered_map<std::string, Bucket> buckets;
};

#endif // KORVANDEL_BOARD_RATE_LIMIT_H
