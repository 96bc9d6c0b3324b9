/*
 * Tries the system's mail form first and falls back to a "mailto:" link when showMailForm returns
 * false, so one call opens one of the two.
 */
#include "core/comm/EmailSender.h"

#include "engine/native.h"
#include "platform/share_service.h"

namespace vendrix::EmailSender {

std::string urlencode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // Made unsigned so that the shifts below give digits 0 to 15 for bytes above 127 too.
        auto c = static_cast<unsigned char>(ch);
        if (c == '\n') {
            out += "%0D%0A";
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_' || c == '.' || c == '~') {
            out += ch;
        } else if (c == ' ') {
            // Subject "Hi there" becomes "Hi%20there"; a "+" is not decoded as a space in
            // "mailto:" links.
            out += "%20";
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string mailtoLink(const Message& m) {
    return "mailto:" + m.to + "?subject=" + urlencode(m.subject) + "&body=" + urlencode(m.body);
}

void send(const Message& m) {
    if (platform::share_service::showMailForm({m.to, m.subject, m.body})) return;
    engine::native::openURL(mailtoLink(m));
}

} // namespace vendrix::EmailSender
