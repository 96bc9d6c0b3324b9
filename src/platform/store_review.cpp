/*
 * Keeps a scripted availability and two call counters in file-level state; init answers its
 * listener through a zero-delay timer, while show only counts.
 */
#include "platform/store_review.h"

#include "engine/timer.h"

namespace vendrix::platform::store_review {

namespace {
Availability g_availability = Availability::Ready;
int g_inits = 0, g_shown = 0;
} // namespace

void init(StatusListener listener) {
    ++g_inits;
    // The status is fixed at the call, so a setAvailability made before the timer fires does not
    // change this answer.
    std::string status = g_availability == Availability::Ready ? "ready" : "unavailable";
    engine::performWithDelay(0, [listener = std::move(listener), status] {
        if (listener) listener(status);
    });
}

void show() {
    ++g_shown;
}

void setAvailability(Availability a) {
    g_availability = a;
}

Availability availability() {
    return g_availability;
}

int initCount() {
    return g_inits;
}

int shownCount() {
    return g_shown;
}

void reset() {
    g_availability = Availability::Ready;
    g_inits = g_shown = 0;
}

} // namespace vendrix::platform::store_review
