/*
 * Keeps each hold under its own id in one map shared by the whole program, and sums the map anew
 * on each request.
 */
#include "cards/PendingSpend.h"

#include <map>

#include "core/coinsManager.h"

namespace vendrix::PendingSpend {

namespace {
struct State {
    std::map<int, long long> holds;
    int next = 1;
};
State& state() {
    static State s;
    return s;
}
} // namespace

int hold(long long coins) {
    if (coins <= 0) return 0;
    auto& s = state();
    const int id = s.next++;
    s.holds[id] = coins;
    return id;
}

void release(int id) {
    state().holds.erase(id);
}

long long held() {
    long long sum = 0;
    for (const auto& [id, coins] : state().holds)
        sum += coins;
    return sum;
}

long long available() {
    return coinsManager::coins() - held();
}

void reset() {
    // The id counter runs on, so an id from before the reset cannot release a later hold.
    state().holds.clear();
}

} // namespace vendrix::PendingSpend
