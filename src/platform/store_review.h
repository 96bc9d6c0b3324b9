// Stand-in for the phone's in-app review plug-in: init reports a status to its listener on a
// later frame ("ready" by default, or "unavailable" when scripted), and show records that the
// review prompt was asked for. Nothing is drawn; the prompt is the platform's own.
#pragma once
#include <functional>
#include <string>

namespace vendrix::platform::store_review {

enum class Availability { Ready, Unavailable };

using StatusListener = std::function<void(const std::string& status)>;
// The status arrives on the next frame, never inside the call.
void init(StatusListener listener);
void show();

void setAvailability(Availability a);
Availability availability();
int initCount();
int shownCount();
// Ready, nothing asked.
void reset();

} // namespace vendrix::platform::store_review
