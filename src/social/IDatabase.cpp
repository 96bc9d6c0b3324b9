/*
 * Supplies the throwing defaults for operations a back-end leaves out, and a logging callback,
 * built on DbEvent::describe, for outcomes nobody listens to.
 */
#include "social/IDatabase.h"

#include <stdexcept>

#include "engine/log.h"

namespace vendrix {

namespace {
[[noreturn]] void mustOverride() {
    throw std::logic_error("This method must be overridden in a child class");
}
} // namespace

// A zero status and empty texts are left out; a 5000-byte response adds only its first 200 bytes.
std::string DbEvent::describe() const {
    std::string text = isError ? "{isError = true" : "{isError = false";
    if (status) text += ", status = " + std::to_string(status);
    if (!error.empty()) text += ", error = " + error;
    if (!response.empty()) text += ", response = " + response.substr(0, 200);
    return text + "}";
}

void IDatabase::update(const std::string&, const nlohmann::json&, EventCallback) {
    mustOverride();
}

void IDatabase::remove(const std::string&, EventCallback) {
    mustOverride();
}

void IDatabase::query(const std::string&, const DbQueryOptions&, QueryCallback) {
    mustOverride();
}

// The result is never empty, so it can be called without a test.
IDatabase::EventCallback IDatabase::orDefaultListener(EventCallback cb) {
    if (cb) return cb;
    return [](const DbEvent& e) { engine::logLine("defaultListener " + e.describe()); };
}

} // namespace vendrix
