// Prepares an e-mail for the player to send: in the system's mail form when the phone offers
// one, otherwise as a "mailto:" link handed to the system (the address as it stands, the subject
// and the body encoded by urlencode). Whether the mail was sent is never known.
#pragma once
#include <string>
#include <string_view>

namespace vendrix::EmailSender {

struct Message {
    std::string to, subject, body;
};

void send(const Message& message);

// Line feeds become CR LF; every byte but ASCII letters, digits, space, "-", "_", "." and "~"
// becomes "%" and two upper-case hexadecimal digits; then spaces become "%20".
std::string urlencode(std::string_view text);
// "mailto:" + to + "?subject=" + urlencode(subject) + "&body=" + urlencode(body).
std::string mailtoLink(const Message& message);

} // namespace vendrix::EmailSender
