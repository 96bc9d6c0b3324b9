#include "core/comm/counter_animation.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace vendrix::counter_animation {

int decimalsOf(double value) {
    // The shortest faithful text of the number, as a script language would print it.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", value);
    std::string s(buf);
    auto dot = s.find('.');
    if (dot == std::string::npos) return 0;
    auto end = s.find_first_not_of("0123456789", dot + 1);
    return static_cast<int>((end == std::string::npos ? s.size() : end) - dot - 1);
}

std::string formatNumber(double value, int decimals, const std::string& separator) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, decimals), value);
    std::string s(buf);
    // A value rounding to zero from below reads 0, not -0.
    if (s.starts_with('-') && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    if (separator.empty()) return s;
    // Head: any leading non-digits and the first digit; then the run of digits; then the rest.
    size_t first = 0;
    while (first < s.size() && !std::isdigit(static_cast<unsigned char>(s[first])))
        ++first;
    if (first >= s.size()) return s;
    size_t runEnd = first + 1;
    while (runEnd < s.size() && std::isdigit(static_cast<unsigned char>(s[runEnd])))
        ++runEnd;
    if (runEnd - first - 1 <= 2) return s;
    std::string whole = s.substr(first, runEnd - first), grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += separator;
        grouped += whole[i];
    }
    return s.substr(0, first) + grouped + s.substr(runEnd);
}

engine::TransitionHandle showNumber(ShowNumberOptions o) {
    int decimals = o.decimals.value_or(decimalsOf(o.endValue));
    std::function<void(const std::string&)> write = o.setText;
    engine::Owner owner = o.owner;
    if (o.target) {
        std::weak_ptr<engine::Text> weak = o.target;
        write = [weak](const std::string& s) {
            if (auto t = weak.lock()) t->setText(s);
        };
        owner = o.target;
    }
    auto show = [write, decimals, sep = o.separator, pre = o.prefix, suf = o.suffix](double v) {
        if (write) write(pre + formatNumber(v, decimals, sep) + suf);
    };
    auto proxy = engine::TweenProxy::create(
        {{"value", o.startValue}}, [show](const engine::TweenProxy& p) { show(p.get("value")); });
    // The start value shows as the count starts, before the first frame has moved it.
    return engine::transition::to(proxy, {.props = {{"value", o.endValue}},
                                          .time = o.duration,
                                          .delay = o.delay,
                                          .easing = o.easing,
                                          .onStart = [show, v = o.startValue] { show(v); },
                                          .onComplete = std::move(o.onComplete),
                                          .owner = owner});
}

} // namespace vendrix::counter_animation
