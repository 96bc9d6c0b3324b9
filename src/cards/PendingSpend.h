// Coins promised but not yet taken: a hint pack is paid only when its delivery ends, well after
// the tap that checked the balance. Every coin check of the cards and the hint shop counts what is
// held here, so the same coins cannot pass two checks; the wallet itself is never clamped.
#pragma once

namespace vendrix::PendingSpend {

// Holds coins until release(id); 0 or less holds nothing and gives id 0.
int hold(long long coins);
// Drops the hold; an unknown or already released id does nothing.
void release(int id);
long long held();
// The wallet's coins less every hold.
long long available();
// No holds (a new run, in tests).
void reset();

} // namespace vendrix::PendingSpend
