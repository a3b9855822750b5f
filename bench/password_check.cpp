// One password check at the default cost, as the lock screen's UnLock and the password prompt
// make it: PBKDF2-HMAC-SHA256 over the stored salt and count, then the comparison. Prints the
// median, fastest and slowest of some checks, and one upgrade of a cheaper stored value
// (its check plus the new hash).
//
//     bench_password_check [checks]     (default 9)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "store/password_store.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int checks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::string stored = store::HashPassword("a password of the usual length");

    std::vector<double> times;
    bool allRight = true;
    for (int i = 0; i < checks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        allRight = store::VerifyPassword(stored, "a password of the usual length") && allRight;
        times.push_back(MsSince(start));
    }
    std::sort(times.begin(), times.end());

    const std::string cheaper = store::HashPassword("a password of the usual length", 60000);
    const auto start = std::chrono::steady_clock::now();
    allRight = store::VerifyPassword(cheaper, "a password of the usual length") && allRight;
    const std::string upgraded = store::HashPassword("a password of the usual length");
    const double upgrade = MsSince(start);

    std::printf("PBKDF2-HMAC-SHA256, %u iterations, %d checks: median %.1f ms, fastest %.1f ms, slowest %.1f ms\n",
                store::kPasswordIterations, checks, times[times.size() / 2], times.front(), times.back());
    std::printf("upgrade from 60000 iterations (check + new hash): %.1f ms\n", upgrade);
    if (!allRight || !store::VerifyPassword(upgraded, "a password of the usual length")) {
        std::printf("a check failed\n");
        return 1;
    }
    return 0;
}
